#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "protocol/frame.h"
#include "sim/server/sim_server.h"
#include "support/program_process.h"

extern char** environ;

namespace torix::sim {
namespace {

// Generous: these tests wait on real sockets, on a machine shared with builds.
constexpr int kWaitMs = 10000;
const std::vector<uint8_t> kEchoRequest = {0x55, 0x05, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x3C};

// Reads exactly `count` bytes, or fewer when the peer closes or time runs out.
std::vector<uint8_t> ReadBytes(int fd, size_t count, int timeoutMs = kWaitMs) {
  std::vector<uint8_t> bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (bytes.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    uint8_t buffer[4096];
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

struct Frame {
  FrameHeader header;
  std::vector<uint8_t> payload;
};

std::optional<Frame> ExchangeOn(int fd, const std::vector<uint8_t>& request) {
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return {};
  const auto head = ReadBytes(fd, kHeaderSize);
  if (head.size() < kHeaderSize) return {};
  const auto header = CheckHeader(head.data());
  if (!header) return {};
  Frame frame{*header, ReadBytes(fd, header->length)};
  if (frame.payload.size() != header->length || !CheckPayload(frame.payload.data(), *header)) return {};
  return frame;
}

int ConnectTcp(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenSerial(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

// Other build trees may run the same tests at the same time.
std::string UniquePath(const std::string& name) {
  return ::testing::TempDir() + "torix-sim-test-" + std::to_string(getpid()) + "-" + name;
}

SimServerOptions Quiet() {
  SimServerOptions options;
  options.log = [](const std::string&) {};
  return options;
}

TEST(SimServer, AnswersEchoOverTcp) {
  SimServer server({}, Quiet());
  ASSERT_TRUE(server.Start()) << server.Error();
  ASSERT_NE(server.Port(), 0);
  const int fd = ConnectTcp(server.Port());
  ASSERT_GE(fd, 0);
  const auto reply = ExchangeOn(fd, kEchoRequest);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->header.command, 0x05);
  EXPECT_EQ(reply->header.parameter, 1234);
  // A longer reply arrives whole as well.
  const auto frame = ExchangeOn(fd, MakeFrame(0x08, 0));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload.size(), 40u);
  close(fd);
  server.Stop();
  EXPECT_FALSE(server.Running());
}

TEST(SimServer, AnswersOnThePseudoTerminalAndRemovesItsLink) {
  const std::string link = UniquePath("pty");
  SimServerOptions options = Quiet();
  options.ptyPath = link;
  options.pace = true;  // the serial path at the wire rate
  SimServer server({}, options);
  ASSERT_TRUE(server.Start()) << server.Error();
  const int fd = OpenSerial(link);
  ASSERT_GE(fd, 0);
  const auto reply = ExchangeOn(fd, kEchoRequest);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->header.parameter, 1234);
  // After a baud change the line still answers (at the new rate).
  ASSERT_TRUE(ExchangeOn(fd, MakeFrame(0xBE, 1)));
  ASSERT_TRUE(ExchangeOn(fd, kEchoRequest));
  int baud = -1;
  server.WithModel([&](SensorModel& model) { baud = model.BaudIndex(); });
  EXPECT_EQ(baud, 1);
  close(fd);
  server.Stop();
  EXPECT_NE(access(link.c_str(), F_OK), 0);
}

TEST(SimServer, DropFaultClosesTheConnectionAndANewOneStartsClean) {
  SimServer server({}, Quiet());
  ASSERT_TRUE(server.Start()) << server.Error();
  server.WithModel([](SensorModel& model) { model.Config().scriptedFaults = {Fault::DropConnection}; });
  const int first = ConnectTcp(server.Port());
  ASSERT_GE(first, 0);
  ASSERT_EQ(write(first, kEchoRequest.data(), kEchoRequest.size()), 8);
  EXPECT_TRUE(ReadBytes(first, 1).empty());  // closed without a reply
  close(first);

  const int second = ConnectTcp(server.Port());
  ASSERT_GE(second, 0);
  // Half a request, then a new connection: the half must not linger.
  ASSERT_EQ(write(second, kEchoRequest.data(), 4), 4);
  const int third = ConnectTcp(server.Port());
  ASSERT_GE(third, 0);
  const auto reply = ExchangeOn(third, kEchoRequest);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->header.command, 0x05);
  close(second);
  close(third);
}

TEST(SimServer, StateFileKeepsEepromBetweenRuns) {
  const std::string path = UniquePath("state.bin");
  std::remove(path.c_str());
  SimServerOptions options = Quiet();
  options.statePath = path;
  ParameterSet written;
  written.power = 456;
  const auto bytes = EncodeParameterSet(written);
  {
    SimServer server({}, options);
    ASSERT_TRUE(server.Start()) << server.Error();
    const int fd = ConnectTcp(server.Port());
    ASSERT_TRUE(ExchangeOn(fd, MakeFrame(0x03, 0, bytes.data(), 60)));
    close(fd);
  }  // stopped and saved
  SimServer again({}, options);
  ASSERT_TRUE(again.Start()) << again.Error();
  const int fd = ConnectTcp(again.Port());
  const auto reply = ExchangeOn(fd, MakeFrame(0x04, 0));
  ASSERT_TRUE(reply);
  EXPECT_EQ(DecodeParameterSet(reply->payload.data()).power, 456);
  close(fd);
  again.Stop();
  std::remove(path.c_str());
}

TEST(SimServer, ServesManyClientsAtOnce) {
  SimServer server({}, Quiet());
  ASSERT_TRUE(server.Start()) << server.Error();
  constexpr int kThreads = 16, kRounds = 25;
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        const int fd = ConnectTcp(server.Port());
        if (fd < 0 || !ExchangeOn(fd, kEchoRequest)) ++failed;
        if (fd >= 0) close(fd);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failed, 0) << "of " << kThreads * kRounds;
}

TEST(SimServer, StalledClientHoldsUpNobodyAndRecoversAfterAPause) {
  SimServer server({}, Quiet());
  ASSERT_TRUE(server.Start()) << server.Error();
  const int stalled = ConnectTcp(server.Port());
  const int other = ConnectTcp(server.Port());
  ASSERT_GE(stalled, 0);
  ASSERT_GE(other, 0);
  // A header announcing 4088 payload bytes, and only 100 of them.
  auto frame = MakeFrame(0x17, 0x1100, std::vector<uint8_t>(4088, 1).data(), 4088);
  frame.resize(kHeaderSize + 100);
  ASSERT_EQ(write(stalled, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  EXPECT_TRUE(ExchangeOn(other, kEchoRequest));
  // The sensor drops the half request after a short pause and answers the next.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(ExchangeOn(stalled, kEchoRequest));
  close(stalled);
  close(other);
}

// However many clients only connect and sit there, the next one is served.
TEST(SimServer, IdleConnectionsLockOutNobody) {
  SimServer server({}, Quiet());
  ASSERT_TRUE(server.Start()) << server.Error();
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) {
    idle.push_back(ConnectTcp(server.Port()));
    ASSERT_GE(idle.back(), 0) << "connection " << i;
  }
  const int fd = ConnectTcp(server.Port());
  ASSERT_GE(fd, 0);
  const auto reply = ExchangeOn(fd, MakeFrame(0x08, 0));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payload.size(), 40u);
  close(fd);
  for (int other : idle) close(other);
}

// Sends `request` until the connection takes no more for `quiet` (the
// server has stopped reading it) or `stop`. True when it stopped taking.
bool SendUntilStalled(int fd, const std::vector<uint8_t>& request, std::atomic<bool>& stop,
                      std::chrono::milliseconds quiet) {
  auto lastSent = std::chrono::steady_clock::now();
  while (!stop) {
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
      lastSent = std::chrono::steady_clock::now();
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return false;  // dropped
    } else if (std::chrono::steady_clock::now() - lastSent > quiet) {
      return true;
    } else {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 20);
    }
  }
  return false;
}

