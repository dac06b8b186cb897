// A real torix-sim process on a loopback port, logging every request (a
// measurement with its value and edges) to a file the test reads, and the
// measurement messages of a subscriber turned back into numbers.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "gateway/broker_rig.h"

namespace torix::gateway::testing {

class SimProcess {
 public:
  SimProcess(const fs::path& dir, std::string name, std::vector<std::string> options = {})
      : log_(dir / (name + ".log")), options_(std::move(options)), port(FreeLoopbackPort()) {}
  ~SimProcess() { Stop(SIGTERM); }

  // Waits until the port accepts, at most 3 s.
  bool Start() {
    std::vector<std::string> words = {std::string(std::getenv("TORIX_BIN_DIR")) + "/torix-sim",
                                      "--port", std::to_string(port), "--verbose"};
    words.insert(words.end(), options_.begin(), options_.end());
    pid_ = fork();
    if (pid_ == 0) {
      freopen(log_.c_str(), "a", stderr);
      freopen("/dev/null", "w", stdout);
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!Accepts(port)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // SIGKILL: the sensor vanishes without closing anything itself.
  void Stop(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
  pid_t Pid() const { return pid_; }

  // The log's lines that contain `text`.
  std::vector<std::string> LogLines(const std::string& text) const {
    std::vector<std::string> out;
    std::istringstream in(ReadText(log_));
    for (std::string line; std::getline(in, line);) {
      if (line.find(text) != std::string::npos) out.push_back(line);
    }
    return out;
  }

 private:
  fs::path log_;
  std::vector<std::string> options_;
  pid_t pid_ = -1;

 public:
  const int port;
};

// A measurement as the sensor sent it or as the gateway published it.
struct Taken {
  uint64_t seq = 0;
  int value = 0;
  int left = 0;
  int right = 0;
  bool operator==(const Taken&) const = default;
};

// The measurement replies of a simulator's log, numbered in order from 1.
inline std::vector<Taken> SentBySensor(const SimProcess& sim) {
  std::vector<Taken> out;
  for (const std::string& line : sim.LogLines("value=")) {
    Taken t;
    t.seq = out.size() + 1;
    std::sscanf(line.c_str() + line.find("value="), "value=%d left=%d right=%d", &t.value,
                &t.left, &t.right);
    out.push_back(t);
  }
  return out;
}

inline QJsonObject Json(const std::string& payload) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

inline std::vector<Taken> Published(const std::vector<std::string>& payloads) {
  std::vector<Taken> out;
  for (const std::string& p : payloads) {
    const QJsonObject o = Json(p);
    out.push_back({static_cast<uint64_t>(o["seq"].toInteger()), o["value_px"].toInt(),
                   o["left_edge"].toInt(), o["right_edge"].toInt()});
  }
  return out;
}

// "2026-12-16T03:27:40.929Z" to milliseconds since 1970; 0 when it is not one.
inline int64_t IsoMs(const char* text) {
  tm parts{};
  int ms = 0;
  if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &ms) != 7) {
    return 0;
  }
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return static_cast<int64_t>(timegm(&parts)) * 1000 + ms;
}

// Polls `done` until it holds, at most `limit`.
inline bool Eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace torix::gateway::testing
