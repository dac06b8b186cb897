// TORIX-LineView: set up and watch a TORIX-CAM line-camera sensor.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/program.h"
#include "app/qt_main/demo_sensor.h"
#include "platform/qt/qt_platform.h"

namespace {

void PrintUsage() {
  std::puts(
      "usage: TORIX-LineView [--demo]\n"
      "  --demo             start with a simulated sensor inside the program (loopback\n"
      "                     TCP); the stored connection settings are not changed\n"
      "  --screenshot FILE  save a picture of the main window to FILE (PNG) once it\n"
      "                     is up, then end (with --tab N: show page N first)\n"
      "Without options the program connects as LineView.ini beside it says.");
}

}  // namespace

int main(int argc, char** argv) {
  bool demo = false;
  std::string screenshot;
  int screenshotTab = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) {
      demo = true;
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (std::strcmp(argv[i], "--tab") == 0 && i + 1 < argc) {
      screenshotTab = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage();
      return 0;
    } else {
      std::fprintf(stderr, "TORIX-LineView: unknown option '%s'\n", argv[i]);
      PrintUsage();
      return 2;
    }
  }

  // The demo sensor's thread starts before QApplication: threads started
  // after it run the sensor's floating-point maths several times slower on
  // some processors (upper vector register state left dirty).
  torix::DemoSensor demoSensor;
  torix::StartOptions options;
  if (demo) {
    std::string error;
    if (!demoSensor.Start(&error)) {
      std::fprintf(stderr, "TORIX-LineView: the simulated sensor did not start: %s\n",
                   error.c_str());
      return 1;
    }
    options = demoSensor.Options();
  }
  QApplication application(argc, argv);

  torix::QtPlatform platform;
  torix::App app(platform);
  if (!screenshot.empty()) {
    // Once the event loop runs: let the demo sensor deliver, then picture the window.
    QTimer::singleShot(1500, [&] {
      if (screenshotTab >= 0) platform.SetActiveTabPage("TABmain", screenshotTab);
      platform.ProcessSystemEvents(0.2);
      const bool saved = platform.PanelWidget(app.panels.mainPanel)
                             ->grab()
                             .save(QString::fromStdString(screenshot), "PNG");
      if (!saved) std::fprintf(stderr, "TORIX-LineView: cannot write %s\n", screenshot.c_str());
      platform.QuitUserInterface(saved ? 0 : 1);
    });
  }
  return torix::RunProgram(app, options);
}
