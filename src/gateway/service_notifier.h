// The service manager's side of the gateway: READY=1 once the configuration
// is read and the workers are started, WATCHDOG=1 at half the watchdog's
// interval while the event loop turns and every worker is alive, and
// STOPPING=1 at the end, whichever way the end comes (a signal, a refused
// login, a start that fails): the manager then knows the exit is meant.
// Without NOTIFY_SOCKET (not run as a notify service) every call does nothing.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "gateway/gateway_log.h"

namespace torix::gateway {

// STOPPING=1 on its own, for an end that comes before there is a notifier
// (a configuration file that cannot be used).
void NotifyStopping();

class ServiceNotifier {
 public:
  // `alive` is asked before each WATCHDOG=1, on the event loop's thread.
  ServiceNotifier(std::function<bool()> alive, LogSink log);
  // Says STOPPING=1 unless already said.
  ~ServiceNotifier();
  ServiceNotifier(const ServiceNotifier&) = delete;
  ServiceNotifier& operator=(const ServiceNotifier&) = delete;

  void Ready();
  // Once; later calls do nothing.
  void Stopping();
  // The watchdog's interval the manager asked for; zero when it asked none.
  std::chrono::microseconds WatchdogInterval() const { return interval_; }

 private:
  void Tick();

  std::function<bool()> alive_;
  LogSink log_;
  std::chrono::microseconds interval_{0};
  QTimer timer_;
  bool withheld_ = false;  // logged once per stretch without a WATCHDOG=1
  bool stopping_ = false;
};

}  // namespace torix::gateway
