/*
 * Derives control limits from a baseline stretch of a series and tests points against four run
 * rules. RulesOfNewest alone evaluates the rules: the two batch functions reach it through
 * EachFiringPoint, which slides a window over the series, and RuleWatcher::Add passes the window
 * it keeps, so live and batch results agree for the same limits. Fired rules travel as a bit mask
 * that Fires reads back.
 */
#include "recording/control_chart.h"

#include <cmath>

namespace torix {
namespace {

// Sigmas from the centre, signed.
double Zone(double value, const ControlLimits& l) {
  if (l.sigma > 0.0) return (value - l.centre) / l.sigma;
  // Without spread every departure counts as beyond any limit.
  if (value > l.centre) return INFINITY;
  if (value < l.centre) return -INFINITY;
  return 0.0;
}

// The rules the newest of `window` (oldest first, at most 8 values) fires,
// as a mask.
unsigned RulesOfNewest(const double* window, size_t n, const ControlLimits& l) {
  unsigned fired = 0;
  const double newest = Zone(window[n - 1], l);
  for (const int side : {1, -1}) {
    // Mirroring by side lets the same greater-than tests serve both sides: a newest point at -2.5
    // sigma becomes 2.5 when side is -1. A point on the centre gives 0 and fires nothing.
    const double z = newest * side;
    // Of the last k values, or all there are so far.
    auto beyondInLast = [&](size_t k, double sigmas) {
      size_t count = 0;
      // The comparison keeps the unsigned n - k from wrapping while the window is still shorter
      // than k.
      for (size_t i = n > k ? n - k : 0; i < n; ++i) {
        if (Zone(window[i], l) * side > sigmas) ++count;
      }
      return count;
    };
    if (z > 3.0) fired |= 1u;
    // The count includes the newest point: zones 2.5, 0.4, 2.1 count two and fire.
    if (z > 2.0 && beyondInLast(3, 2.0) >= 2) fired |= 2u;
    if (z > 1.0 && beyondInLast(5, 1.0) >= 4) fired |= 4u;
    if (z > 0.0 && n >= 8 && beyondInLast(8, 0.0) == 8) fired |= 8u;
  }
  return fired;
}

}  // namespace

std::optional<ControlLimits> ComputeControlLimits(std::span<const double> values, size_t first,
                                                  size_t last) {
  // The order matters: last - first is only taken once first < last is known.
  if (last > values.size() || first >= last || last - first < 2) return std::nullopt;
  double sum = 0.0;
  double mrSum = 0.0;
  for (size_t i = first; i < last; ++i) {
    sum += values[i];
    // The first sample has no predecessor inside the baseline, so n samples give n - 1 ranges: 10,
    // 12, 11 give 2 and 1, mean 1.5, sigma about 1.33.
    if (i > first) mrSum += std::fabs(values[i] - values[i - 1]);
  }
  const double n = static_cast<double>(last - first);
  ControlLimits l = LimitsFrom(sum / n, mrSum / (n - 1.0) / kD2ForTwo);
  l.baselineFirst = first;
  l.baselineLast = last;
  return l;
}

ControlLimits LimitsFrom(double centre, double sigma) {
  ControlLimits l;
  l.centre = centre;
  l.sigma = sigma;
  l.mrBar = sigma * kD2ForTwo;
  l.ucl = centre + 3.0 * sigma;
  l.lcl = centre - 3.0 * sigma;
  l.mrUcl = kD4ForTwo * l.mrBar;
  return l;
}

namespace {

// fn(index, rules fired there) for each point that fires one at least.
template <class Fn>
void EachFiringPoint(std::span<const double> values, const ControlLimits& limits, Fn fn) {
  for (size_t i = 0; i < values.size(); ++i) {
    // At index 9 the window is the eight values from index 2 to 9; at index 2 it is the first
    // three.
    const size_t n = i + 1 < 8 ? i + 1 : 8;
    const unsigned fired = RulesOfNewest(values.data() + i + 1 - n, n, limits);
    if (fired != 0) fn(i, fired);
  }
}

}  // namespace

std::vector<RuleViolation> FindRuleViolations(std::span<const double> values,
                                              const ControlLimits& limits) {
  std::vector<RuleViolation> out;
  EachFiringPoint(values, limits, [&](size_t i, unsigned fired) {
    for (int rule = 1; rule <= 4; ++rule) {
      if (Fires(fired, rule)) out.push_back({rule, i, values[i]});
    }
  });
  return out;
}

ViolationSummary SummariseRuleViolations(std::span<const double> values, const ControlLimits& limits,
                                         size_t listed) {
  ViolationSummary out;
  EachFiringPoint(values, limits, [&](size_t i, unsigned fired) {
    out.firedPoints.push_back(static_cast<uint32_t>(i));
    for (int rule = 1; rule <= 4; ++rule) {
      if (!Fires(fired, rule)) continue;
      ++out.count;
      // Counting goes on after the list is full, so count can exceed its size.
      if (out.first.size() < listed) out.first.push_back({rule, i, values[i]});
    }
  });
  return out;
}

unsigned RuleWatcher::Add(double value) {
  constexpr size_t kWindow = 8;
  // Dropping the oldest value keeps the array oldest first, as RulesOfNewest expects.
  if (count_ == kWindow) {
    for (size_t i = 1; i < kWindow; ++i) last_[i - 1] = last_[i];
    --count_;
  }
  last_[count_++] = value;
  return RulesOfNewest(last_, count_, limits_);
}

const char* RuleText(int rule) {
  switch (rule) {
    case 1:
      return "one point beyond 3 sigma";
    case 2:
      return "two of three beyond 2 sigma on one side";
    case 3:
      return "four of five beyond 1 sigma on one side";
    case 4:
      return "eight in a row on one side of the centre";
    default:
      return "unknown rule";
  }
}

}  // namespace torix
