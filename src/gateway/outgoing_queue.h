// Messages waiting for the broker, oldest first, up to a bound. Past the
// bound the oldest go, and the loss is counted so it can be published and
// logged when the broker is back: a frame is never lost in silence.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <string>

namespace torix::gateway {

struct OutgoingMessage {
  std::string topic;
  QByteArray payload;
  uint64_t frames = 0;  // sensor frames the message stands for (0: none)
};

struct DropCount {
  uint64_t messages = 0;
  uint64_t frames = 0;
};

class OutgoingQueue {
 public:
  explicit OutgoingQueue(size_t bound) : bound_(bound == 0 ? 1 : bound) {}

  void Push(OutgoingMessage message);
  bool Empty() const { return messages_.empty(); }
  size_t Size() const { return messages_.size(); }
  const OutgoingMessage& Front() const { return messages_.front(); }
  void Pop() { messages_.pop_front(); }
  // Back at the front, as the oldest (a message whose delivery failed);
  // the bound takes effect at the next Push.
  void PushFront(OutgoingMessage message) { messages_.push_front(std::move(message)); }
  // What was dropped since the last call.
  DropCount TakeDrops();

 private:
  size_t bound_;
  std::deque<OutgoingMessage> messages_;
  DropCount dropped_;
};

}  // namespace torix::gateway
