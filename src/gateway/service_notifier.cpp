#include "gateway/service_notifier.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>

namespace torix::gateway {

void NotifyStopping() { sd_notify(0, "STOPPING=1"); }

ServiceNotifier::ServiceNotifier(std::function<bool()> alive, LogSink log)
    : alive_(std::move(alive)), log_(std::move(log)) {
  uint64_t usec = 0;
  // 0: keep WATCHDOG_USEC, so a worker thread (or a child) sees the same.
  if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
    interval_ = std::chrono::microseconds(usec);
  }
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

void ServiceNotifier::Ready() {
  sd_notify(0, "READY=1\nSTATUS=publishing");
  if (interval_.count() == 0) return;
  // Half the interval, as the manager advises: one late tick is no restart.
  const auto half = std::chrono::duration_cast<std::chrono::milliseconds>(interval_ / 2);
  timer_.start(std::max(half, std::chrono::milliseconds(1)));
  Tick();
}

ServiceNotifier::~ServiceNotifier() { Stopping(); }

void ServiceNotifier::Stopping() {
  timer_.stop();
  if (stopping_) return;
  stopping_ = true;
  NotifyStopping();
}

void ServiceNotifier::Tick() {
  // This runs on the event loop: reaching it means the loop turns.
  if (!alive_ || alive_()) {
    withheld_ = false;
    sd_notify(0, "WATCHDOG=1");
    return;
  }
  if (!withheld_) {
    withheld_ = true;
    log_(LogLevel::Error, "a worker is stuck: watchdog not fed until it is alive again");
  }
}

}  // namespace torix::gateway
