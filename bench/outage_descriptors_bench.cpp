// Open descriptors and resident memory of torix-gateway across repeated
// broker outages: N torix-sim sensors on loopback, every frame published at
// QoS 1 to a local mosquitto with a state folder, so each outage sends the
// sensors' messages to their disk queues. The broker is stopped for a few
// seconds and started again on the same port, again and again; after each
// return, once the queues had time to drain, the gateway's /proc/<pid>/fd is
// counted. The first outage opens each sensor's disk queue (a writer, later
// a reader); from then on the count must stay where it is. The reference is
// the same process after its first outage, in the same run.
//
//   outage_descriptors_bench [outages=6] [sensors=8] [down seconds=3] [settle seconds=4]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process_rig.h"

namespace {

using namespace torix::bench;
namespace fs = std::filesystem;

struct Sample {
  long descriptors = 0;
  long rssKb = 0;
};

Sample SampleOf(pid_t pid) { return {Descriptors(pid), RssKb(pid)}; }

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

int main(int argc, char** argv) {
  const int outages = argc > 1 ? std::atoi(argv[1]) : 6;
  const int sensors = argc > 2 ? std::atoi(argv[2]) : 8;
  const double down = argc > 3 ? std::atof(argv[3]) : 3.0;
  const double settle = argc > 4 ? std::atof(argv[4]) : 4.0;
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  char name[] = "/tmp/torix-fd-bench-XXXXXX";
  const fs::path dir = mkdtemp(name);
  const int brokerPort = FreePort();
  std::ofstream(dir / "mosquitto.conf") << "listener " << brokerPort << " 127.0.0.1\n"
                                        << "allow_anonymous true\npersistence false\n"
                                        << "max_inflight_messages 0\nmax_queued_messages 0\n";
  auto startBroker = [&] {
    const pid_t pid = Spawn({"/usr/sbin/mosquitto", "-c", (dir / "mosquitto.conf").string()},
                            dir / "broker.log");
    return WaitAccepts(brokerPort) ? pid : -1;
  };
  pid_t broker = startBroker();
  if (broker < 0) return 1;
  std::string config = "[GATEWAY]\nSTATE DIR = \"" + (dir / "state").string() +
                       "\"\n[BROKER]\nHOST = \"127.0.0.1\"\nPORT = " + std::to_string(brokerPort) +
                       "\nPREFIX = \"bench\"\n";
  const std::vector<pid_t> sims = StartSensorsFor(bin, dir, sensors, &config);
  if (sims.empty()) return 1;
  std::ofstream(dir / "gateway.ini") << config;
  const pid_t gateway = Spawn(
      {(bin / "torix-gateway").string(), "--config", (dir / "gateway.ini").string()},
      dir / "gateway.log");
  Sleep(settle);
  const Sample start = SampleOf(gateway);
  std::printf("%d sensors, broker away %.1f s each time, %.1f s to settle after each return\n",
              sensors, down, settle);
  std::printf("after outage | descriptors | resident memory\n");
  std::printf("%12s | %11ld | %.1f MB\n", "none", start.descriptors,
              static_cast<double>(start.rssKb) / 1024.0);
  Sample first;
  Sample last;
  long highest = 0;
  for (int i = 1; i <= outages; ++i) {
    End(broker);
    Sleep(down);
    broker = startBroker();
    if (broker < 0) return 1;
    Sleep(settle);
    last = SampleOf(gateway);
    if (i == 1) first = last;
    highest = std::max(highest, last.descriptors);
    std::printf("%12d | %11ld | %.1f MB\n", i, last.descriptors,
                static_cast<double>(last.rssKb) / 1024.0);
  }
  End(gateway);
  for (pid_t s : sims) End(s);
  End(broker);
  fs::remove_all(dir);
  std::printf("descriptors: start %ld, after the first outage %ld (+%.1f per sensor), after the "
              "last %ld, highest %ld; last / first outage %.3f\n",
              start.descriptors, first.descriptors,
              static_cast<double>(first.descriptors - start.descriptors) / sensors,
              last.descriptors, highest,
              static_cast<double>(last.descriptors) / static_cast<double>(first.descriptors));
  return 0;
}
