/*
 * Queues bytes together with the wire time each one takes, and hands them to a descriptor while
 * moving wireFreeAt_ forward byte by byte. The time is fixed on queueing, so a later change of
 * baud rate leaves bytes already pending as they were.
 */
#include "sim/server/byte_sink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace torix::sim {

bool ByteSink::Append(const std::vector<uint8_t>& bytes, int baudRate, double nowS) {
  // An idle wire banks no time: the first new byte starts now.
  if (pending_.empty()) wireFreeAt_ = std::max(wireFreeAt_, nowS);
  // At 9600 baud about 1.04 ms per byte; baudRate must not be zero.
  const double byteTime = 10.0 / baudRate;
  for (uint8_t b : bytes) pending_.push_back({b, byteTime});
  if (pending_.size() <= kMaxPending) return true;
  while (pending_.size() > kMaxPending) pending_.pop_front();
  return false;
}

double ByteSink::LastByteTime() const {
  double t = wireFreeAt_;
  for (const Byte& b : pending_) t += b.bitTimes;
  return t;
}

void ByteSink::Clear() { pending_.clear(); }

bool ByteSink::Flush(int fd, bool pace, double nowS, bool isSocket) {
  std::vector<uint8_t> chunk;
  // A trial copy: the descriptor may take fewer bytes than offered, and only those it took advance
  // wireFreeAt_ below.
  double wire = wireFreeAt_;
  for (const Byte& b : pending_) {
    if (pace && wire + b.bitTimes > nowS) break;  // delivered once its stop bit is out
    chunk.push_back(b.value);
    wire += b.bitTimes;
    if (chunk.size() >= 4096) break;
  }
  if (chunk.empty()) return true;
  const ssize_t n = isSocket ? send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL)
                             : write(fd, chunk.data(), chunk.size());
  // A full descriptor is no failure: the queue stays untouched for the next call.
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  for (ssize_t i = 0; i < n; ++i) {
    wireFreeAt_ += pending_.front().bitTimes;
    pending_.pop_front();
  }
  return true;
}

}  // namespace torix::sim