// A client that asks for video profiles and never reads them is asked
// nothing more once its replies wait: it costs the sensor nothing, the
// client that reads its replies is answered all along, and the stalled one
// gets its replies as soon as it reads again.
TEST(SimServer, StopsReadingAClientThatNeverReadsAndKeepsServingTheOthers) {
  SimServer server({}, Quiet());
  ASSERT_TRUE(server.Start()) << server.Error();
  const int greedy = ConnectTcp(server.Port());
  const int good = ConnectTcp(server.Port());
  ASSERT_GE(greedy, 0);
  ASSERT_GE(good, 0);
  std::atomic<bool> stop{false};
  std::atomic<bool> stalled{false};
  std::thread flood([&] {
    stalled = SendUntilStalled(greedy, MakeFrame(0x09, 0), stop, std::chrono::milliseconds(500));
  });
  int answered = 0, asked = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((!stalled || asked < 50) && std::chrono::steady_clock::now() < deadline) {
    ++asked;
    const auto reply = ExchangeOn(good, MakeFrame(0x08, 0));
    if (reply && reply->payload.size() == 40u) ++answered;
  }
  stop = true;
  flood.join();
  EXPECT_TRUE(stalled) << "the server kept taking the greedy client's requests";
  EXPECT_EQ(answered, asked);
  // Reading again, the greedy client gets whole video replies.
  for (int i = 0; i < 3; ++i) {
    const auto head = ReadBytes(greedy, kHeaderSize);
    ASSERT_EQ(head.size(), kHeaderSize) << "reply " << i;
    const auto header = CheckHeader(head.data());
    ASSERT_TRUE(header) << "reply " << i;
    EXPECT_EQ(header->command, 0x09);
    EXPECT_EQ(ReadBytes(greedy, header->length).size(), header->length);
  }
  close(greedy);
  close(good);
}

