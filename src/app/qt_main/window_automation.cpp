#include "app/qt_main/window_automation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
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

#include "platform/file_access.h"
#include "platform/qt/graph_book.h"

namespace torix {
namespace {

// The start-up's link and identification get this long to finish; a
// sensor that never answers is pictured as the window shows it then.
constexpr double kLinkPatienceS = 8.0;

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

// A real press and release, so the widget sees both of its events.
void Click(QWidget* widget, QPointF at, Qt::MouseButton button) {
  QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button,
                   Qt::NoModifier);
  QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(widget, &down);
  QApplication::sendEvent(widget, &up);
}

}  // namespace

WindowAutomation::WindowAutomation(App& app, QtPlatform& platform, const WindowOptions& options)
    : app_(app), platform_(platform), options_(options), started_(platform.Timer()) {}

void WindowAutomation::Start() {
  if (!options_.press.empty()) QTimer::singleShot(1000, [this] { PressButton(); });
  // Once the event loop runs: let the demo sensor deliver, then picture the window.
  if (!options_.screenshot.empty()) QTimer::singleShot(1500, [this] { WhenReady(); });
}

void WindowAutomation::PressButton() {
  // Timers also fire inside the start-up's waits: press once the window is
  // shown (the start-up is through) and the link is free.
  if (!app_.startUpDone || app_.link.Busy() || app_.transfer.state == TransferState::Running) {
    QTimer::singleShot(100, [this] { PressButton(); });
    return;
  }
  // Looked up by name, so a page not built yet is built for it.
  auto* button = qobject_cast<QAbstractButton*>(platform_.CtrlWidget(options_.press));
  if (button == nullptr) {
    std::fprintf(stderr, "TORIX-LineView: no button %s\n", options_.press.c_str());
    return;
  }
  Click(button, QPointF(4.0, 4.0), Qt::LeftButton);
}

void WindowAutomation::WhenReady() {
  // A pressed loop first runs for a while.
  const bool looping = app_.transfer.state == TransferState::Running;
  const bool settled = options_.press.empty() ? !app_.link.Busy() : looping;
  const bool patienceOver = platform_.Timer() - started_ > kLinkPatienceS;
  if (!platform_.IsPanelVisible(app_.panels.mainPanel) ||
      (!(app_.startUpDone && settled) && !patienceOver)) {
    QTimer::singleShot(100, [this] { WhenReady(); });
    return;
  }
  QTimer::singleShot(options_.press.empty() || !settled ? 0 : std::max(0, options_.loopWaitMs),
                     [this] { TakePicture(); });
}

void WindowAutomation::TakePicture() {
  const WindowOptions& o = options_;
  if (o.screenshotTab >= 0) platform_.SetActiveTabPage("TABmain", o.screenshotTab);
  if (!o.explore.empty()) ExploreGraph(platform_.CtrlWidget(o.explore), o.wheelNotches);
  if (auto* graph = qobject_cast<QCustomPlot*>(platform_.CtrlWidget(o.explore)); graph && !o.saveGraph.empty()) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(graph, &leave);
    if (!platform_.Graphs().Save(graph, QString::fromStdString(o.saveGraph))) {
      std::fprintf(stderr, "TORIX-LineView: cannot save the graph as %s\n", o.saveGraph.c_str());
    }
  }
  if (QWidget* control = platform_.CtrlWidget(o.rightClick); control != nullptr) {
    Click(control, QPointF(control->width() / 2.0, control->height() / 2.0), Qt::RightButton);
  }
  platform_.ProcessSystemEvents(0.2);
  // Written like every other file of the program: whole, and never into a
  // folder, FIFO or device of that name.
  QByteArray picture;
  QBuffer buffer(&picture);
  FileResult written = FromErrno(EIO);
  if (buffer.open(QIODevice::WriteOnly) &&
      platform_.PanelWidget(app_.panels.mainPanel)->grab().save(&buffer, "PNG")) {
    written = ReplaceFile(o.screenshot,
                          std::string_view(picture.constData(), static_cast<size_t>(picture.size())));
  }
  const bool saved = written.ok();
  if (!saved) {
    std::fprintf(stderr, "TORIX-LineView: cannot write %s: %s\n", o.screenshot.c_str(),
                 written.text().c_str());
  }
  StopTransfer(app_.transfer);  // a pressed loop ends, then the window
  // Whatever the link is doing, every wait ends now: the picture is taken.
  app_.session.abortRequested = 1;
  platform_.QuitUserInterface(saved ? 0 : 1);
}

}  // namespace torix
