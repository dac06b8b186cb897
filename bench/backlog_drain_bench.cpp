// How long torix-gateway takes to deliver a disk backlog to a broker that is
// RTT milliseconds away, beside a bare libmosquitto publisher sending as many
// messages of the same size through the same link in the same run.
//
// The distance is a small proxy here that holds every chunk of bytes for
// half the RTT in each direction (loopback only). The backlog is written
// into the gateway's state folder before it starts, as a crash during an
// outage leaves it; one live torix-sim sensor publishes beside it, and the
// delay of those live messages shows whether they waited behind the backlog.
//
//   backlog_drain_bench [messages=100000] [rtt_ms=20]
#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gateway/payloads.h"
#include "gateway/segment_log.h"

#include "support/bench_subscriber.h"
#include "support/process_rig.h"

namespace {

using namespace torix::bench;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace torix::gateway;

// The address leaves the port at zero, so the kernel picks a free one, which getsockname reads
// back; `port` receives it in host byte order. The caller owns the returned descriptor.
int Listen(int* port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  listen(s, 64);
  *port = ntohs(a.sin_port);
  return s;
}

// Forwards every connection to `target`, each chunk held back half the
// round trip in each direction.
class DelayProxy {
 public:
  // The socket listens before the thread starts, so `port` is valid once the constructor returns,
  // and a client that connects before the first poll waits in the backlog.
  DelayProxy(int target, std::chrono::milliseconds oneWay) : target_(target), oneWay_(oneWay) {
    listener_ = Listen(&port);
    thread_ = std::thread([this] { Run(); });
  }
  // Joins before closing, so Run cannot poll or read a closed descriptor; it looks at `stop_` once
  // a round. Each socket is the `from` of exactly one pipe, so closing only that side closes every
  // socket once.
  ~DelayProxy() {
    stop_ = true;
    thread_.join();
    close(listener_);
    for (auto& p : pipes_) close(p.from);
  }
  int port = 0;

 private:
  // `due` is fixed when the bytes are read. The hold time is constant, so a pipe's chunks lie in
  // order of `due` and only the front one needs checking.
  struct Chunk {
    Clock::time_point due;
    std::string bytes;
  };
  // One direction of a connection. The two pipes of a connection share its pair of sockets, with
  // `from` and `to` swapped.
  struct Pipe {
    int from;
    int to;
    std::deque<Chunk> held;
  };

  void Run() {
    while (!stop_) {
      // Slot 0 is the listener and pipe i sits in slot i + 1. The list is built anew each round
      // because `pipes_` grows with every connection.
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (auto& p : pipes_) fds.push_back({p.from, POLLIN, 0});
      // The upper bound of a sleep, which keeps `stop_` noticed; a held chunk shortens it. A front
      // chunk due in 7.6 ms gives 7, an overdue one gives 0. In the last millisecond the wait is
      // 0, so the loop spins rather than deliver late.
      auto wait = std::chrono::milliseconds(20);
      const auto now = Clock::now();
      for (auto& p : pipes_) {
        if (!p.held.empty()) {
          wait = std::min(wait, std::max(std::chrono::milliseconds(0),
                                         std::chrono::duration_cast<std::chrono::milliseconds>(
                                             p.held.front().due - now)));
        }
      }
      poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
      if (fds[0].revents & POLLIN) {
        const int client = accept(listener_, nullptr, nullptr);
        const int server = Connect(target_);
        if (client >= 0 && server >= 0) {
          const int one = 1;
          setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          pipes_.push_back({client, server, {}});
          pipes_.push_back({server, client, {}});
        }
      }
      // Bounded by `fds`, not `pipes_`: a connection accepted just above has added two pipes that
      // have no slot yet. They are polled from the next round on.
      for (size_t i = 0; i + 1 < fds.size(); ++i) {
        if (!(fds[i + 1].revents & (POLLIN | POLLHUP))) continue;
        char buffer[65536];
        const ssize_t n = read(pipes_[i].from, buffer, sizeof buffer);
        // Reading goes on while earlier chunks are still held, so the proxy adds delay but does
        // not wait for one chunk to leave before taking the next. What limits the rate is how much
        // a sender leaves unacknowledged.
        if (n > 0) pipes_[i].held.push_back({Clock::now() + oneWay_, std::string(buffer, n)});
      }
      const auto later = Clock::now();
      for (auto& p : pipes_) {
        while (!p.held.empty() && p.held.front().due <= later) {
          const std::string& b = p.held.front().bytes;
          size_t sent = 0;
          // A write may take only part of the chunk; the rest has to follow before the next chunk,
          // or the stream would be out of order.
          while (sent < b.size()) {
            const ssize_t w = write(p.to, b.data() + sent, b.size() - sent);
            if (w <= 0) break;
            sent += static_cast<size_t>(w);
          }
          p.held.pop_front();
        }
      }
    }
  }

