// Waits between reconnection attempts: the first after `first`, each next
// one twice as long, never longer than `longest`; a success starts over.
// For the broker and, with 1 s to 30 s, for the sensors.
#pragma once

#include <algorithm>
#include <chrono>

namespace torix::gateway {

class Backoff {
 public:
  using Ms = std::chrono::milliseconds;
  Backoff(Ms first, Ms longest) : first_(first), longest_(longest), next_(first) {}

  // The wait before the coming attempt; the one after is twice as long.
  Ms Next() {
    const Ms now = next_;
    next_ = std::min(next_ * 2, longest_);
    return now;
  }
  void Reset() { next_ = first_; }

 private:
  Ms first_;
  Ms longest_;
  Ms next_;
};

inline constexpr Backoff::Ms kSensorRetryFirst{1000};
inline constexpr Backoff::Ms kSensorRetryLongest{30000};

}  // namespace torix::gateway
