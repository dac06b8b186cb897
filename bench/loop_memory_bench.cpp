// Memory of the window over a long live loop. The real program (QApplication,
// offscreen by default, the window from the layout file) runs the measurement
// or the video loop against the simulated sensor for a given time and prints,
// at intervals, the cycles so far, the resident memory, the allocator's bytes
// in use (mallinfo2) and the open descriptors; then the same once the loop
// has stopped. A loop that keeps nothing per cycle stays flat after its first
// minute.
//
//   loop_memory_bench [run|video] [seconds = 120] [interval s = 10]
//                     [reply latency s = 0, or --port N for a running torix-sim]
//
// The sensor runs in this process unless --port names a torix-sim on
// 127.0.0.1. Run it from the build tree: the layout file is looked up beside
// it. For a long run on a shared machine, pace it with the sensor's own reply
// latency (0.002 is the simulator's default) and run it under nice.
#include <malloc.h>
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
#include <memory>
#include <string>

#include "app/app.h"
#include "app/program.h"
#include "monitor/transfer_loop.h"
#include "platform/qt/qt_platform.h"
#include "sim/server/sim_server.h"

namespace {

namespace fs = std::filesystem;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long ResidentKb() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long InUseKb() { return static_cast<long>(mallinfo2().uordblks / 1024); }

long OpenDescriptors() {
  long n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

void PrintRow(const char* when, double seconds, long cycles) {
  std::printf("%-8s %8.0f s %10ld cycles %8ld kB resident %8ld kB in use %4ld fds\n", when, seconds,
              cycles, ResidentKb(), InUseKb(), OpenDescriptors());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "run";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 120.0;
  const double interval = argc > 3 ? std::max(1.0, std::atof(argv[3])) : 10.0;
  int port = 0;
  double latency = 0.0;
  if (argc > 5 && std::string(argv[4]) == "--port") {
    port = std::atoi(argv[5]);
  } else if (argc > 4) {
    latency = std::atof(argv[4]);
  }
  if ((which != "run" && which != "video") || seconds <= 0) {
    std::fprintf(stderr,
                 "usage: loop_memory_bench [run|video] [seconds] [interval] [latency | --port N]\n");
    return 2;
  }

  std::unique_ptr<torix::sim::SimServer> sensor;
  std::atomic<long> answered{0};
  if (port == 0) {
    torix::sim::SensorConfig config;
    config.replyLatencyS = latency;
    torix::sim::SimServerOptions options;
    options.verbose = true;
    options.log = [&answered](const std::string&) { answered.fetch_add(1, std::memory_order_relaxed); };
    sensor = std::make_unique<torix::sim::SimServer>(config, options);
    if (!sensor->Start()) {
      std::fprintf(stderr, "simulator: %s\n", sensor->Error().c_str());
      return 1;
    }
    port = sensor->Port();
  }

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const fs::path dir = fs::temp_directory_path() / ("torix-memory-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  int status = 0;
  {
    torix::QtPlatform platform;
    torix::App app(platform);
    torix::CallbackRegistry registry;
    torix::StartOptions options;
    options.beforeConnect = [&](torix::App& a) {
      a.settings.path = (dir / "LineView-bench.ini").string();
      a.sensor.session.transportKind = torix::kTcp;
      a.sensor.session.serverAddress = "127.0.0.1";
      a.sensor.session.tcpPortText = std::to_string(port);
      a.ui.SetCtrlInt("DROPComType", torix::kTcp);
      a.ui.SetCtrlText("STRINGipAddress", a.sensor.session.serverAddress);
      a.ui.SetCtrlText("StringPortNumber", a.sensor.session.tcpPortText);
    };
    if (torix::StartUp(app, registry, options) != 0) return 1;
    const double identifyBy = Now() + 10.0;
    while (app.sensor.identity.firmwareInfoText.empty() && Now() < identifyBy) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (app.sensor.identity.firmwareInfoText.empty() || app.sensor.identity.sensorUnusable) {
      std::fprintf(stderr, "the sensor was not identified: %s\n", app.sensor.session.statusText.c_str());
      return 1;
    }

    // Cycles come from the sensor's count when it runs here; against a
    // torix-sim elsewhere, the measurement loop's statistics count them (the
    // video loop's are not counted then).
    const int perCycle = which == "video" ? 2 : 1;
    const long answeredBefore = answered.load();
    const double start = Now();
    auto cycles = [&]() -> long {
      if (sensor) return (answered.load() - answeredBefore) / perCycle;
      return which == "run" ? static_cast<long>(app.sensor.statistics.values.count) : -1;
    };
    std::printf("%s loop, %.0f s, sensor on port %d\n", which.c_str(), seconds, port);
    PrintRow("start", 0.0, 0);
    QTimer sample, finish;
    QObject::connect(&sample, &QTimer::timeout, [&] { PrintRow("running", Now() - start, cycles()); });
    finish.setSingleShot(true);
    QObject::connect(&finish, &QTimer::timeout, [&] { torix::StopTransfer(app.sensor.transfer); });
    sample.start(static_cast<int>(interval * 1000));
    finish.start(static_cast<int>(seconds * 1000));
    if (which == "video") {
      torix::RunVideoTransfer(app.sensor);
    } else {
      torix::RunMeasurementTransfer(app.sensor);
    }
    sample.stop();
    const double ran = Now() - start;
    const long done = cycles();
    if (ran < seconds - 1.0) {
      std::fprintf(stderr, "the loop ended early: %s\n", app.sensor.session.statusText.c_str());
      status = 1;
    }
    // What stays once the loop is over and the window has drawn its last.
    const double settle = Now() + 2.0;
    while (Now() < settle) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    PrintRow("stopped", ran, done);
    torix::Shutdown(app);
  }
  sensor.reset();
  fs::remove_all(dir);
  return status;
}
