// The four programs' command lines as users type them: --version, a refused
// --log-categories list, the error texts scripts rely on, and a category the
// option really switches on in the window.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_dir.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// The program's words are quoted one by one; no sensor, no display needed.
Outcome RunProgram(const fs::path& dir, const std::string& program, const std::vector<std::string>& words) {
  std::string line = "QT_QPA_PLATFORM=offscreen timeout 60 '" +
                     (fs::path(std::getenv("TORIX_BIN_DIR")) / program).string() + "'";
  for (const std::string& w : words) line += " '" + w + "'";
  line += " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir / "out"), ReadText(dir / "err")};
}

class ProgramOptions : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::MakeProgramDir("torix-options"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ProgramOptions, EachProgramNamesItsVersionAndRefusesABadCategoryList) {
  for (const char* program : {"TORIX-LineView", "torix-cli", "torix-gateway", "torix-sim"}) {
    SCOPED_TRACE(program);
    Outcome run = RunProgram(dir_, program, {"--version"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, std::string(program) + " 4.0.0\n");
    EXPECT_EQ(run.err, "");

    run = RunProgram(dir_, program, {"--log-categories", "torix.*.queue"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err.rfind(std::string(program) +
                                ": --log-categories: 'torix.*.queue': a * stands only at the start or "
                                "the end of a name\n",
                            0),
              0u)
        << run.err;
  }
}

TEST_F(ProgramOptions, WrongWordsKeepTheirTextsAndExitCodes) {
  const struct {
    const char* program;
    std::vector<std::string> words;
    int code;
    const char* err;  // the start of stderr
    const char* out;  // the start of stdout
  } cases[] = {
      {"TORIX-LineView", {"--bogus"}, 2, "TORIX-LineView: unknown option '--bogus'\n", "usage: TORIX-LineView"},
      // A value option at the end never was one the window took.
      {"TORIX-LineView", {"--demo", "--screenshot"}, 2, "TORIX-LineView: unknown option '--screenshot'\n",
       "usage: TORIX-LineView"},
      {"TORIX-LineView", {"picture.png"}, 2, "TORIX-LineView: unknown option 'picture.png'\n", "usage:"},
      {"TORIX-LineView", {"--help"}, 0, "", "usage: TORIX-LineView [--demo]\n"},
      // The automation's numbers: a word that is no number is refused, not taken as 0.
      {"TORIX-LineView", {"--tab", "two"}, 2, "TORIX-LineView: --tab needs a page number, not 'two'\n", "usage:"},
      {"TORIX-LineView", {"--wheel", "3x"}, 2, "TORIX-LineView: --wheel needs a whole number, not '3x'\n", "usage:"},
      {"TORIX-LineView", {"--wait", "-1"}, 2, "TORIX-LineView: --wait needs seconds from 0 to 3600, not '-1'\n",
       "usage:"},
      {"torix-gateway", {"--config"}, 2, "torix-gateway: unknown argument --config\nusage: torix-gateway", ""},
      {"torix-gateway", {"extra"}, 2, "torix-gateway: unknown argument extra\n", ""},
      {"torix-gateway", {"-h"}, 0, "", "usage: torix-gateway [--config FILE]\n"},
      {"torix-cli", {"--tcp"}, 2, "torix-cli: --tcp needs HOST or HOST:PORT\n\nusage: torix-cli", ""},
      {"torix-sim", {"--seed", "-1"}, 2, "torix-sim: bad value '-1' for --seed", ""},
      // The recording viewer is the window's program too.
      {"TORIX-LineView", {"--view", "r.dat", "--version"}, 0, "", "TORIX-LineView 4.0.0\n"},
      {"TORIX-LineView", {"--view", "r.dat", "--zoom", "5"}, 2,
       "TORIX-LineView: --zoom needs FROM:TO in seconds, FROM below TO\n\nusage: TORIX-LineView --view", ""},
      {"TORIX-LineView", {"--view", "r.dat", "--log-categories", "a b"}, 2,
       "TORIX-LineView: --log-categories: 'a b': a category name is made of", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.words.empty() ? "" : c.words[0]));
    const Outcome run = RunProgram(dir_, c.program, c.words);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
  }
}

// The demo's link frames reach stderr through the category the option names.
TEST_F(ProgramOptions, TheWindowSwitchesOnTheNamedCategory) {
  const Outcome run = RunProgram(dir_, "TORIX-LineView",
                          {"--demo", "--log-categories", "torix.li*", "--screenshot", (dir_ / "shot.png").string()});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("sent 55 05 "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("received 55 05 "), std::string::npos) << run.err;
}

}  // namespace
}  // namespace torix
