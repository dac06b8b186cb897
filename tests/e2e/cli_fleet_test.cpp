// torix-cli's commands that need no sensor, the real program on files: spc
// on a record file, log on a write log with a line torn by a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/record_file.h"
#include "support/file_text.h"
#include "support/program_process.h"
#include "support/record_text.h"

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::ReadText;
using testing::RecordText;

struct Scratch {
  // The process id and the test name keep tests that run at the same time out of each other's
  // files. A current test exists only while one is running, so a Scratch must be created inside a
  // test body.
  fs::path dir = fs::temp_directory_path() /
                 ("torix-fleet-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Scratch() { fs::create_directories(dir); }
  // Runs also when an ASSERT leaves the test early, so no files stay behind.
  ~Scratch() { fs::remove_all(dir); }

  // The program runs inside the directory, so tests can name their files without a path.
  Outcome Cli(const std::string& words) const { return testing::RunCliIn(dir, words); }
};

TEST(CliSpc, LimitsFromTheBaselineAndEveryViolationAfterIt) {
  Scratch scratch;
  // 76.500 and 76.750 in turn: centre 76.625, every moving range 0.25 mm, so
  // sigma 0.25 / 1.128; then one part far off and eight just above centre,
  // whose run above it starts at the baseline's last point (76.750).
  std::vector<uint32_t> um;
  for (int i = 0; i < 20; ++i) um.push_back(i % 2 ? 76750 : 76500);
  // Index 20 lies above the upper limit, 76.625 + 3 * 0.2216 = 77.29, and breaks rule 1. Its
  // moving ranges, 0.75 before and 0.8 after, stay below mr_ucl 0.81675 and add no violation.
  um.push_back(77500);
  // Rule 4 reports from the eighth point in a row on one side of the centre. The run starts at
  // index 19, so 26 is the first reported, and 27 and 28 follow because the run goes on.
  for (int i = 0; i < 8; ++i) um.push_back(76700);
  std::ofstream(scratch.dir / "run.dat", std::ios::binary) << RecordText(um);

  const Outcome run = scratch.Cli("spc run.dat --baseline 0:19 --json");
  ASSERT_EQ(run.code, 0) << run.err;
  // Compares the whole output, so key order and number format count too. Values are printed with
  // up to 17 significant digits, which is why 76.7 appears as 76.700000000000003.
  EXPECT_EQ(run.out,
            "{\"n\":29,\"baseline\":[0,19],\"centre\":76.625,\"sigma\":0.22163120567375888,"
            "\"ucl\":77.289893617021278,\"lcl\":75.960106382978722,\"mr_bar\":0.25,"
            "\"mr_ucl\":0.81674999999999998,\"violations\":["
            "{\"rule\":1,\"index\":20,\"time_s\":21,\"value_mm\":77.5},"
            "{\"rule\":4,\"index\":26,\"time_s\":27,\"value_mm\":76.700000000000003},"
            "{\"rule\":4,\"index\":27,\"time_s\":28,\"value_mm\":76.700000000000003},"
            "{\"rule\":4,\"index\":28,\"time_s\":29,\"value_mm\":76.700000000000003}]}\n");

  const Outcome text = scratch.Cli("spc run.dat --baseline 0:19");
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("centre     76.625000 mm\n"), std::string::npos) << text.out;
  EXPECT_TRUE(text.out.ends_with("violations 4\nrule index time_s value_mm\n"
                                 "1 20 21.000000 77.500000\n4 26 27.000000 76.700000\n"
                                 "4 27 28.000000 76.700000\n4 28 29.000000 76.700000\n"))
      << text.out;

  // Without a baseline the whole file sets the limits.
  EXPECT_EQ(scratch.Cli("spc run.dat --json").code, 0);

  // Exit code 2 stands for words that are wrong in themselves, and 1 for a request that fails on
  // the file. TO is included in the range, so 0:29 asks for one sample more than the 29 present,
  // and 5:5 is refused although the file has that sample.
  const struct {
    const char* words;
    int code;
    const char* says;
  } refused[] = {
      {"spc run.dat --baseline 0:29", 1, "the file has samples 0 to 28"},
      {"spc run.dat --baseline 5:5", 2, "--baseline needs FROM:TO"},
      {"spc missing.dat", 1, "missing.dat"},
  };
  for (const auto& r : refused) {
    const Outcome o = scratch.Cli(r.words);
    EXPECT_EQ(o.code, r.code) << r.words;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << r.words << ": " << o.err;
  }
}

TEST(CliLog, PrintsTheEntriesAskedForAndSkipsATornLastLine) {
  Scratch scratch;
  const std::string a =
      R"({"time":"2027-01-02T08:00:00.000Z","host":"line","user":"anna","program":"torix-cli","version":"V4.0","serial":1234,"firmware":"FW","target":"ram","fields":[{"key":"Average","old":1,"new":4}],"result":"ok"})";
  // The null as new value is printed as a question mark, and the entry after this one has no
  // fields at all, which gives a dash.
  const std::string b =
      R"({"time":"2027-01-03T09:30:00.250Z","host":"line","user":"ben","program":"TORIX-LineView","version":"V4.0","serial":77,"firmware":"FW","target":"command","fields":[{"key":"Teach-Value","old":512,"new":null}],"result":"Teach-Error:Timeout TCP-Server-error!"})";
  const std::string c =
      R"({"time":"2027-01-03T10:00:00.000Z","host":"line","user":"anna","program":"torix-cli","version":"V4.0","serial":1234,"firmware":"FW","target":"xflash","fields":[],"result":"ok"})";
  // The last line breaks off inside its time and has no line end, as after a crash in the middle
  // of a write.
  std::ofstream(scratch.dir / "w.jsonl", std::ios::binary)
      << a << '\n' << b << '\n' << c << '\n' << R"({"time":"2027-01-03T11:00:00.0)";

  const Outcome all = scratch.Cli("log --write-log w.jsonl");
  ASSERT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(all.out,
            "time host user program serial target result fields\n"
            "2027-01-02T08:00:00.000Z line anna torix-cli 1234 ram \"ok\" Average 1->4\n"
            "2027-01-03T09:30:00.250Z line ben TORIX-LineView 77 command "
            "\"Teach-Error:Timeout TCP-Server-error!\" Teach-Value 512->?\n"
            "2027-01-03T10:00:00.000Z line anna torix-cli 1234 xflash \"ok\" -\n");
  // The torn line is reported on the error stream only, so the listing stays clean for other
  // programs, and the exit code is still 0.
  EXPECT_EQ(all.err, "torix-cli: w.jsonl: 1 line that is no whole entry skipped\n");

  // Each filter alone would keep two entries: the serial number the first and third, the date the
  // second and third. Only the third passes both, and it comes out exactly as it was stored.
  const Outcome some = scratch.Cli("log --write-log w.jsonl --serial 1234 --since 2027-01-03 --json");
  ASSERT_EQ(some.code, 0) << some.err;
  EXPECT_EQ(some.out, c + "\n");

  // The same split of exit codes as for spc: 1 for a file that cannot be read, 2 for a date that
  // cannot be understood.
  EXPECT_EQ(scratch.Cli("log --write-log none.jsonl").code, 1);
  EXPECT_EQ(scratch.Cli("log --write-log w.jsonl --since yesterday").code, 2);
}

}  // namespace
}  // namespace torix
