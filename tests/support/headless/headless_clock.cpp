// Virtual clock, posted events and the event loop of the headless platform.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "support/headless/headless_platform.h"
#include "sim/model/sensor_model.h"

namespace torix {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
// Longest step of a wait that runs no callbacks, so a sensor that produces
// frames on its own (triggered recording) still does so on time.
constexpr double kQuietStepS = 0.001;
// Slices of DelayWithEventProcessing and of RunUserInterface.
constexpr double kDelaySliceS = 0.001;
constexpr double kUiSliceS = 0.01;

}  // namespace

HeadlessPlatform::HeadlessPlatform() = default;
HeadlessPlatform::~HeadlessPlatform() = default;

double HeadlessPlatform::Timer() { return nowS_; }

Platform::DateTime HeadlessPlatform::Now() {
  if (!nowFollowsTimer_) return now_;
  using namespace std::chrono;
  const sys_days day = year_month_day{year{now_.year}, month{static_cast<unsigned>(now_.month)},
                                      std::chrono::day{static_cast<unsigned>(now_.day)}};
  const auto run = seconds{static_cast<long long>(std::floor(nowS_ - nowBaseS_))};
  const sys_seconds t = day + hours{now_.hour} + minutes{now_.minute} + seconds{now_.second} + run;
  const sys_days date = floor<days>(t);
  const year_month_day ymd{date};
  const hh_mm_ss<seconds> time{t - date};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())};
}

void HeadlessPlatform::ProcessSystemEvents(double maxBlockSeconds) {
  ++eventPasses_;
  if (maxBlockSeconds > 0.0 && !HasPendingWork()) {
    nowS_ = std::min(nowS_ + maxBlockSeconds, std::max(nowS_, NextDueTime()));
  }
  PumpSensors();
  // Only what was due when the pass began: an action that posts another
  // action at once must not keep this pass running forever.
  const unsigned long passLimit = nextSequence_;
  while (RunOneDuePost(passLimit)) {
  }
  DeliverTcpEvents();
}

void HeadlessPlatform::Delay(double seconds) {
  WaitQuietly(nowS_ + std::max(0.0, seconds), {});
}

void HeadlessPlatform::DelayWithEventProcessing(double seconds) {
  const double end = nowS_ + std::max(0.0, seconds);
  while (end - nowS_ > 1e-9) ProcessSystemEvents(std::min(kDelaySliceS, end - nowS_));
  // Slices add up with rounding errors; the delay ends exactly on time.
  nowS_ = std::max(nowS_, end);
  ProcessSystemEvents(0.0);
}

void HeadlessPlatform::RunUserInterface() {
  // A quit asked for before the loop ran (inside the start-up's waits)
  // ends it at once, as on the real window.
  if (quitBeforeLoop_) {
    quitBeforeLoop_ = false;
    return;
  }
  quitRequested_ = false;
  struct LoopScope {
    int& depth;
    explicit LoopScope(int& d) : depth(d) { ++depth; }
    ~LoopScope() { --depth; }
  } inLoop(loopDepth_);
  while (!quitRequested_) {
    bool canHappen = !posted_.empty() || NextDueTime() < kNever;
    for (const auto& [handle, c] : conversations_) {
      canHappen = canHappen || c.dataReadyPending || c.disconnectPending;
    }
    if (!canHappen) break;
    ProcessSystemEvents(kUiSliceS);
  }
}

void HeadlessPlatform::QuitUserInterface(int code) {
  quitRequested_ = true;
  quitCode_ = code;
  ++quits_;
  if (loopDepth_ == 0) quitBeforeLoop_ = true;
}

void HeadlessPlatform::Post(std::function<void()> action, double afterS) {
  posted_.push_back({nowS_ + std::max(0.0, afterS), nextSequence_++, std::move(action)});
}

void HeadlessPlatform::PostFire(const std::string& control, Event event, int data1, int data2,
                                double afterS) {
  Post([this, control, event, data1, data2] { Fire(control, event, data1, data2); }, afterS);
}

void HeadlessPlatform::PostFirePanel(int panel, Event event, int data1, int data2,
                                     double afterS) {
  Post([this, panel, event, data1, data2] { FirePanel(panel, event, data1, data2); }, afterS);
}

bool HeadlessPlatform::RunOneDuePost(unsigned long sequenceLimit) {
  auto next = posted_.end();
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (it->dueS > nowS_ || it->sequence >= sequenceLimit) continue;
    if (next == posted_.end() || it->dueS < next->dueS) next = it;
  }
  if (next == posted_.end()) return false;
  // Taken off the queue before it runs: the action may wait and process
  // events itself.
  auto action = std::move(next->action);
  posted_.erase(next);
  action();
  return true;
}

bool HeadlessPlatform::HasPendingWork() const {
  for (const auto& p : posted_) {
    if (p.dueS <= nowS_) return true;
  }
  for (const auto& [handle, c] : conversations_) {
    if (c.dataReadyPending || c.disconnectPending) return true;
  }
  for (const auto& r : routes_) {
    if (r.sensor->NextOutputTime() <= nowS_) return true;
  }
  return false;
}

double HeadlessPlatform::NextDueTime() const {
  double next = kNever;
  for (const auto& p : posted_) next = std::min(next, p.dueS);
  for (const auto& r : routes_) next = std::min(next, r.sensor->NextOutputTime());
  return next;
}

void HeadlessPlatform::DeliverTcpEvents() {
  std::vector<unsigned> handles;
  for (const auto& [handle, c] : conversations_) {
    if (c.dataReadyPending || c.disconnectPending) handles.push_back(handle);
  }
  // Conversations are never erased, so the look-ups stay valid while the
  // callbacks run (and connect, read or disconnect).
  for (unsigned handle : handles) {
    auto& c = conversations_.at(handle);
    const TcpCallback callback = c.callback;
    if (c.dataReadyPending) {
      c.dataReadyPending = false;
      if (callback) callback(handle, TcpEvent::DataReady);
    }
    if (c.disconnectPending) {
      c.disconnectPending = false;
      if (callback) callback(handle, TcpEvent::Disconnect);
    }
  }
}

bool HeadlessPlatform::WaitQuietly(double deadline, const std::function<bool()>& done) {
  for (;;) {
    PumpSensors();
    if (done && done()) return true;
    if (nowS_ >= deadline) return false;
    double next = std::min({deadline, nowS_ + kQuietStepS, NextDueTime()});
    if (next <= nowS_) next = std::min(deadline, nowS_ + kQuietStepS);
    nowS_ = next;
  }
}

}  // namespace torix
