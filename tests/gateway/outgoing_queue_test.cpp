// The queue that holds messages while the broker is away, and the back-off
// between reconnection attempts.
#include <gtest/gtest.h>

#include "gateway/backoff.h"
#include "gateway/outgoing_queue.h"

namespace torix::gateway {
namespace {

TEST(OutgoingQueueTest, PastTheBoundTheOldestGoAndAreCounted) {
  OutgoingQueue queue(3);
  for (int i = 1; i <= 5; ++i) queue.Push({"t", QByteArray::number(i), static_cast<uint64_t>(i)});
  ASSERT_EQ(queue.Size(), 3u);
  const DropCount drops = queue.TakeDrops();
  EXPECT_EQ(drops.messages, 2u);
  EXPECT_EQ(drops.frames, 3u);  // the messages stood for 1 and 2 frames
  for (const char* expected : {"3", "4", "5"}) {
    EXPECT_EQ(queue.Front().payload, expected);
    queue.Pop();
  }
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.TakeDrops().messages, 0u) << "counted once";
}

TEST(BackoffTest, DoublesUpToTheLongestAndStartsOverAfterASuccess) {
  Backoff backoff(kSensorRetryFirst, kSensorRetryLongest);
  std::vector<long> waits;
  for (int i = 0; i < 7; ++i) waits.push_back(static_cast<long>(backoff.Next().count()));
  EXPECT_EQ(waits, (std::vector<long>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
  backoff.Reset();
  EXPECT_EQ(backoff.Next().count(), 1000);
}

}  // namespace
}  // namespace torix::gateway