// Out of descriptors, waiting connections stay in the listen queue; once
// clients leave, the server accepts again.
TEST(SimServer, AcceptsAgainAfterRunningOutOfDescriptors) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  SimServer server({}, Quiet());
  ASSERT_TRUE(server.Start()) << server.Error();
  // Room for a few dozen descriptors more than are open now; client and
  // server ends of each connection share it, as both live in this process.
  const int probe = dup(0);
  ASSERT_GE(probe, 0);
  close(probe);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(probe) + 40;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> crowd;
  for (int i = 0; i < 30; ++i) {
    const int fd = ConnectTcp(server.Port());
    if (fd >= 0) crowd.push_back(fd);
  }
  // Client and server ends share the room: the last connections cannot all
  // have been accepted.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int fd : crowd) close(fd);
  const int fd = ConnectTcp(server.Port());
  const auto reply = fd >= 0 ? ExchangeOn(fd, kEchoRequest) : std::nullopt;
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(crowd.empty());
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(reply);
  close(fd);
}

// Switched to triggered output, the sensor sends a 0x12 frame at each
// simulated IN0 trigger on whichever route spoke to it last.
TEST(SimServer, TriggeredFramesOnTcpAndOnThePseudoTerminal) {
  for (bool pty : {false, true}) {
    SimServerOptions options = Quiet();
    if (pty) options.ptyPath = UniquePath("pty-triggered");
    SensorConfig config;
    config.triggerPeriodS = 0.05;
    SimServer server(config, options);
    ASSERT_TRUE(server.Start()) << server.Error();
    const int fd = pty ? OpenSerial(options.ptyPath) : ConnectTcp(server.Port());
    ASSERT_GE(fd, 0);
    ParameterSet set;
    set.rs232Mode = 1;
    const auto bytes = EncodeParameterSet(set);
    ASSERT_TRUE(ExchangeOn(fd, MakeFrame(0x01, 0, bytes.data(), 60))) << (pty ? "pty" : "tcp");
    for (int n = 0; n < 3; ++n) {
      const auto head = ReadBytes(fd, kHeaderSize);
      ASSERT_EQ(head.size(), kHeaderSize) << (pty ? "pty" : "tcp") << ", frame " << n;
      const auto header = CheckHeader(head.data());
      ASSERT_TRUE(header);
      EXPECT_EQ(header->command, 0x12);
      const auto payload = ReadBytes(fd, header->length);
      ASSERT_EQ(payload.size(), 12u);
      EXPECT_TRUE(CheckPayload(payload.data(), *header));
    }
    close(fd);
    server.Stop();
  }
}

// ---------------------------------------------------------------- the program

struct Child {
  pid_t pid = -1;
  int out = -1;  // its stdout
  int err = -1;  // its stderr
};

// The program lies beside this test in the build's bin directory; the
// environment may name that directory too.
std::string ProgramPath() {
  if (const char* dir = std::getenv("TORIX_BIN_DIR")) return std::string(dir) + "/torix-sim";
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1) + "torix-sim";
}

Child Spawn(const std::vector<std::string>& args) {
  const std::string program = ProgramPath();
  int out[2], err[2];
  Child child;
  if (pipe(out) != 0 || pipe(err) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  child.out = out[0];
  child.err = err[0];
  return child;
}

// Reads until the stream has a full line or closes.
std::string ReadLine(int fd) {
  std::string line;
  while (true) {
    const auto byte = ReadBytes(fd, 1);
    if (byte.empty() || byte[0] == '\n') return line;
    line += static_cast<char>(byte[0]);
  }
}

using testing::WaitExit;

TEST(SimProgram, AnswersEchoAndStopsCleanlyOnSigterm) {
  Child sim = Spawn({"--port", "0"});
  ASSERT_GT(sim.pid, 0);
  const std::string line = ReadLine(sim.out);
  const std::string prefix = "listening on 127.0.0.1:";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const int fd = ConnectTcp(static_cast<uint16_t>(std::stoi(line.substr(prefix.size()))));
  ASSERT_GE(fd, 0);
  const auto reply = ExchangeOn(fd, kEchoRequest);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->header.parameter, 1234);
  close(fd);
  kill(sim.pid, SIGTERM);
  EXPECT_EQ(WaitExit(sim.pid), 0);
  close(sim.out);
  close(sim.err);
}

