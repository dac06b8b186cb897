// A worker thread's promise of progress. Before each step the worker says
// how long that step may take at most (its time-outs with room to spare);
// the event loop's thread reads whether the step has overrun. A worker that
// waits for the event loop's own side (the hand-over) promises nothing: a
// slow broker is the loop's business, not a hung worker.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

namespace torix::gateway {

class WorkerHeartbeat {
 public:
  using Clock = std::chrono::steady_clock;

  // On the worker's thread: the next step ends within `limit` from now.
  void Expect(std::chrono::milliseconds limit, const char* step) {
    step_.store(step, std::memory_order_relaxed);
    deadline_.store((Clock::now() + limit).time_since_epoch().count(), std::memory_order_release);
  }
  // On the worker's thread: no step of its own under way.
  void Waiting() { deadline_.store(kNone, std::memory_order_release); }

  struct Overrun {
    std::chrono::milliseconds late;  // past the step's deadline
    const char* step;
  };
  // From any thread: the step under way when it has overrun its deadline.
  std::optional<Overrun> Late(Clock::time_point now = Clock::now()) const {
    const Clock::rep deadline = deadline_.load(std::memory_order_acquire);
    const Clock::rep current = now.time_since_epoch().count();
    if (deadline == kNone || current <= deadline) return std::nullopt;
    return Overrun{std::chrono::duration_cast<std::chrono::milliseconds>(
                       Clock::duration(current - deadline)),
                   step_.load(std::memory_order_relaxed)};
  }

 private:
  static constexpr Clock::rep kNone = std::numeric_limits<Clock::rep>::max();
  std::atomic<Clock::rep> deadline_{kNone};
  std::atomic<const char*> step_{""};
};

}  // namespace torix::gateway
