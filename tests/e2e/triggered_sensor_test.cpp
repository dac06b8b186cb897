// A sensor in its triggered output mode sends a measurement frame at every
// IN0 trigger, unasked, also while the program identifies it. The real
// torix-sim program with a fast trigger, the program's link on the Qt
// platform, and torix-cli: every identification succeeds, and the triggered
// recording still takes those frames.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program.h"
#include "connection/connection.h"
#include "connection/stored_link.h"
#include "platform/qt/qt_platform.h"
#include "support/program_dir.h"
#include "support/test_application.h"

extern char** environ;

namespace torix {
namespace {

namespace fs = std::filesystem;

constexpr int kIdentifications = 100;

// Starts a program of the build with its stdout on a pipe (or a file).
pid_t Spawn(const std::string& name, const std::vector<std::string>& args, int* out,
            const std::string& outFile = "") {
  const std::string program = std::string(std::getenv("TORIX_BIN_DIR")) + "/" + name;
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFile.empty()) {
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (outFile + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (outFile.empty()) {
    close(pipeFds[1]);
    *out = pipeFds[0];
  }
  return pid;
}

std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TriggeredSensor : public ::testing::Test {
 protected:
  void SetUp() override {
    // A trigger every millisecond: a frame lands in nearly every exchange.
    sim_ = Spawn("torix-sim",
                 {"--port", "0", "--rs232-mode", "1", "--trigger-period", "0.001"}, &simOut_);
    ASSERT_GT(sim_, 0);
    const std::string line = ReadLine(simOut_);
    const std::string prefix = "listening on 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    port_ = static_cast<uint16_t>(std::stoi(line.substr(prefix.size())));
  }
  void TearDown() override {
    if (sim_ > 0) {
      kill(sim_, SIGTERM);
      WaitExit(sim_);
    }
    if (simOut_ >= 0) close(simOut_);
  }

  pid_t sim_ = -1;
  int simOut_ = -1;
  uint16_t port_ = 0;
};

TEST_F(TriggeredSensor, EveryIdentificationOverTcpSucceeds) {
  testing::Application();
  const fs::path dir = testing::MakeProgramDir("torix-triggered");
  testing::StoreTcpConnection(dir, port_);
  QtPlatform ui;
  ui.SetProgramDir(dir.string());
  App app(ui);
  ASSERT_TRUE(LoadWindowPanels(app));
  app.session.transportKind = kTcp;
  app.session.serverAddress = "127.0.0.1";
  app.session.tcpPortText = std::to_string(port_);

  int failures = 0;
  std::string firstFailure;
  for (int run = 0; run < kIdentifications; ++run) {
    const bool identified = OpenStoredLink(app, app.closing).ok();
    if (!identified || !app.params.sensorSetRead) {
      if (failures++ == 0) firstFailure = "run " + std::to_string(run) + ": " + app.session.statusText;
    }
    CloseLinkAtShutdown(app);
  }
  EXPECT_EQ(failures, 0) << firstFailure;
  EXPECT_EQ(app.params.set.rs232Mode, 1);
  fs::remove_all(dir);
}

// torix-cli identifies the same sensor and records its triggered frames.
TEST_F(TriggeredSensor, TheCliIdentifiesAndRecordsTriggeredFrames) {
  const fs::path dir = fs::temp_directory_path() / ("torix-triggered-cli-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string tcp = "127.0.0.1:" + std::to_string(port_);
  for (int run = 0; run < 3; ++run) {
    const std::string out = (dir / "identify.txt").string();
    const pid_t cli = Spawn("torix-cli", {"--tcp", tcp, "identify"}, nullptr, out);
    ASSERT_EQ(WaitExit(cli), 0) << ReadText(out + ".err");
    EXPECT_NE(ReadText(out).find("serial_number: 1234\n"), std::string::npos);
  }
  const std::string record = (dir / "rec.dat").string();
  const std::string out = (dir / "record.txt").string();
  const pid_t cli = Spawn("torix-cli", {"--tcp", tcp, "record", record, "--triggered", "--count", "50"},
                          nullptr, out);
  ASSERT_EQ(WaitExit(cli), 0) << ReadText(out + ".err");
  EXPECT_EQ(ReadText(out + ".err"), "Data-Recorder completed successfully! (50 samples)\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torix
