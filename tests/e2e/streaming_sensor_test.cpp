// A sensor left in a streaming output mode floods its line with 3-byte values
// at every cycle, 0x55 bytes among them. The real torix-sim program in that
// mode, over loopback TCP and a pseudo-terminal at the wire's pace: the
// window's link on the Qt platform and torix-cli identify it every time, and
// a parameter file that sets the mode back to 0 ends the stream.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "protocol/frame.h"
#include "support/program_dir.h"
#include "support/test_application.h"

extern char** environ;

namespace torix {
namespace {

namespace fs = std::filesystem;

// Starts a program of the build; with `out` its stdout on a pipe, otherwise
// stdout and stderr in outFile and outFile.err.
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
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

// What a bare client hears in `seconds` after asking for an echo.
std::vector<uint8_t> Listen(uint16_t port, double seconds) {
  std::vector<uint8_t> heard;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const auto echo = MakeFrame(0x05, 0);
    if (write(fd, echo.data(), echo.size()) == static_cast<ssize_t>(echo.size())) {
      pollfd p{fd, POLLIN, 0};
      uint8_t buffer[4096];
      const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        heard.insert(heard.end(), buffer, buffer + n);
      }
    }
  }
  close(fd);
  return heard;
}

class StreamingSensor : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("torix-streaming-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    tty_ = (dir_ / "tty").string();
    // The object swings through the line every 2 s: the values pass 597 and
    // 725, whose low seven bits are 0x55.
    sim_ = Spawn("torix-sim", {"--port", "0", "--pty", tty_, "--pace", "--rs232-mode", "3",
                               "--object-period", "2"},
                 &simOut_);
    ASSERT_GT(sim_, 0);
    const std::string line = ReadLine(simOut_);
    const std::string prefix = "listening on 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    port_ = static_cast<uint16_t>(std::stoi(line.substr(prefix.size())));
    ASSERT_EQ(ReadLine(simOut_).rfind("pty ", 0), 0u);
    tcp_ = "127.0.0.1:" + std::to_string(port_);
  }
  void TearDown() override {
    if (sim_ > 0) {
      kill(sim_, SIGTERM);
      WaitExit(sim_);
    }
    if (simOut_ >= 0) close(simOut_);
    fs::remove_all(dir_);
  }

  struct Outcome {
    int code;
    std::string out, err;
  };
  Outcome Cli(const std::vector<std::string>& args) {
    const std::string out = (dir_ / "cli.txt").string();
    const pid_t cli = Spawn("torix-cli", args, nullptr, out);
    const int code = WaitExit(cli);
    return {code, ReadText(out), ReadText(out + ".err")};
  }

  fs::path dir_;
  std::string tty_;
  std::string tcp_;
  pid_t sim_ = -1;
  int simOut_ = -1;
  uint16_t port_ = 0;
};

TEST_F(StreamingSensor, IsIdentifiedOverBothLinksAndSendSetsItBackToAnswering) {
  const std::vector<uint8_t> flood = Listen(port_, 1.2);
  EXPECT_GT(flood.size(), 1500u);  // a value every 1 to 2 ms
  EXPECT_NE(std::find(flood.begin() + 14, flood.end(), kSyncByte), flood.end())
      << "no 0x55 beyond the echo's reply in the stream";

  const std::vector<std::vector<std::string>> links = {{"--tcp", tcp_},
                                                       {"--serial", tty_, "--baud", "115200"}};
  for (const auto& link : links) {
    SCOPED_TRACE(link[0]);
    for (int run = 0; run < 10; ++run) {
      std::vector<std::string> args = link;
      args.push_back("identify");
      const Outcome identify = Cli(args);
      ASSERT_EQ(identify.code, 0) << "run " << run << ": " << identify.err;
      EXPECT_NE(identify.out.find("serial_number: 1234\n"), std::string::npos);
    }
    std::vector<std::string> get = link;
    get.insert(get.end(), {"get", "ram"});
    const Outcome ram = Cli(get);
    ASSERT_EQ(ram.code, 0) << ram.err;
    EXPECT_NE(ram.out.find("RS-232-Mode = 3\r\n"), std::string::npos) << ram.out;
  }

  // Back to answering only, over the pseudo-terminal.
  const fs::path file = dir_ / "mode0.ini";
  std::ofstream(file) << "[PARA]\nRS-232-Mode = 0\n";
  const Outcome sent = Cli({"--serial", tty_, "send", "ram", file.string()});
  ASSERT_EQ(sent.code, 0) << sent.err;
  EXPECT_NE(sent.out.find("RS-232-Mode: 3 -> 0"), std::string::npos) << sent.out;

  const std::vector<uint8_t> quiet = Listen(port_, 0.3);
  EXPECT_EQ(quiet, MakeFrame(0x05, 1234)) << "the sensor still sends by itself";
  const Outcome ram = Cli({"--tcp", tcp_, "get", "ram"});
  EXPECT_NE(ram.out.find("RS-232-Mode = 0\r\n"), std::string::npos) << ram.out;
}

// The window's own link on the Qt platform, over TCP, every time.
TEST_F(StreamingSensor, TheWindowIdentifiesItEveryTime) {
  testing::Application();
  const fs::path dir = testing::MakeProgramDir("torix-streaming-window");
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
  for (int run = 0; run < 20; ++run) {
    const bool identified = OpenStoredLink(app, app.closing).ok();
    if (!identified || !app.params.sensorSetRead) {
      if (failures++ == 0) firstFailure = "run " + std::to_string(run) + ": " + app.session.statusText;
    }
    CloseLinkAtShutdown(app);
  }
  EXPECT_EQ(failures, 0) << firstFailure;
  EXPECT_EQ(app.params.set.rs232Mode, 3);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torix
