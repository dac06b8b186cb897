// Start-up of the program in demo mode, as main() does it: the simulated
// sensor, QApplication (offscreen), the window from the layout file, the
// settings, the TCP connection and the identification of the sensor. Prints
// the time from entering main() to the identified sensor, whether the
// identification succeeded (the evaluation page is shown), and the resident
// memory then. Run it from the build tree: the layout file is looked up
// beside the program.
//
//   startup_bench
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/app.h"
#include "app/program.h"
#include "app/qt_main/demo_sensor.h"
#include "platform/qt/qt_platform.h"

namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long kb = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> kb;
      break;
    }
  }
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  torix::DemoSensor demoSensor;
  std::string error;
  if (!demoSensor.Start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  torix::QtPlatform platform;
  torix::App app(platform);
  torix::CallbackRegistry registry;
  // As main() does: the demo's TCP start leaves the serial ports unlisted.
  const int started = torix::StartUp(app, registry, demoSensor.Options());
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const bool identified = started == 0 && platform.GetActiveTabPage("TABmain") == 0;
  std::printf("start-up to identified sensor: %.1f ms (%s), resident memory %.1f MB\n", ms,
              identified ? "identified" : "NOT identified", ResidentKb() / 1024.0);
  torix::Shutdown(app);
  return identified ? 0 : 1;
}
