// Clock, waits and the event loop of the Qt adapter's core part.
#include "platform/qt/qt_system.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/qt/area_log_categories.h"
#include "platform/qt/serial_ports.h"
#include "platform/qt/tcp_clients.h"

namespace torix {

QtSystem::QtSystem()
    : wakeTimer_(std::make_unique<QTimer>()),
      serial_(std::make_unique<SerialPorts>()),
      tcp_(std::make_unique<TcpClients>()) {
  // Every program runs its sessions on this system: its areas log where
  // the logging rules say.
  LogAreasToQtCategories();
  clock_.start();
  wakeTimer_->setSingleShot(true);
  wakeTimer_->setTimerType(Qt::PreciseTimer);
}

QtSystem::~QtSystem() = default;

double QtSystem::Timer() { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

void QtSystem::ProcessSystemEvents(double maxBlockSeconds) {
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

void QtSystem::Delay(double seconds) {
  if (seconds <= 0.0) return;
  QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

void QtSystem::DelayWithEventProcessing(double seconds) {
  // A step of the idle work takes a few milliseconds; one is begun only
  // while it cannot make the delay longer.
  constexpr double kIdleStepS = 0.015;
  const double end = Timer() + seconds;
  for (double now = Timer(); now < end; now = Timer()) {
    if (idleWork_ && end - now > kIdleStepS) {
      ProcessSystemEvents();
      if (!idleWork_()) idleWork_ = nullptr;
      continue;
    }
    ProcessSystemEvents(end - now);
  }
}

SystemPort::DateTime QtSystem::Now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

std::string QtSystem::ProgramDir() {
  if (!programDir_.empty()) return programDir_;
  return QCoreApplication::applicationDirPath().toStdString();
}

void QtSystem::RunUserInterface() {
  if (quitPending_) {
    quitPending_ = false;
    return;
  }
  QEventLoop loop;
  runLoop_ = &loop;
  exitCode_ = loop.exec();
  runLoop_ = nullptr;
}

void QtSystem::QuitUserInterface(int code) {
  exitCode_ = code;
  ++quits_;
  if (runLoop_ != nullptr) {
    runLoop_->exit(code);
  } else {
    quitPending_ = true;
  }
}

}  // namespace torix
