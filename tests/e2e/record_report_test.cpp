// The PDF report, the real program on Qt's offscreen platform: its text as
// pdftotext extracts it carries the figures torix-cli spc and the gauge
// study give for the same record file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/record_file.h"
#include "recording/gauge_study.h"
#include "recording/record_reader.h"
#include "support/file_text.h"
#include "support/program_process.h"
#include "support/record_text.h"

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::RecordText;
using testing::Shell;

// The number after `label` in `text`, as written.
std::string After(const std::string& text, const std::string& label) {
  std::smatch m;
  // The label goes into the pattern as a regex, and the first match in the text counts. Whitespace
  // must follow it, so "Cg" does not match the start of "Cgk". A label without a number gives "?",
  // which no real figure can equal.
  if (!std::regex_search(text, m, std::regex(label + R"(\s+(-?[0-9.]+))"))) return "?";
  return m[1].str();
}

// Figures are compared as text, so the study's doubles need the same six decimals as the report:
// 0.05 becomes "0.050000".
std::string Fixed6(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

TEST(RecordReport, CarriesTheFiguresOfSpcAndTheGaugeStudy) {
  if (Shell("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const fs::path dir = fs::temp_directory_path() / ("torix-report-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<uint32_t> um;
  // (i * 7) % 5 runs 0, 2, 4, 1, 3, so the values go 76500, 76750, 77000, 76625, 76875 and repeat.
  for (int i = 0; i < 40; ++i) um.push_back(76500 + static_cast<uint32_t>((i * 7) % 5) * 125);
  // The 41st sample lies 1000 above the highest of the others, so that there is a rule violation
  // to count.
  um.push_back(78000);
  std::ofstream(dir / "run.dat", std::ios::binary) << RecordText(um);
  const std::string bin = std::getenv("TORIX_BIN_DIR");
  // Each command runs inside the test's folder, which lets the file names stay relative.
  const std::string in = "cd '" + dir.string() + "' && ";

  ASSERT_EQ(Shell(in + "QT_QPA_PLATFORM=offscreen '" + bin +
                "/TORIX-LineView' --view run.dat --mm --reference 76.7 --tolerance 2 --report "
                "run.pdf 2>err"),
            0)
      << ReadText(dir / "err");
  ASSERT_EQ(Shell(in + "pdftotext -layout run.pdf run.txt"), 0);
  ASSERT_EQ(Shell(in + "'" + bin + "/torix-cli' spc run.dat >spc.txt"), 0);
  const std::string report = ReadText(dir / "run.txt");
  const std::string spc = ReadText(dir / "spc.txt");

  for (const char* label : {"centre", "UCL", "LCL", "MR-bar", "MR UCL"}) {
    // Without this check, a label missing from both texts would pass as "?" equal to "?".
    EXPECT_NE(After(spc, label), "?") << label << "\n" << spc;
    EXPECT_EQ(After(report, label), After(spc, label)) << label << "\n" << report;
  }
  EXPECT_EQ(After(report, "rule violations"), After(spc, "violations"));
  EXPECT_NE(After(spc, "violations"), "0");

  const Recording recording = ReadRecordFile((dir / "run.dat").string());
  // Reference and tolerance must repeat the --reference and --tolerance given to the program
  // above, or the figures differ.
  const GaugeStudy study = ComputeGaugeStudy(recording.samples.mm, 76.7, 2.0);
  EXPECT_EQ(After(report, "bias"), Fixed6(study.bias)) << report;
  EXPECT_EQ(After(report, "Cg"), Fixed6(study.cg));
  EXPECT_EQ(After(report, "Cgk"), Fixed6(study.cgk));
  EXPECT_NE(report.find(std::string("verdict ") + GaugeVerdict(study)), std::string::npos);
  EXPECT_EQ(After(report, "N"), "41");
  EXPECT_NE(report.find("Checked by:"), std::string::npos);

  // A report that cannot be written keeps what was there and says why.
  fs::create_directories(dir / "taken.pdf");
  // A folder stands where the PDF should go, so the program must exit with 1 and leave the folder
  // in place.
  EXPECT_EQ(Shell(in + "QT_QPA_PLATFORM=offscreen '" + bin +
                "/TORIX-LineView' --view run.dat --report taken.pdf 2>err"),
            1);
  EXPECT_NE(ReadText(dir / "err").find("taken.pdf: not a regular file"), std::string::npos)
      << ReadText(dir / "err");
  EXPECT_TRUE(fs::is_directory(dir / "taken.pdf"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torix
