// One sensor's side of the gateway: a thread of its own that connects,
// identifies and measures with the program's own core (link, identification,
// measurement exchange and evaluation, as the window uses them) and hands
// what it takes to the sensor's feed on the event loop's thread.
//
// The core's link waits are loops that process events while they wait, so
// two sensors cannot share one thread: each worker has its own thread, event
// loop, system side and sensor session. This file pair is the only part of the
// gateway that knows the core.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gateway/backoff.h"
#include "gateway/gateway_config.h"
#include "gateway/gateway_log.h"
#include "gateway/sensor_feed.h"

namespace torix {
struct SensorSession;
}  // namespace torix

namespace torix::gateway {

struct SensorTiming {
  Backoff::Ms retryFirst = kSensorRetryFirst;
  Backoff::Ms retryLongest = kSensorRetryLongest;
};

class SensorWorker final : public SensorSide {
 public:
  // Starts the thread at once. `feed` outlives the worker.
  SensorWorker(SensorFeed& feed, const SensorConfig& sensor, LogSink log,
               SensorTiming timing = {});
  ~SensorWorker() override;
  SensorWorker(const SensorWorker&) = delete;
  SensorWorker& operator=(const SensorWorker&) = delete;

  void RequestVideo() override;
  void RequestStop() override;
  const WorkerHeartbeat* Heartbeat() const override { return &heartbeat_; }
  bool Ended() const override { return thread_->isFinished(); }
  void RequestSetpointWrite(const SetpointWrite& write) override;

  // What the thread hands over, in the order it happened.
  struct Online {
    IdentityRecord identity;
  };
  struct Offline {
    std::string reason;
    bool refused = false;
  };
  using Event =
      std::variant<Online, Offline, MeasurementRecord, VideoRecord, GuardRecord, AlarmRecord>;

 private:
  void Run();
  // Measures until the link is lost (its reason) or a stop (empty).
  std::string Measure(SensorSession& sensor, uint64_t& seq);
  // The setpoint and tolerances to the sensor's RAM, as the window's Send.
  void WriteSetpoint(SensorSession& sensor, const SetpointWrite& write);
  // Compares the sensor with its reference and hands the outcome on; a
  // change of the outcome is logged. False when the link failed.
  bool Guard(SensorSession& sensor);
  // On the worker's thread: queues one event for the feed; waits while the
  // event loop's thread is this far behind, so a slow broker side slows the
  // measurement instead of filling memory.
  void Hand(Event event);
  // On the event loop's thread; holds back while the feed is congested
  // unless `all`.
  void Deliver(bool all = false);
  // Cuts the worker's current wait short (its thread sets the abort).
  void WakeWorker();

  SensorFeed& feed_;
  const SensorConfig sensor_;
  LogSink log_;
  const SensorTiming timing_;
  // Looked up on the event loop's thread: Qt's lookup is not for threads.
  const std::string programDir_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> videoWanted_{false};
  WorkerHeartbeat heartbeat_;
  std::optional<SetpointWrite> writeWanted_;  // under mutex_
  std::string lastGuardText_;  // the worker's thread only

  std::mutex mutex_;
  std::condition_variable drained_;
  std::vector<Event> pending_;
  std::vector<Event> spare_;  // the event loop's thread only: the list last delivered
  QObject* workerInbox_ = nullptr;  // lives on the worker's thread while it runs
  std::function<void()> abortWaits_;  // the worker's thread only
  std::unique_ptr<QObject> relay_;  // lives on the event loop's thread
  bool retrying_ = false;           // a delivery held back is tried again soon
  std::unique_ptr<QThread> thread_;
};

}  // namespace torix::gateway
