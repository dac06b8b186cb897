// CPU per published message of torix-gateway against a bare libmosquitto
// publisher in the same run: N torix-sim sensors on loopback, every frame
// published at QoS 1 to a local mosquitto; then a bare publisher process with
// N connections, one thread each serving its own socket the way the gateway
// does (mosquitto_loop, no extra thread), sending the gateway's own JSON at
// the rate the gateway reached. Per N: messages per second, CPU per message
// (user + system, all threads), context switches per message, and the ratio;
// then the gateway's CPU split into its sensors' threads (the exchange with
// each sensor) and the rest (taking the records over, JSON, publishing and
// acknowledgements), and that rest against the bare publisher.
//
//   publish_cpu_bench [seconds=5] [sensors=1,8,32]
#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/bench_subscriber.h"
#include "support/process_rig.h"

namespace {

using namespace torix::bench;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// User and system time in a /proc stat file, in seconds.
double CpuOf(const fs::path& stat) {
  std::ifstream in(stat);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU seconds and context switches of a process, all its threads; `sensors`
// the part of the sensors' threads (the exchange with each sensor, which the
// bare publisher does not make), read thread by thread.
struct Usage {
  double cpu = 0;
  double sensors = 0;
  long switches = 0;
};

Usage UsageOf(pid_t pid) {
  Usage u;
  u.cpu = CpuOf("/proc/" + std::to_string(pid) + "/stat");
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(tasks, ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("sensor ", 0) == 0) u.sensors += CpuOf(task.path() / "stat");
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.find("ctxt_switches:") != std::string::npos) {
        u.switches += std::atol(line.c_str() + line.find(':') + 1);
      }
    }
  }
  return u;
}

// Counts measurement messages and keeps one payload as the sample.
struct Counter {
  Counter(int port, const char* filter)
      : subscriber(port, filter, [this](std::string_view p) {
          ++count;
          std::lock_guard lock(mutex);
          if (sample.empty()) sample.assign(p);
        }) {}
  std::atomic<size_t> count{0};
  std::mutex mutex;
  std::string sample;
  // Last, so that what its callback fills is there before the first message.
  BenchSubscriber subscriber;
};

// The reference, in a child process: `connections` publishers, each on its
// own thread with its own socket, `perSecond` messages a second each.
[[noreturn]] void BarePublishers(int port, int connections, double perSecond, double seconds,
                                 const std::string& payload) {
  mosquitto_lib_init();
  std::vector<std::thread> threads;
  for (int i = 0; i < connections; ++i) {
    threads.emplace_back([=] {
      mosquitto* mosq = mosquitto_new(nullptr, true, nullptr);
      mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);  // as the gateway does
      if (mosquitto_connect(mosq, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS) return;
      const std::string topic = "bare/s" + std::to_string(i) + "/measurement";
      const auto every = std::chrono::duration<double>(1.0 / perSecond);
      const auto start = Clock::now();
      auto next = start;
      while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        if (Clock::now() >= next) {
          mosquitto_publish(mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                            payload.data(), 1, false);
          next += std::chrono::duration_cast<Clock::duration>(every);
        }
        // Rounded up: a wait cut to 0 ms would spin until the next message is due.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
        mosquitto_loop(mosq, static_cast<int>(std::max<long>(0, wait.count())), 1);
      }
      mosquitto_disconnect(mosq);
      mosquitto_destroy(mosq);
    });
  }
  for (auto& t : threads) t.join();
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  std::vector<int> counts{1, 8, 32};
  if (argc > 2) {
    counts.clear();
    std::istringstream list(argv[2]);
    for (std::string n; std::getline(list, n, ',');) counts.push_back(std::atoi(n.c_str()));
  }
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  mosquitto_lib_init();
  std::printf("sensors | messages/s | gateway us/msg | bare us/msg | ratio | switches/msg gateway / bare"
              " | sensor threads us/msg | rest us/msg | rest / bare\n");
  for (int sensors : counts) {
    char name[] = "/tmp/torix-cpu-bench-XXXXXX";
    const fs::path dir = mkdtemp(name);
    const int brokerPort = FreePort();
    std::ofstream(dir / "mosquitto.conf") << "listener " << brokerPort << " 127.0.0.1\n"
                                          << "allow_anonymous true\npersistence false\n"
                                          << "max_inflight_messages 0\nmax_queued_messages 0\n";
    const pid_t broker = Spawn({"/usr/sbin/mosquitto", "-c", (dir / "mosquitto.conf").string()},
                               dir / "broker.log");
    if (!WaitAccepts(brokerPort)) return 1;
    std::string config = "[GATEWAY]\nSTATE DIR = \"" + (dir / "state").string() +
                         "\"\n[BROKER]\nHOST = \"127.0.0.1\"\nPORT = " +
                         std::to_string(brokerPort) + "\nPREFIX = \"bench\"\n";
    const std::vector<pid_t> sims = StartSensorsFor(bin, dir, sensors, &config);
    if (sims.empty()) return 1;
    std::ofstream(dir / "gateway.ini") << config;
    double gatewayUs = 0, bareUs = 0, rate = 0, gatewaySwitches = 0, bareSwitches = 0;
    double sensorUs = 0;
    {
      Counter counter(brokerPort, "bench/+/measurement");
      const pid_t gateway = Spawn(
          {(bin / "torix-gateway").string(), "--config", (dir / "gateway.ini").string()},
          dir / "gateway.log");
      std::this_thread::sleep_for(std::chrono::seconds(1));  // connected and identified
      const Usage before = UsageOf(gateway);
      const size_t from = counter.count;
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      const Usage after = UsageOf(gateway);
      const size_t messages = counter.count - from;
      End(gateway);
      rate = static_cast<double>(messages) / seconds;
      gatewayUs = (after.cpu - before.cpu) * 1e6 / static_cast<double>(messages);
      sensorUs = (after.sensors - before.sensors) * 1e6 / static_cast<double>(messages);
      gatewaySwitches =
          static_cast<double>(after.switches - before.switches) / static_cast<double>(messages);
      std::lock_guard lock(counter.mutex);
      const std::string payload = counter.sample;
      Counter bare(brokerPort, "bare/+/measurement");
      const size_t bareFrom = bare.count;
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) BarePublishers(brokerPort, sensors, rate / sensors, seconds, payload);
      int status = 0;
      rusage usage{};
      wait4(child, &status, 0, &usage);
      const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const size_t bareMessages = bare.count - bareFrom;
      bareUs = cpu * 1e6 / static_cast<double>(bareMessages);
      bareSwitches = static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw) /
                     static_cast<double>(bareMessages);
    }
    for (pid_t s : sims) End(s);
    End(broker);
    fs::remove_all(dir);
    std::printf("%7d | %10.0f | %14.1f | %11.1f | %5.2f | %.2f / %.2f | %21.1f | %11.1f | %.2f\n",
                sensors, rate, gatewayUs, bareUs, gatewayUs / bareUs, gatewaySwitches, bareSwitches,
                sensorUs, gatewayUs - sensorUs, (gatewayUs - sensorUs) / bareUs);
  }
  return 0;
}
