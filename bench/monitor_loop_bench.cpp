// What the live loops cost over the bare exchanges they make. The real
// program (QApplication, offscreen, the window from the layout file) runs
// against the simulated sensor over loopback TCP (no reply latency, and 2 ms
// as the simulator answers by default) and over the pseudo-terminal paced at
// 115200 baud with no latency. For each, side by
// side and alternating which goes first, it measures
//   - the measurement loop (Run) and the same measurement exchange bare,
//   - the video loop (Video) and its measurement + video exchanges bare,
// and prints cycles per second, the ratio loop / bare over the rounds
// (min / median / max), and the window thread's heap allocations per cycle
// once the loop is warm. On the paced line the bare rate is the wire limit
// in practice (205.7 measurement and 19.7 video cycles a second).
//
// Run it from the build tree: the layout file is looked up beside it.
//
//   monitor_loop_bench [seconds per phase = 1.5] [rounds = 3] [roll time base = 0]
//
// The roll time base (0 .. 3: one point for 1, 10, 100, 1000 cycles) is the
// one the measurement loop draws its roll graph on.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/monitor/roll_graph.h"
#include "app/program.h"
#include "monitor/transfer_loop.h"
#include "params/threshold_curve.h"
#include "platform/qt/qt_platform.h"
#include "protocol/commands.h"
#include "sim/server/sim_server.h"

// Heap allocations of the window thread, counted where the C library hands
// them out (Qt's containers call malloc directly, C++ objects through
// operator new). The sanitizers bring their own allocator: no count there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORIX_BENCH_NO_MALLOC_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TORIX_BENCH_NO_MALLOC_COUNT 1
#endif

namespace {
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
}  // namespace

#ifndef TORIX_BENCH_NO_MALLOC_COUNT
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

void* malloc(size_t size) noexcept {
  if (tCounting) ++tAllocations;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  if (tCounting) ++tAllocations;
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) noexcept {
  if (tCounting) ++tAllocations;
  return __libc_realloc(pointer, size);
}
}
#endif

