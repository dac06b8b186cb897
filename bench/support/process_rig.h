// What the benchmarks that run whole programs share: free loopback ports,
// starting and ending a program, and what /proc says of it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/free_port.h"

namespace torix::bench {

// The tests' free port, by the name the benchmarks call it.
inline int FreePort() { return testing::FreeLoopbackPort(); }

// A connected socket to the loopback port, or -1.
inline int Connect(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

inline bool Accepts(int port) {
  const int s = Connect(port);
  if (s < 0) return false;
  close(s);
  return true;
}

// Until a program just started listens on its port, five seconds at most.
inline bool WaitAccepts(int port) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Accepts(port)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Starts a program with its stderr appended to `log` and its stdout gone.
// Milliseconds since the epoch, as the gateway's message times count them.
inline double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

inline pid_t Spawn(const std::vector<std::string>& words, const std::filesystem::path& log) {
  std::fflush(stdout);  // or the child would print what is buffered again
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(log.c_str(), "a", stderr) || !std::freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

inline void End(pid_t pid, int signal = SIGTERM) {
  if (pid <= 0) return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
}

// `count` simulated sensors on free ports, each named s0, s1 ... as a
// [SENSOR] section of the gateway's configuration appended to `config`.
// Empty when one of them did not start.
inline std::vector<pid_t> StartSensorsFor(const std::filesystem::path& bin,
                                          const std::filesystem::path& dir, int count,
                                          std::string* config) {
  std::vector<pid_t> sims;
  for (int i = 0; i < count; ++i) {
    const int port = FreePort();
    sims.push_back(Spawn({(bin / "torix-sim").string(), "--port", std::to_string(port)},
                         dir / "sim.log"));
    if (!WaitAccepts(port)) {
      for (pid_t s : sims) End(s);
      return {};
    }
    *config += "[SENSOR s" + std::to_string(i) + "]\nADDRESS = \"127.0.0.1:" +
               std::to_string(port) + "\"\nSTATISTICS INTERVAL = 0\n";
  }
  return sims;
}

// User and system time of a process, all its threads, in seconds.
inline double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

inline long Descriptors(pid_t pid) {
  std::error_code error;
  long n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++n;
  }
  return n;
}

// "2026-12-16T03:27:40.929Z" to milliseconds since 1970; 0 when it is none.
inline int64_t IsoMs(const char* t) {
  tm parts{};
  int ms = 0;
  if (std::sscanf(t, "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                  &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &ms) != 7) {
    return 0;
  }
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return static_cast<int64_t>(timegm(&parts)) * 1000 + ms;
}

}  // namespace torix::bench
