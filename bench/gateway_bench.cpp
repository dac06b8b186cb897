// torix-gateway with N simulated sensors (torix-sim processes on loopback
// TCP) publishing every frame to a local mosquitto, and one subscriber here
// counting what arrives. Per N and run: messages per second, frames lost
// (gaps in each sensor's seq over the whole run, the stop's flush included),
// the delay from the gateway taking the sensor's reply (the message's own
// time, in whole milliseconds, so the delay reads up to 1 ms long) to the
// subscriber (median and p99), the gateway's CPU per sensor (share of one
// core) and its resident memory per sensor. Figures are min / median / max
// over the runs; the load average is printed first, as the machine is shared.
//
//   gateway_bench [seconds=5] [runs=3] [sensors=1,8,32] [--latency S]
#include <mosquitto.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "support/process_rig.h"

namespace {

using namespace torix::bench;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


// Counts the measurements of every sensor; delays only while `measuring`.
class Counter {
 public:
  // The callbacks are set before connecting, with this object as their user data, so neither the
  // subscription's confirmation nor an early message can slip by. Any failing step leaves `ok`
  // false.
  explicit Counter(int port) {
    mosq_ = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      static_cast<Counter*>(self)->Take(m);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      static_cast<Counter*>(self)->subscribed_ = true;
    });
    ok = mosquitto_connect(mosq_, "127.0.0.1", port, 60) == MOSQ_ERR_SUCCESS &&
         mosquitto_subscribe(mosq_, nullptr, "bench/+/measurement", 1) == MOSQ_ERR_SUCCESS &&
         mosquitto_loop_start(mosq_) == MOSQ_ERR_SUCCESS;
    // Waits up to 3 s for the broker to confirm the subscription. Lost() counts from seq 1, so
    // messages published before the subscription holds would be reported as lost.
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (ok && !subscribed_ && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ok = ok && subscribed_;
  }
  // Stops the network thread before the client is destroyed; its callbacks write to this object's
  // members, which go after that.
  ~Counter() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
  }

  // Opening the window clears its count and delays; closing it keeps them for reading. `total_`
  // and `seqs_` run on regardless, because losses are judged over the whole run.
  void Measure(bool on) {
    std::lock_guard lock(mutex_);
    measuring_ = on;
    if (on) {
      inWindow_ = 0;
      delays_.clear();
    }
  }
  size_t InWindow() {
    std::lock_guard lock(mutex_);
    return inWindow_;
  }
  size_t Total() {
    std::lock_guard lock(mutex_);
    return total_;
  }
  std::vector<double> Delays() {
    std::lock_guard lock(mutex_);
    return delays_;
  }
  // Each sensor publishes on its own topic, so the number of topics seen is the number of sensors
  // that have delivered a measurement.
  size_t SensorsSeen() {
    std::lock_guard lock(mutex_);
    return seqs_.size();
  }
  // Frames missing between 1 and each sensor's last seq.
  uint64_t Lost() {
    std::lock_guard lock(mutex_);
    uint64_t lost = 0;
    for (auto& [sensor, seqs] : seqs_) {
      // QoS 1 may deliver a message twice, so repeats go first. Seqs 1, 2, 4, 4, 6 become four
      // distinct ones with 6 last: 6 - 4 = 2 lost, namely 3 and 5. back() is valid because Take
      // creates an entry only together with its first seq.
      std::sort(seqs.begin(), seqs.end());
      seqs.erase(std::unique(seqs.begin(), seqs.end()), seqs.end());
      lost += seqs.back() - seqs.size();
    }
    return lost;
  }

  bool ok = false;

 private:
  // Runs on the library's network thread. The arrival time is read first, so that neither the
  // parsing nor a wait for the lock adds to the delay.
  void Take(const mosquitto_message* m) {
    const double arrived = NowMs();
    // The copy gives the text a terminating zero, which the number parsing below relies on; the
    // message itself carries only a pointer and a length.
    const std::string payload(static_cast<const char*>(m->payload),
                              static_cast<size_t>(m->payloadlen));
    const size_t seqAt = payload.find("\"seq\":");
    const size_t timeAt = payload.find("\"time\":\"");
    if (seqAt == std::string::npos || timeAt == std::string::npos) return;
    // Adds 6 to step over the key with its quotes and colon; the time below steps over 8, its
    // opening quote included.
    const uint64_t seq = std::strtoull(payload.c_str() + seqAt + 6, nullptr, 10);
    const int64_t taken = IsoMs(payload.c_str() + timeAt + 8);
    std::lock_guard lock(mutex_);
    ++total_;
    // Recorded outside the window too, so start-up and the flush at the stop count in Lost().
    seqs_[m->topic].push_back(seq);
    if (!measuring_) return;
    ++inWindow_;
    delays_.push_back(arrived - static_cast<double>(taken));
  }

  mosquitto* mosq_ = nullptr;
  // Set on the network thread while the constructor polls it without the mutex.
  std::atomic<bool> subscribed_{false};
  std::mutex mutex_;
  bool measuring_ = false;
  size_t inWindow_ = 0;
  size_t total_ = 0;
  std::vector<double> delays_;
  std::map<std::string, std::vector<uint64_t>> seqs_;
};

