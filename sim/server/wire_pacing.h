// The serial line's own speed, for the simulated sensor's --pace mode: a byte
// occupies the wire for 10 bit times of the baud rate (start, 8 data, stop)
// in either direction, so a request is only complete once its last stop bit
// is in, and a reply's bytes trickle out one byte time apart (ByteSink).
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace torix::sim {

// Bytes a client has written but the wire has not yet carried to the sensor.
class WireInput {
 public:
  // Bytes read at nowS: each arrives one byte time after the one before it,
  // the first one byte time after nowS when the wire was idle.
  void Append(const uint8_t* data, size_t count, int baudRate, double nowS);
  bool Empty() const { return pending_.empty(); }
  // When the next byte's stop bit is in; only while not empty.
  double NextArrival() const { return pending_.front().arrivesAt; }
  // When the last byte written so far is in; only while not empty.
  double LastArrival() const { return pending_.back().arrivesAt; }
  struct Arrival {
    uint8_t value;
    double arrivesAt;
  };
  Arrival Pop();
  void Clear() { pending_.clear(); }

 private:
  std::deque<Arrival> pending_;
  double wireFreeAt_ = 0.0;
};

// When a paced loop must wake for bytes still on the wire. Incoming bytes
// are handed on with their own arrival times, so one wake when the last of
// them is in serves them all. Outgoing bytes are written in bursts at most
// kBurstS apart, like a UART's receive FIFO, and the last one exactly when
// its stop bit is out. Each wake of a busy machine can come late; fewer
// wakes keep that lateness from adding up over a frame.
constexpr double kBurstS = 0.001;
double OutputWake(double nextByteS, double lastByteS);

// Sleeps until a descriptor is ready or the clock reaches untilS (both on
// the caller's clock, read as nowS), to the microsecond rather than the
// millisecond poll() offers. Returns what ppoll returns.
int PollUntil(std::vector<pollfd>& fds, double nowS, double untilS);

// Lets the calling thread's timed sleeps end on time instead of up to 50 µs
// late: a byte at 115200 baud lasts only 87 µs.
void SharpenTimers();

}  // namespace torix::sim
