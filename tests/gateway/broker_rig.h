// A real mosquitto broker on a free loopback port, configured from a
// temporary folder (no system service), and a libmosquitto subscriber that
// collects what arrives. Tests that need them skip when the broker program
// is not installed.
#pragma once

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/file_text.h"
#include "support/free_port.h"

namespace torix::gateway::testing {

namespace fs = std::filesystem;

inline constexpr const char* kBrokerProgram = "/usr/sbin/mosquitto";

inline bool HaveBroker() { return access(kBrokerProgram, X_OK) == 0; }

inline void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

using torix::testing::ReadText;

// A folder of its own per test, removed afterwards; readable by the broker
// even when it drops root's rights.
struct TempDir {
  TempDir() {
    char name[] = "/tmp/torix-gateway-test-XXXXXX";
    path = mkdtemp(name);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

using torix::testing::FreeLoopbackPort;

inline bool Accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

class Broker {
 public:
  // `listeners` is the configuration after the first line; "%PORT%" in it
  // stands for the plain port.
  Broker(const fs::path& dir, std::string listeners = "allow_anonymous true\n")
      : dir_(dir), port(FreeLoopbackPort()) {
    std::string conf = "listener " + std::to_string(port) + " 127.0.0.1\n" + listeners;
    conf += "persistence false\nlog_dest stderr\n";
    WriteText(dir_ / "mosquitto.conf", conf);
  }
  ~Broker() { Stop(); }

  // Waits until every listener accepts, at most 3 s.
  bool Start(std::vector<int> alsoWaitFor = {}) {
    pid_ = fork();
    if (pid_ == 0) {
      const std::string log = (dir_ / "mosquitto.log").string();
      freopen(log.c_str(), "a", stderr);
      freopen("/dev/null", "w", stdout);
      execl(kBrokerProgram, kBrokerProgram, "-c", (dir_ / "mosquitto.conf").c_str(), nullptr);
      _exit(127);
    }
    alsoWaitFor.push_back(port);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int p : alsoWaitFor) {
      while (!Accepts(p)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return true;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // kill -9: the broker vanishes with whatever it held.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // SIGSTOP / SIGCONT: a broker frozen with its connections open.
  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  std::string Log() const { return ReadText(dir_ / "mosquitto.log"); }

 private:
  fs::path dir_;
  pid_t pid_ = -1;

 public:
  const int port;
};

struct Received {
  std::string topic;
  std::string payload;
  bool retained = false;
};

// Subscribes to one filter at QoS 1 and keeps every message, in order.
class Subscriber {
 public:
  explicit Subscriber(int port, const std::string& filter = "torix/#") {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* s = static_cast<Subscriber*>(self);
      std::lock_guard lock(s->mutex_);
      s->messages_.push_back({m->topic, std::string(static_cast<const char*>(m->payload),
                                                    static_cast<size_t>(m->payloadlen)),
                              m->retain});
    });
    mosquitto_subscribe_callback_set(
        mosq_, [](mosquitto*, void* self, int, int, const int*) {
          auto* s = static_cast<Subscriber*>(self);
          std::lock_guard lock(s->mutex_);
          s->subscribed_ = true;
        });
    connected = mosquitto_connect(mosq_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
                mosquitto_subscribe(mosq_, nullptr, filter.c_str(), 1) == MOSQ_ERR_SUCCESS &&
                mosquitto_loop_start(mosq_) == MOSQ_ERR_SUCCESS &&
                WaitFor([this] { return subscribed_; });
  }
  ~Subscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
  }

  std::vector<Received> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<std::string> Payloads(const std::string& topic) {
    std::vector<std::string> out;
    for (const auto& m : Messages()) {
      if (m.topic == topic) out.push_back(m.payload);
    }
    return out;
  }
  // Polls `done` (under the subscriber's lock) until it holds, at most 5 s;
  // `pump` runs between polls (Qt's events of the code under test).
  bool WaitFor(const std::function<bool()>& done, const std::function<void()>& pump = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard lock(mutex_);
        if (done()) return true;
      }
      if (pump) pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // True once a message on `topic` contains `text`.
  bool WaitForText(const std::string& topic, const std::string& text,
                   const std::function<void()>& pump = {}) {
    return WaitFor(
        [&] {
          for (const auto& m : messages_) {
            if (m.topic == topic && m.payload.find(text) != std::string::npos) return true;
          }
          return false;
        },
        pump);
  }

  bool connected = false;

 private:
  mosquitto* mosq_ = nullptr;
  std::mutex mutex_;
  std::vector<Received> messages_;
  bool subscribed_ = false;
};

}  // namespace torix::gateway::testing