struct Result {
  double messagesPerS = 0;
  uint64_t lost = 0;
  double medianMs = 0;
  double p99Ms = 0;
  double cpuPerSensor = 0;  // share of one core
  double rssPerSensorMb = 0;
  double rssMb = 0;
};

// Cuts q times (n - 1) to a whole index, so the result is always a measured value: of 10 delays,
// 0.5 picks index 4 and 0.99 picks index 8. The argument is a copy, so sorting leaves the caller's
// order alone.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

// Starts a broker, the sensors and the gateway anew for each run. Once `ok` is false the remaining
// start-up steps are skipped, but control still reaches the end, where the processes started so
// far are stopped. `result` counts only when this returns true.
bool RunOnce(const fs::path& bin, const fs::path& dir, int sensors, double seconds,
             const std::string& latency, Result* result) {
  const int brokerPort = FreePort();
  {
    std::ofstream conf(dir / "mosquitto.conf");
    conf << "listener " << brokerPort << " 127.0.0.1\nallow_anonymous true\n"
         << "persistence false\nmax_queued_messages 0\n"
         // One subscriber takes every sensor's messages: the broker's default
         // window of 20 unacknowledged ones would be its bottleneck, not ours.
         << "max_inflight_messages 0\n";
  }
  const pid_t broker =
      Spawn({"/usr/sbin/mosquitto", "-c", (dir / "mosquitto.conf").string()}, dir / "broker.log");
  std::vector<pid_t> sims;
  std::string config = "[GATEWAY]\nSTATE DIR = \"" + (dir / "state").string() + "\"\n" +
                       "[BROKER]\nHOST = \"127.0.0.1\"\nPORT = " + std::to_string(brokerPort) +
                       "\nPREFIX = \"bench\"\n";
  bool ok = WaitAccepts(brokerPort);
  for (int i = 0; ok && i < sensors; ++i) {
    const int port = FreePort();
    sims.push_back(Spawn({(bin / "torix-sim").string(), "--port", std::to_string(port),
                          "--latency", latency},
                         dir / "sim.log"));
    // Waiting until this simulator holds its port also keeps the next FreePort call from being
    // given the same one.
    ok = WaitAccepts(port);
    config += "[SENSOR s" + std::to_string(i) + "]\nADDRESS = \"127.0.0.1:" +
              std::to_string(port) + "\"\n";
  }
  pid_t gateway = -1;
  if (ok) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // gateway reads it.
    std::ofstream(dir / "gateway.ini") << config;
    // Must be subscribed before the gateway starts, since its first frames count too.
    Counter counter(brokerPort);
    ok = counter.ok;
    if (ok) {
      gateway = Spawn(
          {(bin / "torix-gateway").string(), "--config", (dir / "gateway.ini").string()},
          dir / "gateway.log");
      // Every sensor identified and measuring before the window opens.
      const auto ready = Clock::now() + std::chrono::seconds(20);
      while (counter.SensorsSeen() < static_cast<size_t>(sensors) && Clock::now() < ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ok = counter.SensorsSeen() == static_cast<size_t>(sensors);
      // Keeps the last sensors' start-up work out of the CPU figure.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const double cpu0 = CpuSeconds(gateway);
      const auto t0 = Clock::now();
      counter.Measure(true);
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      counter.Measure(false);
      const double cpu1 = CpuSeconds(gateway);
      // The time that really passed, as the sleep may overrun `seconds`; both the rate and the CPU
      // share divide by it.
      const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
      // CPU time and memory have to be read while the process is still alive, so before End.
      const long rss = RssKb(gateway);
      End(gateway);  // delivers what is queued, then says offline
      gateway = -1;
      // The subscriber catches up with the last messages.
      for (size_t last = 0; counter.Total() != last;) {
        last = counter.Total();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
      const std::vector<double> delays = counter.Delays();
      result->messagesPerS = static_cast<double>(counter.InWindow()) / elapsed;
      result->lost = counter.Lost();
      result->medianMs = Quantile(delays, 0.5);
      result->p99Ms = Quantile(delays, 0.99);
      // 0.4 s of CPU in a window of 5 s with 8 sensors gives 0.01, which main prints as 1 %.
      result->cpuPerSensor = (cpu1 - cpu0) / elapsed / sensors;
      result->rssMb = static_cast<double>(rss) / 1024.0;
      result->rssPerSensorMb = result->rssMb / sensors;
    }
  }
  End(gateway);
  for (pid_t p : sims) End(p);
  End(broker);
  return ok;
}

// `v` must not be empty, and `format` must take exactly one double. With an even number of runs
// the median is the upper of the middle two: of 4 values, index 2.
void Figure(const char* name, std::vector<double> v, const char* format) {
  std::sort(v.begin(), v.end());
  std::printf("  %-28s", name);
  std::printf(format, v.front());
  std::printf(" / ");
  std::printf(format, v[v.size() / 2]);
  std::printf(" / ");
  std::printf(format, v.back());
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5.0;
  int runs = 3;
  std::vector<int> counts = {1, 8, 32};
  std::string latency = "0.002";
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--latency") == 0 && i + 1 < argc) {
      latency = argv[++i];
    } else {
      positional.emplace_back(argv[i]);
    }
  }
  if (positional.size() > 0) seconds = std::atof(positional[0].c_str());
  if (positional.size() > 1) runs = std::max(1, std::atoi(positional[1].c_str()));
  // A list given replaces the default counts: "1,16" runs one sensor, then sixteen.
  if (positional.size() > 2) {
    counts.clear();
    std::istringstream list(positional[2]);
    for (std::string n; std::getline(list, n, ',');) counts.push_back(std::atoi(n.c_str()));
  }
  if (access("/usr/sbin/mosquitto", X_OK) != 0) {
    std::fprintf(stderr, "gateway_bench: /usr/sbin/mosquitto is not installed\n");
    return 1;
  }
  // A write to a connection the other side has closed then returns an error instead of ending the
  // benchmark.
  signal(SIGPIPE, SIG_IGN);
  mosquitto_lib_init();
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  // mkdtemp writes the final name into this buffer, so it has to be a writable array.
  char dirName[] = "/tmp/torix-gateway-bench-XXXXXX";
  const fs::path dir = mkdtemp(dirName);

  std::ifstream loadavg("/proc/loadavg");
  std::string load;
  std::getline(loadavg, load);
  std::printf("gateway_bench: %.1f s per run, %d runs, sensor latency %s s, %ld cores, "
              "load average %s\n",
              seconds, runs, latency.c_str(), sysconf(_SC_NPROCESSORS_ONLN), load.c_str());
  std::printf("figures: min / median / max over the runs\n");
  int failures = 0;
  for (int n : counts) {
    std::vector<double> rate, lost, median, p99, cpu, rss, rssTotal;
    for (int r = 0; r < runs; ++r) {
      Result result;
      if (!RunOnce(bin, dir, n, seconds, latency, &result)) {
        std::fprintf(stderr, "gateway_bench: run with %d sensors failed; see %s\n", n,
                     dir.c_str());
        // A failed run adds no figures, yet the others still count: with one failure in 3 runs,
        // min, median and max come from two values. The exit code reports the failure.
        ++failures;
        continue;
      }
      rate.push_back(result.messagesPerS);
      lost.push_back(static_cast<double>(result.lost));
      median.push_back(result.medianMs);
      p99.push_back(result.p99Ms);
      cpu.push_back(result.cpuPerSensor * 100.0);
      rss.push_back(result.rssPerSensorMb);
      rssTotal.push_back(result.rssMb);
    }
    // All the lists are filled together, so one check covers them; Figure reads the first and last
    // value of each.
    if (rate.empty()) continue;
    std::printf("%d sensor%s:\n", n, n == 1 ? "" : "s");
    Figure("messages per second", rate, "%.0f");
    Figure("frames lost", lost, "%.0f");
    Figure("delay median (ms)", median, "%.2f");
    Figure("delay p99 (ms)", p99, "%.2f");
    Figure("gateway CPU per sensor (%)", cpu, "%.2f");
    Figure("resident memory (MB)", rssTotal, "%.1f");
    Figure("resident per sensor (MB)", rss, "%.2f");
    // Shows each sensor count's figures as soon as they are known, even when the output goes to a
    // file or pipe.
    std::fflush(stdout);
  }
  // After a failure the folder stays, because the error message points there for the logs.
  if (failures == 0) fs::remove_all(dir);
  mosquitto_lib_cleanup();
  return failures == 0 ? 0 : 1;
}
