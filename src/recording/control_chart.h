// The individuals and moving-range chart (I-MR) of a series of measurements
// and the four Western Electric run rules: whether a process is still in
// control, not only in tolerance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace torix {

// d2 for moving ranges of two: sigma is estimated as the mean moving range
// over this, which a drift or a few outliers disturb far less than s.
inline constexpr double kD2ForTwo = 1.128;
// D4 for ranges of two: the moving range's upper limit over its mean.
inline constexpr double kD4ForTwo = 3.267;

struct ControlLimits {
  size_t baselineFirst = 0;  // samples [first, last) the limits come from
  size_t baselineLast = 0;
  double centre = 0.0;       // mean of the baseline
  double mrBar = 0.0;        // mean moving range of the baseline
  double sigma = 0.0;        // mrBar / d2
  double ucl = 0.0;          // centre ± 3 sigma
  double lcl = 0.0;
  double mrUcl = 0.0;        // D4 · mrBar; the moving range's lower limit is 0
};

// Limits from samples [first, last) of `values`; nothing with fewer than two
// samples there (no moving range) or a range outside the values.
std::optional<ControlLimits> ComputeControlLimits(std::span<const double> values, size_t first,
                                                  size_t last);
// Limits given as a centre and a sigma (no baseline).
ControlLimits LimitsFrom(double centre, double sigma);

// The four rules, each judged on one side of the centre at a time:
// 1 one point beyond 3 sigma; 2 two of three in a row beyond 2 sigma;
// 3 four of five in a row beyond 1 sigma; 4 eight in a row on one side.
// "Beyond" is strictly beyond: a point on a limit is inside it.
struct RuleViolation {
  int rule = 0;
  size_t index = 0;  // the point that completes the pattern
  double value = 0.0;
};
// Every violation over all of `values`, ordered by index, then rule. A
// point fires a rule only when it lies itself in the zone the rule counts,
// so each mark sits on a point that is part of the pattern.
std::vector<RuleViolation> FindRuleViolations(std::span<const double> values,
                                              const ControlLimits& limits);

// What a chart of a long series shows of its violations, without a list of
// all of them (a swinging million samples fire several million): how many,
// the first `listed` of FindRuleViolations' list, and each point that fired.
struct ViolationSummary {
  size_t count = 0;
  std::vector<RuleViolation> first;
  std::vector<uint32_t> firedPoints;  // ascending, each once
};
ViolationSummary SummariseRuleViolations(std::span<const double> values, const ControlLimits& limits,
                                         size_t listed);

// Watches a live series one value at a time with fixed limits: the same
// rules as FindRuleViolations, without keeping the series.
class RuleWatcher {
 public:
  explicit RuleWatcher(const ControlLimits& limits) : limits_(limits) {}
  // The rules the new value fires: bit 0 for rule 1 ... bit 3 for rule 4.
  // A mask, so that watching a fast sensor allocates nothing per value.
  unsigned Add(double value);

 private:
  ControlLimits limits_;
  double last_[8] = {};
  size_t count_ = 0;
};

inline bool Fires(unsigned rules, int rule) { return (rules >> (rule - 1)) & 1u; }

// The rule in words, for lists and reports.
const char* RuleText(int rule);

}  // namespace torix
