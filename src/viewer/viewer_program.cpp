/*
 * Runs the recording viewer from a command line and opens viewer windows for the main window. The
 * arguments are parsed into a local ViewerOptions that is handed out only when nothing is wrong.
 * The run then answers help and version before a QApplication exists, writes a report from a
 * window that stays hidden, or shows the window and enters the event loop, where a timer takes the
 * screenshot if one is wanted. For the main window, an event filter on the application object
 * catches dropped files and hands them to a callback after the drop has ended.
 */
#include "viewer/viewer_program.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "command_line/log_categories.h"
#include "command_line/program_options.h"
#include "monitor/measurement_evaluation.h"
#include "viewer/record_report.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

// Takes the whole text or refuses it: strtod stops at the first character it cannot use, so "12px"
// leaves end at the 'p'. Empty text is refused up front, because strtod would leave end at the
// terminator and the result would pass as 0.
bool ParseNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  // strtod reads "inf" and "nan" without an error; isfinite keeps them out.
  return errno == 0 && *end == '\0' && std::isfinite(*value);
}

// Local files among the dropped things.
QStringList DroppedFiles(const QMimeData* mime) {
  QStringList files;
  if (mime == nullptr || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls()) {
    // A dragged web link is a URL too, but has no local path. A drop with nothing but such links
    // gives an empty list, and the filter then leaves it alone.
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

// Watches every widget of one window: a drop lands on whatever lies under
// the pointer, and the window's edit fields would take a file's name as text.
class RecordDropFilter : public QObject {
 public:
  // The window is the parent, so the filter is deleted together with it.
  RecordDropFilter(QWidget* window, std::function<void(const QString&)> open)
      : QObject(window), window_(window), open_(std::move(open)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // Installed on the application, the filter sees the events of all its widgets; returning false
    // lets an event go its usual way, true ends it here.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // window() gives the top-level widget, so window_ has to be one itself. Dialogs and viewer
    // windows have their own and are passed by.
    if (widget == nullptr || !window_ || widget->window() != window_) return false;
    // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so the cast holds for all
    // three types.
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList files = DroppedFiles(drop->mimeData());
    if (files.isEmpty()) return false;
    // The enter and move events need accepting as well, or Qt delivers no drop.
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
      // Opened once the drop has ended: the source waits for its answer.
      QTimer::singleShot(0, this, [open = open_, files] {
        // The callback and the paths are copies, since the mime data does not outlive the drop.
        // With the filter as context, the timer does nothing once the filter is gone.
        for (const QString& file : files) open(file);
      });
    }
    return true;
  }

 private:
  QPointer<QWidget> window_;
  std::function<void(const QString&)> open_;
};

// What one option does with its value (empty when it is missing), or why
// the value is wrong.
std::optional<std::string> TakeViewerValue(const QString& name, const std::string& v, ViewerOptions& o) {
  const std::string arg = "--" + ArgumentBytes(name);
  double value = 0.0;
  const bool number = ParseNumber(v, &value);
  if (name == "view") {
    if (v.empty()) return "--view needs a FILE";
    o.file = v;
  } else if (name == "screenshot") {
    if (v.empty()) return "--screenshot needs a FILE";
    o.screenshot = v;
  } else if (name == "report") {
    if (v.empty()) return "--report needs a FILE";
    o.report = v;
  } else if (name == "setpoint" || name == "upper" || name == "lower") {
    // The lower tolerance is given without a sign: "--lower 5", not -5.
    if (!number || value < 0.0) return arg + " needs pixels, 0 or more";
    if (name == "setpoint") o.settings.setpointPx = value;
    if (name == "upper") o.settings.upperTolerancePx = value;
    if (name == "lower") o.settings.lowerTolerancePx = value;
  } else if (name == "reference" || name == "tolerance") {
    if (!number || value <= 0.0) return arg + " needs millimetres above 0";
    (name == "reference" ? o.settings.referenceMm : o.settings.toleranceMm) = value;
  } else if (name == "zoom") {
    // "10:25.5" becomes 10 and 25.5. "10:" fails on its empty right half, "1:2:3" on the rest
    // "2:3", and "5:5" because the range would be empty.
    const size_t colon = v.find(':');
    double from = 0.0;
    double to = 0.0;
    if (colon == std::string::npos || !ParseNumber(v.substr(0, colon), &from) ||
        !ParseNumber(v.substr(colon + 1), &to) || !(to > from)) {
      return "--zoom needs FROM:TO in seconds, FROM below TO";
    }
    o.zoom = std::make_pair(from, to);
  } else if (name == QLatin1String("log-categories")) {
    // The rules are built only to check the list; the text itself is kept and applied when the
    // program runs.
    QString rules;
    if (auto problem = LogCategoryRules(QString::fromStdString(v), &rules)) return problem;
    o.logCategories = v;
  }
  return std::nullopt;
}

}  // namespace

bool WantsRecordViewer(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--view") return true;
  }
  return false;
}

