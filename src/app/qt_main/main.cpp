// TORIX-LineView: set up and watch a TORIX-CAM line-camera sensor.
#include <QApplication>
#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "app/app.h"
#include "app/program.h"
#include "app/qt_main/demo_sensor.h"
#include "app/qt_main/window_automation.h"
#include "app/qt_main/window_options.h"
#include "app/startup_trace.h"
#include "command_line/log_categories.h"
#include "command_line/program_options.h"
#include "params/identity_comments.h"
#include "platform/qt/graph_book.h"
#include "platform/qt/link_log.h"
#include "platform/qt/qt_platform.h"
#include "platform/storage_places.h"
#include "params/reference_set.h"
#include "params/write_log.h"
#include "viewer/viewer_program.h"

namespace {

// With --trace-startup: the first paint of the window on the time line.
class StartupPaintTrace : public QObject {
 public:
  StartupPaintTrace() {
    if (torix::StartupTraceEnabled()) qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      torix::TraceStartup("first paint");
      qApp->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
  }
};

// With --trace-startup: every frame of the start on the time line, then on to
// the link log.
class StartupFrameTrace final : public torix::FrameLog {
 public:
  explicit StartupFrameTrace(torix::FrameLog& next) : next_(next) {}
  void Frame(torix::FrameDirection direction, const uint8_t* bytes, size_t count) override {
    std::string line = torix::LinkLog::Describe(direction, bytes, std::min<size_t>(count, 8));
    if (count > 8) line += " ... (" + std::to_string(count) + " bytes)";
    torix::TraceStartup(line);
    next_.Frame(direction, bytes, count);
  }

 private:
  torix::FrameLog& next_;
};

}  // namespace

int main(int argc, char** argv) {
  torix::MarkProgramEntry();
  if (torix::WantsRecordViewer({argv + 1, argv + argc})) return torix::RunRecordViewerProgram(argc, argv);
  torix::WindowOptions window;
  if (const auto wrong = torix::ParseWindowOptions({argv + 1, argv + argc}, &window)) {
    std::fprintf(stderr, "TORIX-LineView: %s\n", wrong->c_str());
    std::fputs(torix::WindowUsageText().c_str(), stdout);
    return 2;
  }
  if (window.help) {
    std::fputs(torix::WindowUsageText().c_str(), stdout);
    return 0;
  }
  if (window.version) {
    std::puts(torix::VersionText("TORIX-LineView").c_str());
    return 0;
  }
  if (window.linkLogFile) {
    if (const std::string problem = torix::LinkLogFileProblem(*window.linkLogFile); !problem.empty()) {
      std::fprintf(stderr, "TORIX-LineView: --log-link %s: %s\n", window.linkLogFile->c_str(),
                   problem.c_str());
      return 1;
    }
  }
  if (!window.logCategories.empty()) torix::SwitchOnLogCategories(QString::fromStdString(window.logCategories));
  if (window.traceStartup) torix::EnableStartupTrace();

  // The demo sensor's thread starts before QApplication: threads started
  // after it run the sensor's floating-point maths several times slower on
  // some processors (upper vector register state left dirty).
  torix::DemoSensor demoSensor;
  torix::StartOptions options;
  if (window.demo) {
    std::string error;
    if (!demoSensor.Start(&error)) {
      std::fprintf(stderr, "TORIX-LineView: the simulated sensor did not start: %s\n",
                   error.c_str());
      return 1;
    }
    options = demoSensor.Options();
    torix::TraceStartup("demo sensor listening");
  }
  QApplication application(argc, argv);
  torix::TraceStartup("QApplication made");
  StartupPaintTrace paintTrace;

  torix::QtPlatform platform;
  // The serial ports are looked up beside the start-up; the demo's link is
  // TCP, whose start lists them only when the transport is chosen anew.
  if (!window.demo) platform.ListSerialPortsAhead();
  torix::App app(platform);
  // Every write to the sensor goes on the record, and every sensor
  // identified is compared with its reference set, beside the settings
  // unless the command line names other places.
  const torix::StoragePlaces places = torix::ChooseStoragePlaces(platform);
  const torix::WriteLog writeLog(
      window.writeLogFile.empty() ? places.settingsDir + "/" + torix::kWriteLogFileName : window.writeLogFile,
      torix::kProductName);
  app.writeLog = &writeLog;
  app.referencesDir =
      window.referencesDir.empty() ? places.settingsDir + "/" + torix::kReferencesFolderName : window.referencesDir;
  torix::LinkLog linkLog(window.linkLogFile.value_or(""), [](const std::string& text) {
    std::fprintf(stderr, "TORIX-LineView: %s\n", text.c_str());
  });
  StartupFrameTrace frameTrace(linkLog);
  // A saved graph says which sensor it shows, and when.
  platform.Graphs().SetPictureSubject([&app] {
    return QString::fromStdString(torix::SensorSerialText(app.identity)) + QStringLiteral("  \u00b7  ") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  });
  app.link.SetFrameLog(torix::StartupTraceEnabled() ? static_cast<torix::FrameLog*>(&frameTrace) : &linkLog);
  // Record files open in the recording viewer beside the window: from the
  // recorder page, or dropped onto the window.
  options.openRecording = [&app](const std::string& path) {
    torix::OpenRecordViewer(QString::fromStdString(path), torix::SettingsFromProgram(app));
  };
  options.beforeConnect = [&platform, open = options.openRecording,
                           connect = options.beforeConnect](torix::App& started) {
    torix::AcceptRecordDrops(platform.PanelWidget(started.panels.mainPanel),
                             [open](const QString& path) { open(path.toStdString()); });
    if (connect) connect(started);
  };
  torix::WindowAutomation automation(app, platform, window);
  automation.Start();
  return torix::RunProgram(app, options);
}
