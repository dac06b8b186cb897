// A sensor left in a streaming output mode floods its line with 3-byte values
// at every cycle, 0x55 bytes among them. The real torix-sim program in that
// mode, over loopback TCP and a pseudo-terminal at the wire's pace: the
// window's link on the Qt platform and torix-cli identify it every time, and
// a parameter file that sets the mode back to 0 ends the stream.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "protocol/frame.h"
#include "support/program_process.h"
#include "support/window_identifications.h"

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;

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
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The object swings through the line every 2 s: the values pass 597 and
    // 725, whose low seven bits are 0x55.
    sim_.emplace(std::vector<std::string>{"--pty", tty_, "--pace", "--rs232-mode", "3",
                                          "--object-period", "2"});
    ASSERT_NE(sim_->Port(), 0) << sim_->FirstLine();
    ASSERT_EQ(sim_->ReadLine().rfind("pty ", 0), 0u);
    port_ = sim_->Port();
    tcp_ = sim_->Tcp();
  }
  void TearDown() override {
    sim_.reset();
    fs::remove_all(dir_);
  }

  Outcome Cli(const std::vector<std::string>& args) {
    return testing::Run("torix-cli", args, dir_ / "cli.txt");
  }

  fs::path dir_ = fs::temp_directory_path() / ("torix-streaming-" + std::to_string(getpid()));
  std::string tty_ = (dir_ / "tty").string();
  std::optional<testing::SimProgram> sim_;
  std::string tcp_;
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
  const testing::Identifications result =
      testing::IdentifyRepeatedly("torix-streaming-window", port_, 20);
  EXPECT_EQ(result.failures, 0) << result.firstFailure;
  EXPECT_EQ(result.rs232Mode, 3);
}

}  // namespace
}  // namespace torix
