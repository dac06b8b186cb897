// A plant-sized run: G torix-gateway processes with S simulated sensors each
// (in this process, on loopback TCP) against one mosquitto, every frame
// published at QoS 1, one subscriber here with a persistent session keeping
// every measurement. A third of the way in the broker is stopped and started
// again; two thirds in one gateway is killed with SIGKILL and started again.
// Reported: frames lost (from each sensor's seq, per run of the gateway
// process when the messages carry `run`), delay from the gateway taking the
// frame to the subscriber (median, p99), and per gateway its resident memory
// and open descriptors at the start and at the end. The subscriber's own
// bare libmosquitto client is the reference the delays are read against:
// its receive time minus the message's own time.
//
//   plant_bench [seconds=600] [gateways=8] [sensors=32] [--latency S=0.05] [--down S=5]
#include <mosquitto.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "sim/server/sim_server.h"

#include "support/process_rig.h"

namespace {

using namespace torix::bench;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


std::string Field(const std::string& payload, const char* name) {
  const std::string key = std::string("\"") + name + "\":";
  const size_t at = payload.find(key);
  if (at == std::string::npos) return {};
  size_t start = at + key.size();
  const bool quoted = payload[start] == '"';
  if (quoted) ++start;
  const size_t end = payload.find_first_of(quoted ? "\"" : ",}", start);
  return payload.substr(start, end - start);
}

// One sensor's seqs, in stretches: a new `run`, or a seq starting again at 1
// where messages carry none, opens a new stretch.
struct Stretch {
  std::string run;
  std::vector<uint64_t> seqs;
};

class Collector {
 public:
  explicit Collector(int port) {
    // A persistent session: what the broker keeps for it across its own
    // restart is delivered, so a loss seen here is the gateway's.
    mosq_ = mosquitto_new("plant-bench-subscriber", false, this);
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      static_cast<Collector*>(self)->Take(m);
    });
    mosquitto_connect_callback_set(mosq_, [](mosquitto* mosq, void*, int rc) {
      if (rc == 0) mosquitto_subscribe(mosq, nullptr, "plant/+/+/measurement", 1);
    });
    mosquitto_reconnect_delay_set(mosq_, 1, 2, false);
    ok = mosquitto_connect(mosq_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
         mosquitto_loop_start(mosq_) == MOSQ_ERR_SUCCESS;
  }
  ~Collector() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
  }
  size_t Sensors() {
    std::lock_guard lock(mutex_);
    return sensors_.size();
  }
  size_t Total() {
    std::lock_guard lock(mutex_);
    return total_;
  }

  struct Losses {
    uint64_t withinRuns = 0;    // gaps inside one run of a gateway process
    uint64_t betweenRuns = 0;   // a later run's first seq past the earlier's last
    uint64_t restartsUncounted = 0;  // stretches that began at 1 again: a loss there cannot be told
    uint64_t outOfOrder = 0;    // messages older than one already received
    uint64_t repeats = 0;       // the same seq again (QoS 1 resends)
  };
  Losses Count() {
    std::lock_guard lock(mutex_);
    Losses l;
    for (auto& [topic, stretches] : sensors_) {
      uint64_t previousLast = 0;
      for (size_t i = 0; i < stretches.size(); ++i) {
        std::vector<uint64_t> s = stretches[i].seqs;
        for (size_t k = 1; k < s.size(); ++k) l.outOfOrder += s[k] < s[k - 1];
        std::sort(s.begin(), s.end());
        const size_t all = s.size();
        s.erase(std::unique(s.begin(), s.end()), s.end());
        l.repeats += all - s.size();
        l.withinRuns += s.back() - s.front() + 1 - s.size();
        if (i > 0) {
          if (s.front() > previousLast) {
            l.betweenRuns += s.front() - previousLast - 1;
          } else {
            ++l.restartsUncounted;
          }
        } else {
          l.withinRuns += s.front() - 1;  // the frames before the first one seen
        }
        previousLast = s.back();
      }
    }
    return l;
  }
  // Every delay, and those of frames taken outside the disturbed stretches
  // (wall-clock milliseconds, from .. to).
  std::pair<std::vector<double>, std::vector<double>> Delays(
      const std::vector<std::pair<double, double>>& disturbed) {
    std::lock_guard lock(mutex_);
    std::vector<double> all, quiet;
    for (const auto& [taken, delay] : delays_) {
      all.push_back(delay);
      bool inside = false;
      for (const auto& [from, to] : disturbed) inside = inside || (taken >= from && taken <= to);
      if (!inside) quiet.push_back(delay);
    }
    return {all, quiet};
  }

  bool ok = false;

 private:
  void Take(const mosquitto_message* m) {
    const double arrived = NowMs();
    const std::string payload(static_cast<const char*>(m->payload),
                              static_cast<size_t>(m->payloadlen));
    const std::string seqText = Field(payload, "seq");
    if (seqText.empty()) return;
    const uint64_t seq = std::strtoull(seqText.c_str(), nullptr, 10);
    const std::string run = Field(payload, "run");
    const bool late = Field(payload, "late") == "true";
    const int64_t taken = IsoMs(Field(payload, "time").c_str());
    std::lock_guard lock(mutex_);
    ++total_;
    auto& stretches = sensors_[m->topic];
    const bool opens = stretches.empty() || (run.empty() ? seq == 1 && !stretches.back().seqs.empty()
                                                        : run != stretches.back().run);
    if (opens) stretches.push_back({run, {}});
    stretches.back().seqs.push_back(seq);
    // A backlog delivered late measures the outage, not the path.
    if (!late && !m->retain) {
      delays_.emplace_back(static_cast<double>(taken), arrived - static_cast<double>(taken));
    }
  }

  mosquitto* mosq_ = nullptr;
  std::mutex mutex_;
  size_t total_ = 0;
  std::map<std::string, std::vector<Stretch>> sensors_;
  std::vector<std::pair<double, double>> delays_;  // taken, delay
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

