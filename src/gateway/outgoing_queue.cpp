/*
 * Push drops from the front until the new message fits, tallying each loss; TakeDrops hands the
 * tally over and zeroes it.
 */
#include "gateway/outgoing_queue.h"

#include <utility>

namespace torix::gateway {

void OutgoingQueue::Push(OutgoingMessage message) {
  while (messages_.size() >= bound_) {
    ++dropped_.messages;
    dropped_.frames += messages_.front().frames;
    messages_.pop_front();
  }
  messages_.push_back(std::move(message));
}

DropCount OutgoingQueue::TakeDrops() { return std::exchange(dropped_, DropCount{}); }

}  // namespace torix::gateway
