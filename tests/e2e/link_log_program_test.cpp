// The window's --log-link: a log that cannot be opened stops the start; one
// that fails later is said once on stderr while the program goes on.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/file_text.h"

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(LinkLogProgram, RefusedAtStartAndWarnedOnceWhenItFailsLater) {
  const fs::path dir = fs::temp_directory_path() / ("torix-link-log-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path bin = std::getenv("TORIX_BIN_DIR");
  for (const char* file : {"TORIX-LineView", "TORIX-LineViewV40.uir", "logo_brand2.bmp"}) {
    fs::copy_file(bin / file, dir / file);
  }
  const std::string program = "'" + (dir / "TORIX-LineView").string() + "'";
  const fs::path err = dir / "err.txt";

  const fs::path missing = dir / "no-such-folder" / "link.log";
  // Guarded: a program that took the log would start and stay.
  int status = std::system(("QT_QPA_PLATFORM=offscreen timeout 30 " + program + " --log-link '" + missing.string() +
                            "' 2>'" + err.string() + "'")
                               .c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(ReadText(err), "TORIX-LineView: --log-link " + missing.string() + ": No such file or directory\n");

  // The file-size limit stands in for a full disk: the log takes a few
  // frames, then fails (the picture fails too; the program ends either way).
  const fs::path log = dir / "link.log";
  status = std::system(("trap '' XFSZ; ulimit -f 1; QT_QPA_PLATFORM=offscreen timeout 30 " + program +
                        " --demo --log-link '" + log.string() + "' --screenshot '" +
                        (dir / "shot.png").string() + "' 2>'" + err.string() + "'")
                           .c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 124) << "it ended by itself";
  const std::string said = ReadText(err);
  EXPECT_EQ(Count(said, "TORIX-LineView: link log " + log.string() +
                            ": File too large; no more frames are written to it\n"),
            1u)
      << said;
  EXPECT_GT(fs::file_size(log), 0u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torix