struct Gateway {
  fs::path config;
  pid_t pid = -1;
  long rssStartKb = 0, rssEndKb = 0, fdStart = 0, fdEnd = 0;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 600;
  int gateways = 8;
  int perGateway = 32;
  double latency = 0.05;
  double down = 5;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--latency") == 0 && i + 1 < argc) {
      latency = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--down") == 0 && i + 1 < argc) {
      down = std::atof(argv[++i]);
    } else {
      positional.emplace_back(argv[i]);
    }
  }
  if (positional.size() > 0) seconds = std::atof(positional[0].c_str());
  if (positional.size() > 1) gateways = std::max(1, std::atoi(positional[1].c_str()));
  if (positional.size() > 2) perGateway = std::max(1, std::atoi(positional[2].c_str()));
  if (access("/usr/sbin/mosquitto", X_OK) != 0) {
    std::fprintf(stderr, "plant_bench: /usr/sbin/mosquitto is not installed\n");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  mosquitto_lib_init();
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  char dirName[] = "/tmp/torix-plant-bench-XXXXXX";
  const fs::path dir = mkdtemp(dirName);
  // The broker drops root's rights and must still save its database here
  // when it stops, or the subscriber's session would not survive the restart.
  fs::permissions(dir, fs::perms::all);

  const int brokerPort = FreePort();
  {
    std::ofstream conf(dir / "mosquitto.conf");
    conf << "listener " << brokerPort << " 127.0.0.1\nallow_anonymous true\n"
         << "persistence true\npersistence_location " << dir.string() << "/\n"
         // The default of 1000 would drop QoS 1 messages for the subscriber
         // while it catches up after the restart.
         << "max_queued_messages 0\nmax_inflight_messages 0\n";
  }
  auto startBroker = [&] {
    return Spawn({"/usr/sbin/mosquitto", "-c", (dir / "mosquitto.conf").string()},
                 dir / "broker.log");
  };
  pid_t broker = startBroker();
  if (!WaitAccepts(brokerPort)) {
    std::fprintf(stderr, "plant_bench: the broker did not start; see %s\n", dir.c_str());
    return 1;
  }

  std::vector<std::unique_ptr<torix::sim::SimServer>> sims;
  std::vector<Gateway> gws(static_cast<size_t>(gateways));
  for (int g = 0; g < gateways; ++g) {
    std::string config = "[BROKER]\nHOST = \"127.0.0.1\"\nPORT = " + std::to_string(brokerPort) +
                         "\nPREFIX = \"plant/gw" + std::to_string(g) + "\"\nCLIENT ID = \"gw" +
                         std::to_string(g) + "\"\n[GATEWAY]\nSTATE DIR = \"" +
                         (dir / ("state" + std::to_string(g))).string() + "\"\n";
    for (int s = 0; s < perGateway; ++s) {
      torix::sim::SensorConfig sensor;
      sensor.replyLatencyS = latency;
      torix::sim::SimServerOptions options;
      options.log = [](const std::string&) {};
      auto sim = std::make_unique<torix::sim::SimServer>(sensor, options);
      if (!sim->Start()) {
        std::fprintf(stderr, "plant_bench: a simulated sensor did not start: %s\n",
                     sim->Error().c_str());
        return 1;
      }
      config += "[SENSOR s" + std::to_string(s) + "]\nADDRESS = \"127.0.0.1:" +
                std::to_string(sim->Port()) + "\"\nSTATISTICS INTERVAL = 0\n";
      sims.push_back(std::move(sim));
    }
    gws[static_cast<size_t>(g)].config = dir / ("gateway" + std::to_string(g) + ".ini");
    std::ofstream(gws[static_cast<size_t>(g)].config) << config;
  }
  Collector collector(brokerPort);
  if (!collector.ok) return 1;
  auto startGateway = [&](Gateway& gw, int g) {
    gw.pid = Spawn({(bin / "torix-gateway").string(), "--config", gw.config.string()},
                   dir / ("gateway" + std::to_string(g) + ".log"));
  };
  for (int g = 0; g < gateways; ++g) startGateway(gws[static_cast<size_t>(g)], g);
  const size_t sensors = static_cast<size_t>(gateways * perGateway);
  const auto ready = Clock::now() + std::chrono::seconds(60);
  while (collector.Sensors() < sensors && Clock::now() < ready) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (collector.Sensors() < sensors) {
    std::fprintf(stderr, "plant_bench: only %zu of %zu sensors published; see %s\n",
                 collector.Sensors(), sensors, dir.c_str());
  }
  for (auto& gw : gws) {
    gw.rssStartKb = RssKb(gw.pid);
    gw.fdStart = Descriptors(gw.pid);
  }
  std::ifstream loadavg("/proc/loadavg");
  std::string load;
  std::getline(loadavg, load);
  std::printf("plant_bench: %d gateways x %d sensors, %.0f s, sensor latency %.3f s, %ld cores, "
              "load average %s\n",
              gateways, perGateway, seconds, latency, sysconf(_SC_NPROCESSORS_ONLN), load.c_str());

  const auto t0 = Clock::now();
  auto sleepUntil = [&](double at) {
    std::this_thread::sleep_until(t0 + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(at)));
  };
  sleepUntil(seconds / 3);
  // A disturbance and the 15 s after it, when the queues drain.
  constexpr double kSettleMs = 15000;
  std::vector<std::pair<double, double>> disturbed;
  std::printf("  %.0f s: broker stopped for %.0f s\n", seconds / 3, down);
  const double brokerStopped = NowMs();
  End(broker);
  std::this_thread::sleep_for(std::chrono::duration<double>(down));
  broker = startBroker();
  WaitAccepts(brokerPort);
  disturbed.emplace_back(brokerStopped, NowMs() + kSettleMs);
  sleepUntil(2 * seconds / 3);
  std::printf("  %.0f s: gateway 0 killed (SIGKILL) and started again\n", 2 * seconds / 3);
  const double killed = NowMs();
  End(gws[0].pid, SIGKILL);
  startGateway(gws[0], 0);
  disturbed.emplace_back(killed, NowMs() + kSettleMs);
  sleepUntil(seconds);
  const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  for (auto& gw : gws) {
    gw.rssEndKb = RssKb(gw.pid);
    gw.fdEnd = Descriptors(gw.pid);
  }
  for (auto& gw : gws) kill(gw.pid, SIGTERM);
  for (auto& gw : gws) waitpid(gw.pid, nullptr, 0);
  for (size_t last = 0; collector.Total() != last;) {
    last = collector.Total();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  const Collector::Losses losses = collector.Count();
  const auto [delays, quiet] = collector.Delays(disturbed);
  std::printf("  messages received        %zu (%.0f per second)\n", collector.Total(),
              static_cast<double>(collector.Total()) / elapsed);
  std::printf("  frames lost within runs  %llu\n", static_cast<unsigned long long>(losses.withinRuns));
  // After a crash the next run may start a block further on, so this is an
  // upper bound of what the crash lost, not a count.
  std::printf("  seq skipped between runs %llu (at most what the crash lost)\n",
              static_cast<unsigned long long>(losses.betweenRuns));
  std::printf("  restarts where seq began at 1 again (loss not countable) %llu\n",
              static_cast<unsigned long long>(losses.restartsUncounted));
  std::printf("  out of order             %llu (late backlog beside live messages included)\n",
              static_cast<unsigned long long>(losses.outOfOrder));
  std::printf("  repeated seq (QoS 1)     %llu\n", static_cast<unsigned long long>(losses.repeats));
  std::printf("  delay median / p99 / max %.2f / %.2f / %.0f ms (all messages)\n",
              Quantile(delays, 0.5), Quantile(delays, 0.99), Quantile(delays, 1.0));
  std::printf("  delay median / p99 / max %.2f / %.2f / %.0f ms (outside the disturbances and "
              "the 15 s after each)\n",
              Quantile(quiet, 0.5), Quantile(quiet, 0.99), Quantile(quiet, 1.0));
  std::printf("  per gateway: resident memory start -> end (MB), descriptors start -> end\n");
  for (size_t g = 0; g < gws.size(); ++g) {
    std::printf("    gw%zu  %.1f -> %.1f   %ld -> %ld%s\n", g,
                static_cast<double>(gws[g].rssStartKb) / 1024.0,
                static_cast<double>(gws[g].rssEndKb) / 1024.0, gws[g].fdStart, gws[g].fdEnd,
                g == 0 ? "  (end: the process started after the kill)" : "");
  }
  End(broker);
  sims.clear();
  if (losses.withinRuns > 0) {
    std::printf("  the broker's and the gateways' logs are kept in %s\n", dir.c_str());
  } else {
    fs::remove_all(dir);
  }
  mosquitto_lib_cleanup();
  return 0;
}
