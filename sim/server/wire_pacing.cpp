/*
 * Stamps incoming bytes with the moment the serial wire would deliver them, works out when a paced
 * loop must next write, and sleeps until a given time. All times are seconds on the caller's
 * clock; nothing here reads a clock itself.
 */
#include "sim/server/wire_pacing.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cmath>

namespace torix::sim {

void WireInput::Append(const uint8_t* data, size_t count, int baudRate, double nowS) {
  const double byteTime = 10.0 / baudRate;
  wireFreeAt_ = std::max(wireFreeAt_, nowS);
  for (size_t i = 0; i < count; ++i) {
    wireFreeAt_ += byteTime;
    pending_.push_back({data[i], wireFreeAt_});
  }
}

WireInput::Arrival WireInput::Pop() {
  const Arrival a = pending_.front();
  pending_.pop_front();
  return a;
}

double OutputWake(double nextByteS, double lastByteS) {
  return std::min(lastByteS, nextByteS + kBurstS);
}

int PollUntil(std::vector<pollfd>& fds, double nowS, double untilS) {
  const double wait = std::max(0.0, untilS - nowS);
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(wait);
  timeout.tv_nsec = static_cast<long>(std::lround((wait - static_cast<double>(timeout.tv_sec)) * 1e9));
  // Rounding can reach a full second: 0.9999999999 s gives 1000000000 ns, which ppoll would reject
  // as invalid.
  if (timeout.tv_nsec >= 1000000000L) {
    ++timeout.tv_sec;
    timeout.tv_nsec -= 1000000000L;
  }
  return ppoll(fds.data(), fds.size(), &timeout, nullptr);
}

void SharpenTimers() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

}  // namespace torix::sim
