// The gateway's live control chart: the baseline, the hold per rule, and a
// new identification starting over.
#include <gtest/gtest.h>

#include "gateway/spc_alarms.h"

namespace torix::gateway {
namespace {

TEST(SpcAlarms, OneAlarmPerRuleAndHoldAfterTheBaseline) {
  // Baseline 10, 11, 10, 11: centre 10.5, sigma 1 / 1.128; 20 lies far beyond.
  SpcAlarms alarms(4, std::nullopt, 10.0);
  for (const double v : {10.0, 11.0, 10.0, 11.0}) EXPECT_EQ(alarms.Add(v, 0.0), 0u);
  EXPECT_TRUE(alarms.Watching());
  EXPECT_EQ(alarms.Add(20.0, 1.0), 1u);           // rule 1
  EXPECT_EQ(alarms.Add(20.0, 2.0), 2u);           // rule 2 is new; rule 1 is held
  EXPECT_EQ(alarms.Add(20.0, 3.0), 0u);           // three of five beyond 1 sigma: not yet rule 3
  EXPECT_EQ(alarms.Add(20.0, 10.9), 4u);          // four of five: rule 3; rules 1 and 2 held
  EXPECT_EQ(alarms.Add(20.0, 11.0), 1u);          // rule 1's hold is over
  EXPECT_EQ(alarms.Add(10.5, 11.5), 0u);          // on the centre: nothing fires

  // Identified again: a new baseline before anything is judged.
  alarms.Restart();
  EXPECT_FALSE(alarms.Watching());
  EXPECT_EQ(alarms.Add(20.0, 30.0), 0u);
}

TEST(SpcAlarms, GivenLimitsWatchFromTheFirstValueAndNoneWatchNothing) {
  SpcAlarms fixed(0, LimitsFrom(76.625, 0.05), 0.0);
  EXPECT_TRUE(fixed.Watching());
  EXPECT_EQ(fixed.Add(77.0, 0.0), 1u);
  EXPECT_EQ(fixed.Add(77.0, 0.0), 3u);  // without a hold each firing is raised

  SpcAlarms none(0, std::nullopt, 60.0);
  EXPECT_FALSE(none.Watching());
  EXPECT_EQ(none.Add(1e9, 0.0), 0u);
}

}  // namespace
}  // namespace torix::gateway