std::optional<std::string> ParseViewerOptions(const std::vector<std::string>& args,
                                              ViewerOptions* options) {
  // Filled here and copied out at the end, so a wrong command line leaves *options as it was.
  ViewerOptions o;
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "usage");
  const QCommandLineOption mm("mm", "millimetres");
  const ProgramOptions common;
  parser.addOptions({help, mm});
  common.AddTo(parser);
  for (const char* name : {"view", "screenshot", "report", "setpoint", "upper", "lower", "reference",
                           "tolerance", "zoom"}) {
    parser.addOption({name, name, "VALUE"});
  }
  const QStringList arguments = ArgumentList("TORIX-LineView", args);
  const bool parsed = parser.parse(arguments);
  // The reasons that name an argument come first; the parser's own error text is the fallback for
  // what neither check caught.
  if (auto unexpected = FirstUnexpectedArgument(parser, arguments)) {
    return "unknown option '" + *unexpected + "'";
  }
  const auto wrong = TakeValuesInOrder(parser, [&o](const QString& name, const std::optional<std::string>& value) {
    return TakeViewerValue(name, value.value_or(""), o);
  });
  if (wrong) return wrong;
  if (!parsed) return ArgumentBytes(parser.errorText());
  o.help = parser.isSet(help);
  o.version = parser.isSet(common.version);
  if (parser.isSet(mm)) o.settings.mm = true;
  if (!o.help && !o.version && o.file.empty()) return "--view needs a FILE";
  *options = o;
  return std::nullopt;
}

// Printed to stdout for help and to stderr after an error. A new option needs its line here, its
// name in the parser's list and its branch in TakeViewerValue.
std::string ViewerUsageText() {
  return "usage: TORIX-LineView --view FILE [OPTIONS]\n"
         "  shows a record file: values over time, histogram, I-MR control chart,\n"
         "  statistics, gauge study\n"
         "  --mm                  values in millimetres (pixels unless given)\n"
         "  --setpoint PX --upper PX --lower PX\n"
         "                        the tolerance band: setpoint and tolerances in pixels\n"
         "  --reference MM --tolerance MM\n"
         "                        the gauge study's reference part and its tolerance\n"
         "  --zoom FROM:TO        show only these seconds of the recording\n"
         "  --screenshot PNG      save a picture of the window, then end\n"
         "  --report PDF          write the one-page report (statistics, gauge study,\n"
         "                        plots, control chart, signature line) without\n"
         "                        showing a window, then end\n"
         "  --log-categories LIST switch these logging categories on (debug and up),\n"
         "                        comma-separated, * at a start or an end\n"
         "  --version             show the program's name and version\n";
}

// Gives 2 for a wrong command line, 1 when the record file, report or screenshot fails, otherwise
// 0 or the event loop's code.
int RunRecordViewerProgram(int argc, char** argv) {
  ViewerOptions options;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto wrong = ParseViewerOptions(args, &options)) {
    std::fprintf(stderr, "TORIX-LineView: %s\n\n%s", wrong->c_str(), ViewerUsageText().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(ViewerUsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(VersionText("TORIX-LineView").c_str());
    return 0;
  }
  if (!options.logCategories.empty()) SwitchOnLogCategories(QString::fromStdString(options.logCategories));
  QApplication application(argc, argv);
  if (!options.report.empty()) {
    RecordViewer viewer(options.settings);
    if (!viewer.Open(QString::fromStdString(options.file))) {
      std::fprintf(stderr, "TORIX-LineView: %s\n", viewer.MessageText().toLocal8Bit().constData());
      return 1;
    }
    // The zoom has to come before the report, which describes the stretch shown.
    if (options.zoom) viewer.ZoomTime(options.zoom->first, options.zoom->second);
    if (const std::string problem = WriteRecordReport(viewer, options.report); !problem.empty()) {
      std::fprintf(stderr, "TORIX-LineView: %s: %s\n", options.report.c_str(), problem.c_str());
      return 1;
    }
    return 0;
  }
  RecordViewer* viewer = OpenRecordViewer(QString::fromStdString(options.file), options.settings);
  if (options.zoom) viewer->ZoomTime(options.zoom->first, options.zoom->second);
  if (!options.screenshot.empty()) {
    // The capture of options by reference holds because exec() below runs inside this function.
    // The timer fires once the loop runs, 300 ms on, and exit() makes exec() return the code.
    QTimer::singleShot(300, viewer, [viewer, &options] {
      const bool saved = viewer->grab().save(QString::fromStdString(options.screenshot), "PNG");
      if (!saved) std::fprintf(stderr, "TORIX-LineView: cannot write %s\n", options.screenshot.c_str());
      QApplication::exit(saved ? 0 : 1);
    });
  }
  return QApplication::exec();
}

// The values are copied, so later changes in the main window do not reach an open viewer. A
// setpoint is always set here, unlike from the command line, where it may be left out.
ViewerSettings SettingsFromProgram(const SensorSession& sensor) {
  const ParameterSet& set = sensor.params.set;
  ViewerSettings s;
  s.mm = sensor.params.mmMode == 1;
  s.setpointPx = set.teachValue;
  const TolerancePair tolerances = TolerancesFor(set, sensor.measurement.toleranceWindow);
  s.upperTolerancePx = tolerances.up;
  s.lowerTolerancePx = tolerances.lo;
  return s;
}

RecordViewer* OpenRecordViewer(const QString& path, const ViewerSettings& settings) {
  auto* viewer = new RecordViewer(settings);
  // The result is not needed: with an unreadable file the window still opens and says why.
  viewer->Open(path);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
  return viewer;
}

// Needs a QApplication to exist already. Being on the application, the filter also covers widgets
// added to the window later.
void AcceptRecordDrops(QWidget* window, std::function<void(const QString& path)> open) {
  window->setAcceptDrops(true);
  qApp->installEventFilter(new RecordDropFilter(window, std::move(open)));
}

}  // namespace torix
