// The I-MR limits and the four run rules over small series with known
// answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "recording/control_chart.h"

namespace torix {
namespace {

using Fired = std::vector<std::pair<int, size_t>>;  // rule, index

// Reduces the violations to pairs of rule and index that a test can write down. The order is kept
// and compared too: by point, and within one point by rule, as in {1, 1}, {2, 1}.
Fired Violations(const std::vector<double>& values, const ControlLimits& limits) {
  Fired fired;
  for (const RuleViolation& v : FindRuleViolations(values, limits)) {
    fired.push_back({v.rule, v.index});
    // The violation carries the reading itself, not its distance from the centre.
    EXPECT_EQ(v.value, values[v.index]);
  }
  return fired;
}

TEST(ControlLimits, ComeFromTheMeanMovingRangeOfTheBaseline) {
  // Moving ranges 2, 2, 2: MR-bar 2, sigma 2 / 1.128; centre the mean, 11.
  const std::vector<double> values{10, 12, 10, 12, 100};
  // The end of the stretch is not part of it: 0 to 4 takes the first four values and leaves out
  // the 100 at index 4, which would otherwise pull the mean from 11 to 28.8.
  const auto l = ComputeControlLimits(values, 0, 4);
  ASSERT_TRUE(l.has_value());
  EXPECT_DOUBLE_EQ(l->centre, 11.0);
  EXPECT_DOUBLE_EQ(l->mrBar, 2.0);
  EXPECT_DOUBLE_EQ(l->sigma, 2.0 / 1.128);
  // About 16.32, with the lower limit at about 5.68, so the 100 lies far outside.
  EXPECT_DOUBLE_EQ(l->ucl, 11.0 + 3.0 * 2.0 / 1.128);
  EXPECT_DOUBLE_EQ(l->lcl, 11.0 - 3.0 * 2.0 / 1.128);
  EXPECT_DOUBLE_EQ(l->mrUcl, 3.267 * 2.0);
  // The point after the baseline is judged against it.
  EXPECT_EQ(Violations(values, *l), (Fired{{1, 4}}));

  // A stretch of one sample has no moving range; a stretch past the end none.
  EXPECT_FALSE(ComputeControlLimits(values, 2, 3).has_value());
  // The end may equal the size of the series but not pass it; here 6 is beyond the five values.
  EXPECT_FALSE(ComputeControlLimits(values, 3, 6).has_value());
  EXPECT_FALSE(ComputeControlLimits(std::vector<double>{}, 0, 0).has_value());
}

// Most patterns stand beside a near miss that differs in one respect: the side, the spacing or the
// count. The rules look at one side of the centre at a time, and a window need not be full: {2.5,
// 3.5} fires rule 2 at its second point. A run that goes on fires again at each further point, so
// nine values above the centre give rule 4 at 7 and at 8.
TEST(RunRules, FireOnTheirPatternsAndNotOnTheNearMisses) {
  // Centre 0, sigma 1: a value is its distance from the centre in sigmas.
  const ControlLimits l = LimitsFrom(0.0, 1.0);
  const struct {
    const char* what;
    std::vector<double> values;
    Fired fired;
  } cases[] = {
      {"in control", {0.5, -0.5, 1.5, -1.5, 0.2, -0.2}, {}},
      {"beyond 3 sigma, either side", {0, 3.5, 0, -3.2}, {{1, 1}, {1, 3}}},
      {"on the 3-sigma limit is inside", {0, 3.0, 0}, {}},
      {"two beyond 2 sigma from the first point on", {2.5, 3.5}, {{1, 1}, {2, 1}}},
      {"two of three beyond 2 sigma", {2.5, 0, 2.5}, {{2, 2}}},
      {"two of three, but on both sides", {2.5, 0, -2.5}, {}},
      {"two beyond 2 sigma, four apart", {2.5, 0, 0, 2.5}, {}},
      {"four of five beyond 1 sigma", {1.5, 1.5, 0, 1.5, 1.5}, {{3, 4}}},
      {"three of five beyond 1 sigma", {1.5, 0, 1.5, 0, 1.5}, {}},
      {"four of five below -1 sigma", {-1.5, -1.5, -1.5, 0, -1.5}, {{3, 4}}},
      {"eight in a row above the centre", {0.1, 0.2, 0.1, 0.3, 0.1, 0.2, 0.1, 0.4, 0.1},
       {{4, 7}, {4, 8}}},
      {"seven in a row, then one on the centre", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.0}, {}},
      {"the point that does not lie in the zone fires nothing",
       {2.5, 2.5, 0.5}, {{2, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Violations(c.values, l), c.fired) << c.what;
}

// The watcher sees one value at a time and must not need later ones to decide. Both ways have to
// agree on rule, index and order.
TEST(RunRules, TheLiveWatcherFiresAsTheWholeSeriesDoes) {
  const ControlLimits l = LimitsFrom(10.0, 0.5);
  const std::vector<double> values{10.2, 11.8, 10.1, 11.4, 10.6, 10.7, 10.8, 10.6, 10.9, 10.7,
                                   10.6, 8.2,  12.0, 10.0, 9.4,  9.3,  9.6,  9.2,  9.1};
  Fired live;
  RuleWatcher watcher(l);
  for (size_t i = 0; i < values.size(); ++i) {
    // One result can hold several rules at once; Fires picks them out. Asking in rising order
    // gives the same order within a point as the full list has.
    const unsigned fired = watcher.Add(values[i]);
    for (int rule = 1; rule <= 4; ++rule) {
      if (Fires(fired, rule)) live.push_back({rule, i});
    }
  }
  const Fired whole = Violations(values, l);
  // Two empty lists would agree as well and prove nothing.
  EXPECT_FALSE(whole.empty());
  EXPECT_EQ(live, whole);
}

// The viewer keeps only a summary of a long series' violations: it must say
// what the full list says.
TEST(RunRules, TheSummaryCountsListsAndMarksWhatTheFullListHolds) {
  const ControlLimits l = LimitsFrom(10.0, 0.5);
  const std::vector<double> values{10.2, 11.8, 10.1, 11.4, 10.6, 10.7, 10.8, 10.6, 10.9, 10.7,
                                   10.6, 8.2,  12.0, 10.0, 9.4,  9.3,  9.6,  9.2,  9.1};
  const std::vector<RuleViolation> full = FindRuleViolations(values, l);
  std::vector<uint32_t> points;
  for (const RuleViolation& v : full) {
    // The violations of one point stand next to each other in the full list, so looking at the
    // last entry is enough to keep each point once.
    if (points.empty() || points.back() != v.index) points.push_back(static_cast<uint32_t>(v.index));
  }
  // Point 7, for example, is at once the eighth in a row above the centre (rule 4) and one of at
  // least four in five beyond 1 sigma (rule 3).
  ASSERT_GT(full.size(), points.size());  // some point fires several rules
  // No entries, fewer than there are, and more than there are. The limit cuts only the listed
  // violations; the count and the marked points stay complete.
  for (const size_t listed : {size_t{0}, size_t{3}, full.size() + 5}) {
    const ViolationSummary summary = SummariseRuleViolations(values, l, listed);
    EXPECT_EQ(summary.count, full.size());
    EXPECT_EQ(summary.firedPoints, points);
    // Stops the test on a wrong size, because the loop below uses the same indexes into the full
    // list.
    ASSERT_EQ(summary.first.size(), std::min(listed, full.size()));
    for (size_t i = 0; i < summary.first.size(); ++i) {
      EXPECT_EQ(summary.first[i].rule, full[i].rule) << i;
      EXPECT_EQ(summary.first[i].index, full[i].index) << i;
      EXPECT_EQ(summary.first[i].value, full[i].value) << i;
    }
  }
}

// Four equal readings have moving ranges of 0, so both limits fall on the centre, 5. A reading of
// exactly 5 is still inside, while 5.001 is beyond and fires rule 1 alone, as one point is too few
// for the other rules.
TEST(RunRules, WithoutSpreadEveryDepartureIsBeyondTheLimits) {
  const std::vector<double> values{5, 5, 5, 5, 5.001};
  const auto l = ComputeControlLimits(values, 0, 4);
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->sigma, 0.0);
  EXPECT_EQ(Violations(values, *l), (Fired{{1, 4}}));
}

}  // namespace
}  // namespace torix
