// TORIX-LineView: set up and watch a TORIX-CAM line-camera sensor.
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/app.h"
#include "app/program.h"
#include "app/qt_main/demo_sensor.h"
#include "app/startup_trace.h"
#include "params/identity_comments.h"
#include "platform/qt/graph_book.h"
#include "platform/qt/link_log.h"
#include "platform/file_access.h"
#include "platform/qt/qt_platform.h"
#include "platform/storage_places.h"
#include "params/reference_set.h"
#include "params/write_log.h"
#include "viewer/viewer_program.h"

namespace {

void PrintUsage() {
  std::puts(
      "usage: TORIX-LineView [--demo]\n"
      "  --demo             start with a simulated sensor inside the program (loopback\n"
      "                     TCP); the stored connection settings are not changed\n"
      "  --screenshot FILE  save a picture of the main window to FILE (PNG) once it\n"
      "                     is up, then end (with --tab N: show page N first)\n"
      "  --press BUTTON     click a button of the window once it is up (BTNRun,\n"
      "                     BTNVideo: the picture then shows the running loop)\n"
      "  --explore GRAPH    before the picture, zoom into GRAPH (GRAPHVideo,\n"
      "                     GRAPHRaw) with the mouse wheel and point at it\n"
      "  --wheel N          with --explore: turn the wheel N notches (default 2;\n"
      "                     below 0 out, which steps the roll graph's time base)\n"
      "  --wait S           with --press: let the loop run S seconds before the\n"
      "                     picture (default 1.5)\n"
      "  --right-click CTRL before the picture, right-click control CTRL (its help)\n"
      "  --save-graph FILE  with --explore: then move the pointer off the graph and\n"
      "                     save it as Ctrl+S does (FILE and its .csv beside it)\n"
      "  --view FILE        show a record file in the recording viewer, without a\n"
      "                     sensor (--view FILE --help: its options)\n"
      "  --log-link FILE    append every frame sent to and received from the sensor\n"
      "                     to FILE, one line each: time, direction, bytes in hex\n"
      "  --write-log FILE   the write log, one JSON line for every write to the sensor\n"
      "                     (default: writes.jsonl beside LineView.ini)\n"
      "  --references DIR   the reference sets (<serial>.ini) each identified sensor\n"
      "                     is compared with (default: references/ beside LineView.ini)\n"
      "  --trace-startup    write a time line of the start on stderr: each step in\n"
      "                     milliseconds since the program started\n"
      "Without options the program connects as LineView.ini beside it says.");
}

// `notches` wheel steps (in above 0, out below) at the middle of the graph,
// then the pointer to the right of it: the picture shows a zoomed graph with
// its read-out.
void ExploreGraph(QWidget* graph, int notches) {
  if (graph == nullptr) {
    std::fprintf(stderr, "TORIX-LineView: no graph to explore\n");
    return;
  }
  const QPointF middle(graph->width() / 2.0, graph->height() / 2.0);
  for (int i = 0; i < std::abs(notches); ++i) {
    QWheelEvent wheel(middle, graph->mapToGlobal(middle), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(graph, &wheel);
  }
  const QPointF pointer(graph->width() * 0.6, graph->height() * 0.4);
  QMouseEvent move(QEvent::MouseMove, pointer, graph->mapToGlobal(pointer), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(graph, &move);
}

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
  bool demo = false;
  std::string screenshot;
  int screenshotTab = -1;
  std::string press;
  std::string explore;
  int wheelNotches = 2;
  int loopWaitMs = 1500;
  std::string saveGraph;
  std::string rightClick;
  std::string linkLogFile;
  std::string writeLogFile;
  std::string referencesDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) {
      demo = true;
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (std::strcmp(argv[i], "--press") == 0 && i + 1 < argc) {
      press = argv[++i];
    } else if (std::strcmp(argv[i], "--explore") == 0 && i + 1 < argc) {
      explore = argv[++i];
    } else if (std::strcmp(argv[i], "--wheel") == 0 && i + 1 < argc) {
      wheelNotches = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--right-click") == 0 && i + 1 < argc) {
      rightClick = argv[++i];
    } else if (std::strcmp(argv[i], "--save-graph") == 0 && i + 1 < argc) {
      saveGraph = argv[++i];
    } else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
      loopWaitMs = static_cast<int>(std::atof(argv[++i]) * 1000.0);
    } else if (std::strcmp(argv[i], "--log-link") == 0 && i + 1 < argc) {
      linkLogFile = argv[++i];
      if (const std::string problem = torix::LinkLogFileProblem(linkLogFile); !problem.empty()) {
        std::fprintf(stderr, "TORIX-LineView: --log-link %s: %s\n", linkLogFile.c_str(),
                     problem.c_str());
        return 1;
      }
    } else if (std::strcmp(argv[i], "--write-log") == 0 && i + 1 < argc) {
      writeLogFile = argv[++i];
    } else if (std::strcmp(argv[i], "--references") == 0 && i + 1 < argc) {
      referencesDir = argv[++i];
    } else if (std::strcmp(argv[i], "--trace-startup") == 0) {
      torix::EnableStartupTrace();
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
    torix::TraceStartup("demo sensor listening");
  }
  QApplication application(argc, argv);
  torix::TraceStartup("QApplication made");
  StartupPaintTrace paintTrace;

  torix::QtPlatform platform;
  // The serial ports are looked up beside the start-up; the demo's link is
  // TCP, whose start lists them only when the transport is chosen anew.
  if (!demo) platform.ListSerialPortsAhead();
  torix::App app(platform);
  // Every write to the sensor goes on the record, and every sensor
  // identified is compared with its reference set, beside the settings
  // unless the command line names other places.
  const torix::StoragePlaces places = torix::ChooseStoragePlaces(platform);
  const torix::WriteLog writeLog(
      writeLogFile.empty() ? places.settingsDir + "/" + torix::kWriteLogFileName : writeLogFile,
      torix::kProductName);
  app.writeLog = &writeLog;
  app.referencesDir =
      referencesDir.empty() ? places.settingsDir + "/" + torix::kReferencesFolderName : referencesDir;
  torix::LinkLog linkLog(linkLogFile, [](const std::string& text) {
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
  std::function<void()> pressButton = [&] {
    // Timers also fire inside the start-up's waits: press once the window is
    // shown (the start-up is through) and the link is free.
    if (!app.startUpDone || app.link.Busy() ||
        app.transfer.state == torix::TransferState::Running) {
      QTimer::singleShot(100, pressButton);
      return;
    }
    // Looked up by name, so a page not built yet is built for it.
    auto* button = qobject_cast<QAbstractButton*>(platform.CtrlWidget(press));
    if (button == nullptr) {
      std::fprintf(stderr, "TORIX-LineView: no button %s\n", press.c_str());
      return;
    }
    // A real press and release, so the button sees both of its events.
    const QPointF at(4.0, 4.0);
    QMouseEvent down(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &down);
    QApplication::sendEvent(button, &up);
  };
  if (!press.empty()) QTimer::singleShot(1000, pressButton);
  std::function<void()> takePicture = [&] {
    if (screenshotTab >= 0) platform.SetActiveTabPage("TABmain", screenshotTab);
    if (!explore.empty()) ExploreGraph(platform.CtrlWidget(explore), wheelNotches);
    if (auto* graph = qobject_cast<QCustomPlot*>(platform.CtrlWidget(explore)); graph && !saveGraph.empty()) {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(graph, &leave);
      if (!platform.Graphs().Save(graph, QString::fromStdString(saveGraph))) {
        std::fprintf(stderr, "TORIX-LineView: cannot save the graph as %s\n", saveGraph.c_str());
      }
    }
    if (QWidget* control = platform.CtrlWidget(rightClick); control != nullptr) {
      const QPointF at(control->width() / 2.0, control->height() / 2.0);
      QMouseEvent down(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::RightButton,
                       Qt::RightButton, Qt::NoModifier);
      QMouseEvent up(QEvent::MouseButtonRelease, at, control->mapToGlobal(at), Qt::RightButton,
                     Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(control, &down);
      QApplication::sendEvent(control, &up);
    }
    platform.ProcessSystemEvents(0.2);
    // Written like every other file of the program: whole, and never into a
    // folder, FIFO or device of that name.
    QByteArray picture;
    QBuffer buffer(&picture);
    torix::FileResult written = torix::FromErrno(EIO);
    if (buffer.open(QIODevice::WriteOnly) &&
        platform.PanelWidget(app.panels.mainPanel)->grab().save(&buffer, "PNG")) {
      written = torix::ReplaceFile(
          screenshot, std::string_view(picture.constData(), static_cast<size_t>(picture.size())));
    }
    const bool saved = written.ok();
    if (!saved) {
      std::fprintf(stderr, "TORIX-LineView: cannot write %s: %s\n", screenshot.c_str(),
                   written.text().c_str());
    }
    torix::StopTransfer(app.transfer);  // a pressed loop ends, then the window
    // Whatever the link is doing, every wait ends now: the picture is taken.
    app.session.abortRequested = 1;
    platform.QuitUserInterface(saved ? 0 : 1);
  };
  // The start-up's link and identification get this long to finish; a
  // sensor that never answers is pictured as the window shows it then.
  constexpr double kLinkPatienceS = 8.0;
  const double started = platform.Timer();
  std::function<void()> whenReady = [&] {
    // A pressed loop first runs for a while.
    const bool looping = app.transfer.state == torix::TransferState::Running;
    const bool settled = press.empty() ? !app.link.Busy() : looping;
    const bool patienceOver = platform.Timer() - started > kLinkPatienceS;
    if (!platform.IsPanelVisible(app.panels.mainPanel) ||
        (!(app.startUpDone && settled) && !patienceOver)) {
      QTimer::singleShot(100, whenReady);
      return;
    }
    QTimer::singleShot(press.empty() || !settled ? 0 : std::max(0, loopWaitMs), takePicture);
  };
  // Once the event loop runs: let the demo sensor deliver, then picture the window.
  if (!screenshot.empty()) QTimer::singleShot(1500, whenReady);
  return torix::RunProgram(app, options);
}
