// Bytes on their way to one client. Without pacing they go out as fast as
// the descriptor takes them; with pacing each byte occupies the wire for
// 10 bit times of the baud rate it was sent at (start, 8 data, stop bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace torix::sim {

class ByteSink {
 public:
  // Bytes queued beyond this are dropped oldest first: a pseudo-terminal
  // nobody reads must not grow without end. A TCP client whose queue
  // overflows is dropped instead (see the result of Append).
  static constexpr size_t kMaxPending = 64 * 1024;

  // False when the queue overflowed and its oldest bytes were dropped.
  bool Append(const std::vector<uint8_t>& bytes, int baudRate, double nowS);
  // Writes what is due at nowS to fd (non-blocking). False when the
  // descriptor failed for good (peer gone).
  bool Flush(int fd, bool pace, double nowS, bool isSocket);
  bool Empty() const { return pending_.empty(); }
  // When the next paced byte is through the wire; only while not empty.
  double NextByteTime() const { return wireFreeAt_ + pending_.front().bitTimes; }
  // When the last pending byte is through the wire; only while not empty.
  double LastByteTime() const;
  void Clear();

 private:
  struct Byte {
    uint8_t value;
    double bitTimes;  // seconds per byte at the rate it was sent with
  };
  std::deque<Byte> pending_;
  double wireFreeAt_ = 0;
};

}  // namespace torix::sim
