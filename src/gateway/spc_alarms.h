// The live control chart of one sensor: limits from the first frames after
// an identification (or fixed ones), the run rules on every value after
// them, and at most one alarm per rule per hold time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "recording/control_chart.h"

namespace torix::gateway {

class SpcAlarms {
 public:
  // `baseline` frames set the limits unless `fixed` ones are given; 0 and
  // none: nothing is watched.
  SpcAlarms(size_t baseline, std::optional<ControlLimits> fixed, double holdS);

  // A new sensor (or the same one identified again): a baseline starts over.
  void Restart();
  // The rules to raise for this value at `nowS`, after the hold, as a mask
  // (see Fires).
  unsigned Add(double value, double nowS);
  bool Watching() const { return watcher_.has_value(); }

 private:
  size_t baseline_;
  std::optional<ControlLimits> fixed_;
  double holdS_;
  std::vector<double> collected_;
  std::optional<RuleWatcher> watcher_;
  std::array<std::optional<double>, 5> lastRaisedS_{};
};

}  // namespace torix::gateway