// One client keeps working while others throw everything at the simulator:
// random bytes, half frames, huge length fields, connections opened and
// dropped in a loop.
TEST(SimProgram, KeepsAnsweringWhileOtherClientsAbuseIt) {
  Child sim = Spawn({"--port", "0"});
  ASSERT_GT(sim.pid, 0);
  const std::string line = ReadLine(sim.out);
  const std::string prefix = "listening on 127.0.0.1:";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const auto port = static_cast<uint16_t>(std::stoi(line.substr(prefix.size())));

  std::atomic<bool> stop{false};
  std::atomic<long> abuses{0};
  auto abuser = [&](int kind) {
    std::mt19937 random(static_cast<unsigned>(kind));
    int fd = -1;
    while (!stop) {
      if (fd < 0) fd = ConnectTcp(port);
      if (fd < 0) continue;
      std::vector<uint8_t> bytes;
      if (kind == 0) {  // random bytes, sync bytes included
        bytes.resize(1 + random() % 600);
        for (auto& b : bytes) b = static_cast<uint8_t>(random() % 4 == 0 ? 0x55 : random());
      } else if (kind == 1) {  // half frames
        bytes = MakeFrame(0x08, 0);
        bytes.resize(1 + random() % 7);
      } else if (kind == 2) {  // a valid header announcing 65535 bytes, and a few
        bytes = MakeFrame(0x17, 0x1100);
        bytes[4] = bytes[5] = 0xFF;
        bytes[7] = Crc8(bytes.data(), 0, 7);
        bytes.resize(bytes.size() + random() % 100, 0x55);
      }
      if (!bytes.empty() && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) {
        close(fd);
        fd = -1;
      }
      if (kind == 3 || random() % 8 == 0) {  // connect and drop
        if (fd >= 0) close(fd);
        fd = -1;
      }
      ++abuses;
    }
    if (fd >= 0) close(fd);
  };
  std::vector<std::thread> abusers;
  for (int kind = 0; kind < 4; ++kind) abusers.emplace_back(abuser, kind);

  const int fd = ConnectTcp(port);
  ASSERT_GE(fd, 0);
  int answered = 0;
  constexpr int kRequests = 300;
  for (int i = 0; i < kRequests; ++i) {
    const auto reply = ExchangeOn(fd, i % 2 ? kEchoRequest : MakeFrame(0x08, 0));
    if (reply && reply->header.command == (i % 2 ? 0x05 : 0x08)) ++answered;
  }
  stop = true;
  for (auto& thread : abusers) thread.join();
  EXPECT_EQ(answered, kRequests);
  EXPECT_GT(abuses, 100);
  close(fd);

  EXPECT_EQ(kill(sim.pid, 0), 0) << "the simulator is gone";
  kill(sim.pid, SIGTERM);
  EXPECT_EQ(WaitExit(sim.pid), 0);
  close(sim.out);
  close(sim.err);
}

TEST(SimProgram, HelpAndBadOptions) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    int stream;  // 1 stdout, 2 stderr
    const char* text;
  };
  const Case cases[] = {
      {{"--help"}, 0, 1, "Usage: torix-sim"},
      {{"--bogus"}, 2, 2, "unknown option '--bogus'"},
      {{"--port", "70000"}, 2, 2, "bad value '70000' for --port"},
      {{"--fault", "sometimes"}, 2, 2, "bad value 'sometimes' for --fault"},
      {{"--port"}, 2, 2, "--port needs a value"},
      {{"--version"}, 0, 1, "torix-sim 4.0.0"},
      {{"-vx"}, 2, 2, "unknown option '-vx'"},
      {{"--log-categories", "torix.link,"}, 2, 2, "--log-categories: an empty category name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Child sim = Spawn(c.args);
    ASSERT_GT(sim.pid, 0);
    const std::string text = ReadLine(c.stream == 1 ? sim.out : sim.err);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_EQ(WaitExit(sim.pid), c.exitCode);
    close(sim.out);
    close(sim.err);
  }
}

}  // namespace
}  // namespace torix::sim
