// The rate aggregator: frames in, messages out, as a table per rate.
#include <gtest/gtest.h>

#include <vector>

#include "gateway/rate_aggregator.h"

namespace torix::gateway {
namespace {

// Feeds timed frames to an aggregator and compares the messages that come out with a table. The
// time comes in with each frame, so the cases need neither a clock nor a wait. Add either returns
// a message or keeps the frame for a later one, and Flush hands over what is still kept. The
// counts of a case add up to its frames: the second sends 1 at once and flushes 2, for 3 in all.
struct FrameIn {
  double timeS;
  double valuePx;
};

struct MessageOut {
  uint64_t seq;  // of the latest frame it carries
  uint64_t count;
  double minPx, maxPx, meanPx;
};

struct RateCase {
  const char* name;
  double rate;
  std::vector<FrameIn> frames;
  std::vector<MessageOut> messages;  // then what a flush gives, if anything
  bool flushGivesOne;
  MessageOut flushed;
};

TEST(RateAggregatorTest, StandsForEveryFrameItThinsOut) {
  // In the first case the period is 0.5 s, so the frame at 0.50 also carries those at 0.10 and
  // 0.30: (14 + 6 + 8) / 3 = 28 / 3. In the last, 5.1 - 5.0 comes out just under 0.1 in doubles,
  // yet the frame at 5.1 is due.
  const RateCase cases[] = {
      {"two per second: the first at once, then every half second",
       2.0,
       {{0.00, 10}, {0.10, 14}, {0.30, 6}, {0.50, 8}, {0.60, 9}, {0.99, 11}, {1.00, 13}},
       {{1, 1, 10, 10, 10}, {4, 3, 6, 14, 28.0 / 3}, {7, 3, 9, 13, 11}},
       false,
       {}},
      {"frames after the last message wait for the flush",
       1.0,
       {{0.0, 5}, {0.2, 7}, {0.4, 3}},
       {{1, 1, 5, 5, 5}},
       true,
       {3, 2, 3, 7, 5}},
      {"a pause longer than the period: the next frame goes at once",
       10.0,
       {{0.0, 1}, {5.0, 2}, {5.05, 4}, {5.1, 6}},
       {{1, 1, 1, 1, 1}, {2, 1, 2, 2, 2}, {4, 2, 4, 6, 5}},
       false,
       {}},
  };
  for (const RateCase& c : cases) {
    RateAggregator aggregator(c.rate);
    std::vector<MeasurementMessage> out;
    uint64_t seq = 0;
    for (const FrameIn& f : c.frames) {
      MeasurementRecord frame;
      frame.seq = ++seq;
      frame.valuePx = f.valuePx;
      if (auto m = aggregator.Add(frame, f.timeS)) out.push_back(*m);
    }
    // Fatal, because the loop below indexes both vectors with the same i.
    ASSERT_EQ(out.size(), c.messages.size()) << c.name;
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(out[i].summary) << c.name;
      EXPECT_EQ(out[i].latest.seq, c.messages[i].seq) << c.name << " #" << i;
      EXPECT_EQ(out[i].summary->count, c.messages[i].count) << c.name << " #" << i;
      EXPECT_DOUBLE_EQ(out[i].summary->minPx, c.messages[i].minPx) << c.name << " #" << i;
      EXPECT_DOUBLE_EQ(out[i].summary->maxPx, c.messages[i].maxPx) << c.name << " #" << i;
      EXPECT_DOUBLE_EQ(out[i].summary->meanPx, c.messages[i].meanPx) << c.name << " #" << i;
    }
    const auto flushed = aggregator.Flush();
    ASSERT_EQ(flushed.has_value(), c.flushGivesOne) << c.name;
    if (flushed) {
      EXPECT_EQ(flushed->latest.seq, c.flushed.seq) << c.name;
      EXPECT_EQ(flushed->summary->count, c.flushed.count) << c.name;
      EXPECT_DOUBLE_EQ(flushed->summary->meanPx, c.flushed.meanPx) << c.name;
    }
    EXPECT_FALSE(aggregator.Flush()) << c.name << ": a flush takes the frames with it";
  }
}

TEST(RateAggregatorTest, EveryFrameIsItsOwnMessageWithoutASummary) {
  // Rate 0 turns thinning off, whereas at a positive rate even a message of one frame has a
  // summary with count 1.
  RateAggregator aggregator(0.0);
  for (uint64_t seq = 1; seq <= 3; ++seq) {
    MeasurementRecord frame;
    frame.seq = seq;
    const auto m = aggregator.Add(frame, 0.0);  // even at the same instant
    ASSERT_TRUE(m);
    EXPECT_EQ(m->latest.seq, seq);
    EXPECT_FALSE(m->summary);
  }
  EXPECT_FALSE(aggregator.Flush());
}

}  // namespace
}  // namespace torix::gateway
