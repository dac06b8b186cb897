// Construction, clock and event processing of the Qt platform.
#include "platform/qt/qt_platform.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <qcustomplot.h>
#include <algorithm>
#include <cmath>

#include "platform/qt/graph_book.h"
#include "platform/qt/paint_pacer.h"
#include "platform/qt/serial_ports.h"
#include "platform/qt/tcp_clients.h"
#include "platform/qt/ui_model.h"

namespace torix {

QtPlatform::QtPlatform(std::span<const ControlSpec> controls,
                       std::span<const std::string_view> panels)
    : wakeTimer_(std::make_unique<QTimer>()),
      serial_(std::make_unique<SerialPorts>()),
      tcp_(std::make_unique<TcpClients>()),
      ui_(std::make_unique<UiModel>(controls, panels)),
      graphs_(std::make_unique<GraphBook>()),
      paintPacer_(std::make_unique<PaintPacer>()) {
  clock_.start();
  wakeTimer_->setSingleShot(true);
  wakeTimer_->setTimerType(Qt::PreciseTimer);
  // The wheel past a strip chart's whole screen goes to the chart's callback.
  graphs_->SetStripZoomHandler([this](QCustomPlot* plot, int step) {
    return ui_->RaiseUserEvent(plot->objectName().toStdString(), Event::StripZoom, step);
  });
  // A saved graph names its files where the program's messages appear.
  graphs_->SetReporter([this](const QString& text) { SetCtrlText("statusLine", text.toStdString()); });
}

QtPlatform::~QtPlatform() {
  if (waitCursor_) SetWaitCursor(false);
}

long QtPlatform::WindowRepaints() const { return paintPacer_->Repaints(); }

QWidget* QtPlatform::PanelWidget(int panel) const { return ui_->Panel(panel); }

QWidget* QtPlatform::CtrlWidget(const std::string& control) const { return ui_->Ctrl(control); }

double QtPlatform::Timer() { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

void QtPlatform::ProcessSystemEvents(double maxBlockSeconds) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr) return;
  // With nothing pending the pass sleeps in the dispatcher until a socket,
  // the serial port or the window has something, or the slice ends: a wait
  // loop that calls this never spins a core, yet wakes the moment data
  // arrives. Callers look at what a pass brought before they ask for the
  // next, so a pass may always sleep when asked to.
  if (maxBlockSeconds > 0.0) {
    const int ms = std::max(1, static_cast<int>(std::lround(maxBlockSeconds * 1000.0)));
    wakeTimer_->start(ms);
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    wakeTimer_->stop();
  } else {
    dispatcher->processEvents(QEventLoop::AllEvents);
  }
}

void QtPlatform::Delay(double seconds) {
  if (seconds <= 0.0) return;
  QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

void QtPlatform::DelayWithEventProcessing(double seconds) {
  const double end = Timer() + seconds;
  for (double now = Timer(); now < end; now = Timer()) ProcessSystemEvents(end - now);
}

Platform::DateTime QtPlatform::Now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

std::string QtPlatform::ProgramDir() {
  if (!programDir_.empty()) return programDir_;
  return QCoreApplication::applicationDirPath().toStdString();
}

void QtPlatform::RunUserInterface() {
  if (quitPending_) {
    quitPending_ = false;
    return;
  }
  QEventLoop loop;
  runLoop_ = &loop;
  exitCode_ = loop.exec();
  runLoop_ = nullptr;
}

void QtPlatform::QuitUserInterface(int code) {
  exitCode_ = code;
  ++quits_;
  if (runLoop_ != nullptr) {
    runLoop_->exit(code);
  } else {
    quitPending_ = true;
  }
}

}  // namespace torix