namespace {

namespace fs = std::filesystem;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Phase {
  double cyclesPerS = 0.0;
  double allocationsPerCycle = 0.0;
  double repaintsPerS = 0.0;
};

// Requests the sensor answered, counted from its per-request log line.
std::atomic<long> gRequests{0};

std::unique_ptr<torix::sim::SimServer> StartSensor(const std::string& ptyPath, double latencyS) {
  torix::sim::SensorConfig config;
  config.replyLatencyS = latencyS;
  torix::sim::SimServerOptions options;
  options.ptyPath = ptyPath;
  options.pace = !ptyPath.empty();
  options.verbose = true;
  options.log = [](const std::string&) { gRequests.fetch_add(1, std::memory_order_relaxed); };
  auto server = std::make_unique<torix::sim::SimServer>(config, options);
  if (!server->Start()) {
    std::fprintf(stderr, "simulator: %s\n", server->Error().c_str());
    std::exit(1);
  }
  return server;
}

// One loop phase: the loop starts at once, the count starts after a warm-up
// (the graphs have their drawings then), and Stop comes `seconds` later.
Phase RunLoop(torix::QtPlatform& platform, torix::App& app,
              const std::function<void(torix::App&)>& loop, int requestsPerCycle, double seconds) {
  constexpr int kWarmUpMs = 300;
  long requestsAtStart = 0;
  long requestsAtEnd = 0;
  double start = 0.0;
  double end = 0.0;
  long allocations = 0;
  long repaintsAtStart = 0;
  long repaintsAtEnd = 0;
  // Owned here, so a loop that ends early leaves no timer behind.
  QTimer begin, finish;
  begin.setSingleShot(true);
  finish.setSingleShot(true);
  QObject::connect(&begin, &QTimer::timeout, [&] {
    requestsAtStart = gRequests.load();
    repaintsAtStart = platform.WindowRepaints();
    start = Now();
    tAllocations = 0;
    tCounting = true;
  });
  QObject::connect(&finish, &QTimer::timeout, [&] {
    tCounting = false;
    allocations = tAllocations;
    requestsAtEnd = gRequests.load();
    repaintsAtEnd = platform.WindowRepaints();
    end = Now();
    torix::StopTransfer(app.transfer);
  });
  begin.start(kWarmUpMs);
  finish.start(kWarmUpMs + static_cast<int>(seconds * 1000));
  loop(app);
  tCounting = false;
  const double cycles = static_cast<double>(requestsAtEnd - requestsAtStart) / requestsPerCycle;
  if (cycles <= 0.0 || end <= start) return {};
  return {cycles / (end - start), static_cast<double>(allocations) / cycles,
          static_cast<double>(repaintsAtEnd - repaintsAtStart) / (end - start)};
}

// The same exchanges back to back, with nothing drawn.
Phase RunBare(torix::App& app, const std::vector<std::pair<uint8_t, uint16_t>>& requests,
              double seconds) {
  for (int i = 0; i < 20; ++i) {
    for (const auto& [command, parameter] : requests) (void)app.link.Request(command, parameter);
  }
  long cycles = 0;
  tAllocations = 0;
  tCounting = true;
  const double start = Now();
  double wall = 0.0;
  do {
    for (const auto& [command, parameter] : requests) {
      if (!app.link.Request(command, parameter)) {
        tCounting = false;
        std::fprintf(stderr, "bare exchange failed: %s\n", app.session.statusText.c_str());
        std::exit(1);
      }
    }
    ++cycles;
    wall = Now() - start;
  } while (wall < seconds);
  tCounting = false;
  return {static_cast<double>(cycles) / wall, static_cast<double>(tAllocations) / cycles};
}

// Starts the program's window on a link set up by `pointLink`, and waits
// until the sensor is identified.
bool StartProgram(torix::App& app, torix::CallbackRegistry& registry, const std::string& dir,
                  const std::function<void(torix::App&)>& pointLink) {
  torix::StartOptions options;
  options.beforeConnect = [&](torix::App& a) {
    a.settings.path = (fs::path(dir) / "LineView-bench.ini").string();
    pointLink(a);
  };
  if (torix::StartUp(app, registry, options) != 0) return false;
  const double deadline = Now() + 10.0;
  while (app.identity.firmwareInfoText.empty() && Now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return !app.identity.firmwareInfoText.empty() && app.identity.sensorUnusable == 0;
}

struct Ratios {
  std::vector<double> loop, bare, ratio, loopAllocations, bareAllocations, repaints;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

void Report(const char* name, const Ratios& r, double limit) {
  std::vector<double> ratio = r.ratio;
  std::sort(ratio.begin(), ratio.end());
  std::printf("%-30s %9.1f %9.1f  %.3f / %.3f / %.3f", name, Median(r.loop), Median(r.bare),
              ratio.front(), Median(ratio), ratio.back());
  if (limit > 0.0) std::printf("   loop / wire limit %.3f", Median(r.loop) / limit);
  std::printf("   repaints/s %.0f", Median(r.repaints));
#ifndef TORIX_BENCH_NO_MALLOC_COUNT
  std::printf("   allocations per cycle: loop %.1f, bare %.1f", Median(r.loopAllocations),
              Median(r.bareAllocations));
#endif
  std::printf("\n");
}

void Bench(torix::QtPlatform& platform, torix::App& app, const char* transport, double seconds, int rounds, bool paced) {
  using torix::cmd::kMeasurement;
  using torix::cmd::kVideo;
  struct Case {
    const char* name;
    std::function<void(torix::App&)> loop;
    std::vector<std::pair<uint8_t, uint16_t>> requests;
    double wireLimit;  // cycles/s at 115200 baud, 10 bits a byte
  };
  const Case cases[] = {
      {"measurement loop", torix::RunMeasurementTransfer, {{kMeasurement, 0}}, 11520.0 / 56.0},
      {"video loop", torix::RunVideoTransfer,
       {{kMeasurement, 0}, {kVideo, torix::kVideoProfile}}, 11520.0 / 584.0},
  };
  for (const Case& c : cases) {
    Ratios r;
    const int perCycle = static_cast<int>(c.requests.size());
    for (int round = 0; round < rounds; ++round) {
      Phase loop, bare;
      if (round % 2 == 0) {
        loop = RunLoop(platform, app, c.loop, perCycle, seconds);
        bare = RunBare(app, c.requests, seconds);
      } else {
        bare = RunBare(app, c.requests, seconds);
        loop = RunLoop(platform, app, c.loop, perCycle, seconds);
      }
      r.loop.push_back(loop.cyclesPerS);
      r.bare.push_back(bare.cyclesPerS);
      r.ratio.push_back(bare.cyclesPerS > 0 ? loop.cyclesPerS / bare.cyclesPerS : 0.0);
      r.repaints.push_back(loop.repaintsPerS);
      r.loopAllocations.push_back(loop.allocationsPerCycle);
      r.bareAllocations.push_back(bare.allocationsPerCycle);
    }
    const std::string name = std::string(transport) + " " + c.name;
    Report(name.c_str(), r, paced ? c.wireLimit : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 1.5;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int rollTimeBase = argc > 3 ? std::atoi(argv[3]) : 0;
  const fs::path dir = fs::temp_directory_path() / ("torix-loop-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string ptyPath = (dir / "sensor-pty").string();
  // No reply latency shows what the loop itself costs; 2 ms is a sensor's
  // own answer time, as the simulator gives it by default.
  auto tcpSensor = StartSensor("", 0.0);
  auto slowSensor = StartSensor("", 0.002);
  auto ptySensor = StartSensor(ptyPath, 0.0);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  std::printf("%-30s %9s %9s  %s\n", "", "loop/s", "bare/s", "loop / bare min / median / max");

  auto tcpTo = [](uint16_t port) {
    return [port](torix::App& app) {
      app.session.transportKind = torix::kTcp;
      app.session.serverAddress = "127.0.0.1";
      app.session.tcpPortText = std::to_string(port);
      app.ui.SetCtrlInt("DROPComType", torix::kTcp);
      app.ui.SetCtrlText("STRINGipAddress", app.session.serverAddress);
      app.ui.SetCtrlText("StringPortNumber", app.session.tcpPortText);
    };
  };
  const std::pair<const char*, std::function<void(torix::App&)>> transports[] = {
      {"TCP", tcpTo(tcpSensor->Port())},
      {"TCP 2 ms", tcpTo(slowSensor->Port())},
      {"RS-232 115200",
       [ptyPath](torix::App& app) {
         app.session.transportKind = torix::kRs232;
         app.session.comPort = 1;
         app.session.baudIndex = 4;  // 115200
         app.ui.SetComPortDevice(1, ptyPath);
         app.ui.SetCtrlInt("DROPComType", torix::kRs232);
       }},
  };
  int failures = 0;
  for (const auto& [name, pointLink] : transports) {
    torix::QtPlatform platform;
    torix::App app(platform);
    torix::CallbackRegistry registry;
    if (!StartProgram(app, registry, dir.string(), pointLink)) {
      std::fprintf(stderr, "%s: the sensor was not identified: %s\n", name,
                   app.session.statusText.c_str());
      ++failures;
    } else {
      torix::SetRollTimeBase(app, rollTimeBase);
      Bench(platform, app, name, seconds, rounds, app.session.transportKind == torix::kRs232);
    }
    torix::Shutdown(app);
  }
  tcpSensor.reset();
  slowSensor.reset();
  ptySensor.reset();
  fs::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