  int target_;
  std::chrono::milliseconds oneWay_;
  int listener_ = -1;
  // Set by the destructor's thread and read by Run, hence atomic. `pipes_` needs no lock: only Run
  // touches it until the join.
  std::atomic<bool> stop_{false};
  std::vector<Pipe> pipes_;
  std::thread thread_;
};

// Counts the messages on one topic, the late ones apart, and the delay of
// the others from their own time.
struct Counter {
  Counter(int port, const char* topic)
      : subscriber(port, topic, [this](std::string_view p) {
          // Pairs with the lock main takes to read the counts while messages still arrive.
          std::lock_guard lock(mutex);
          if (p.find("\"late\":true") != std::string_view::npos) {
            ++late;
            lastLate = Clock::now();
          } else if (const size_t t = p.find("\"time\":\""); t != std::string_view::npos) {
            // Skips the 8 characters of the key and its opening quote, then takes 24, the length
            // of a UTC time such as 2000-01-01T00:00:00.000Z.
            const auto sent = QDateTime::fromString(QString::fromStdString(std::string(p.substr(t + 8, 24))),
                                                    Qt::ISODateWithMs);
            liveDelays.push_back(NowMs() - static_cast<double>(sent.toMSecsSinceEpoch()));
          }
        }) {}
  std::mutex mutex;
  size_t late = 0;
  Clock::time_point lastLate;
  std::vector<double> liveDelays;
  // Last, so that what its callback fills is there before the first message.
  BenchSubscriber subscriber;
};

// Built with the gateway's own payload functions, so the backlog has the form of real late
// messages, including the mark Counter looks for. Only the time and `seq` differ between messages.
QByteArray BacklogPayload(uint64_t seq) {
  MeasurementMessage m;
  m.latest.timeMs = static_cast<int64_t>(NowMs());
  m.latest.seq = seq;
  m.latest.valuePx = 704;
  m.latest.valueMm = 88;
  m.latest.leftEdge = 504;
  m.latest.rightEdge = 704;
  m.latest.edges = 2;
  m.latest.setpoint = 512;
  m.latest.scanRateHz = 702;
  return LatePayload(MeasurementPayload(m, "00000000-0000-0000-0000-000000000000"));
}

// A bare publisher: N messages at QoS 1 through the link, the library's own
// window (20 in flight), until the last is acknowledged.
double BarePublisherSeconds(int port, size_t count, const QByteArray& payload) {
  struct State {
    std::atomic<size_t> acked{0};
  } state;
  mosquitto* mosq = mosquitto_new(nullptr, true, &state);
  // Without it, Nagle's algorithm could hold back small packets while earlier data is
  // unacknowledged, and the two publishers would not be compared on equal terms.
  mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);  // as the gateway does
  // At QoS 1 this callback runs when the broker's acknowledgement arrives, not when the message is
  // sent. It runs on the library's network thread, hence the atomic counter.
  mosquitto_publish_callback_set(mosq, [](mosquitto*, void* self, int) {
    ++static_cast<State*>(self)->acked;
  });
  if (mosquitto_connect(mosq, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS) return -1;
  mosquitto_loop_start(mosq);
  const auto start = Clock::now();
  // These calls run ahead of the link and the library queues what exceeds its window. With 20 in
  // flight and a 20 ms round trip, about 1000 messages pass per second, so 100000 take roughly 100
  // s.
  for (size_t i = 0; i < count; ++i) {
    mosquitto_publish(mosq, nullptr, "bare/measurement", static_cast<int>(payload.size()),
                      payload.constData(), 1, false);
  }
  while (state.acked < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  mosquitto_disconnect(mosq);
  // The network thread must be gone before the client is destroyed and before `state`, which its
  // callback writes, leaves the stack.
  mosquitto_loop_stop(mosq, true);
  mosquitto_destroy(mosq);
  return seconds;
}

// Takes a copy, so the caller's order stays. The index is cut to a whole number and capped at the
// last value: of 10 values, 0.5 picks index 5 and 0.99 picks index 9. No values give 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const int rttMs = argc > 2 ? std::atoi(argv[2]) : 20;
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  char name[] = "/tmp/torix-backlog-bench-XXXXXX";
  const fs::path dir = mkdtemp(name);
  mosquitto_lib_init();

  const int brokerPort = FreePort();
  // The subscriber must never be the bottleneck nor lose messages.
  std::ofstream(dir / "mosquitto.conf") << "listener " << brokerPort << " 127.0.0.1\n"
                                        << "allow_anonymous true\npersistence false\n"
                                        << "max_inflight_messages 0\nmax_queued_messages 0\n";
  const pid_t broker = Spawn({"/usr/sbin/mosquitto", "-c", (dir / "mosquitto.conf").string()},
                             dir / "broker.log");
  if (!WaitAccepts(brokerPort)) return 1;
  DelayProxy proxy(brokerPort, std::chrono::milliseconds(rttMs / 2));
  const QByteArray payload = BacklogPayload(1);
  std::printf("backlog of %zu messages (%lld bytes each), broker %d ms away\n", count,
              static_cast<long long>(payload.size()), rttMs);

  // Runs alone on the link, before the gateway exists. Its time is both the yardstick for the
  // result and the base of the time limit below.
  const double bare = BarePublisherSeconds(proxy.port, count, payload);
  std::printf("bare libmosquitto publisher: %.1f s (%.0f messages/s)\n", bare,
              static_cast<double>(count) / bare);

  // Must be the queue folder the gateway uses for sensor s0 under the STATE DIR written below, or
  // it would start without a backlog.
  const fs::path queue = dir / "state" / "sensor-s0" / "queue";
  {
    // The block ends the log's life before the gateway opens the same folder. Its first limit
    // equals the number of messages, as does QUEUE LIMIT in the configuration.
    std::string error, notice;
    auto log = SegmentLog::Open(queue.string(), {count, 1ull << 31}, &error, &notice);
    if (!log) return 1;
    for (size_t i = 1; i <= count; ++i) {
      log->Append({"bench/s0/measurement", BacklogPayload(i), 1}, false, &error);
    }
  }
  const int simPort = FreePort();
  const pid_t sim = Spawn({(bin / "torix-sim").string(), "--port", std::to_string(simPort)},
                          dir / "sim.log");
  if (!WaitAccepts(simPort)) return 1;
  std::ofstream(dir / "gateway.ini")
      << "[GATEWAY]\nSTATE DIR = \"" << (dir / "state").string() << "\"\n"
      << "[BROKER]\nHOST = \"127.0.0.1\"\nPORT = " << proxy.port << "\nPREFIX = \"bench\"\n"
      << "QUEUE LIMIT = " << count << "\n"
      << "[SENSOR s0]\nADDRESS = \"127.0.0.1:" << simPort << "\"\n";
  // Connects straight to the broker while the gateway goes through the proxy, so a live delay
  // holds one trip over the link: 10 ms of it at the default round trip. Subscribing before the
  // gateway starts keeps the first late messages from being missed.
  Counter counter(brokerPort, "bench/s0/measurement");
  if (!counter.subscriber.ok()) return 1;
  // Taken before the process starts, so the gateway's start-up and connection count towards the
  // drain time.
  const auto start = Clock::now();
  const pid_t gateway = Spawn(
      {(bin / "torix-gateway").string(), "--config", (dir / "gateway.ini").string()},
      dir / "gateway.log");
  // Ten times the bare publisher's time plus a minute: 100 s there allows 1060 s here.
  const auto limit = start + std::chrono::seconds(static_cast<long>(bare * 10 + 60));
  for (;;) {
    {
      std::lock_guard lock(counter.mutex);
      if (counter.late >= count || Clock::now() > limit) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Held to the end of main, so the figures stand still while they are printed. Declared after
  // `counter`, it is released before `counter` is destroyed, and a callback waiting for it can
  // finish.
  std::lock_guard lock(counter.mutex);
  // Ends at the arrival of the last late message, so the 20 ms polling step above does not
  // lengthen the result.
  const double drained = std::chrono::duration<double>(counter.lastLate - start).count();
  End(gateway);
  End(sim);
  End(broker);
  std::printf("torix-gateway: %zu of %zu late messages in %.1f s (%.0f messages/s), %.2f x the bare publisher\n",
              counter.late, count, drained, static_cast<double>(counter.late) / drained,
              drained / bare);
  std::printf("live messages meanwhile: %zu, delay median %.0f ms, p99 %.0f ms\n",
              counter.liveDelays.size(), Percentile(counter.liveDelays, 0.5),
              Percentile(counter.liveDelays, 0.99));
  fs::remove_all(dir);
  // Fails when the time limit ran out before the whole backlog arrived.
  return counter.late >= count ? 0 : 1;
}
