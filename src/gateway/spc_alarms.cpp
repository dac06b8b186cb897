/*
 * Collects a baseline, derives control limits from it and then checks each value against the run
 * rules, holding back repeated alarms. Fixed limits skip the baseline.
 */
#include "gateway/spc_alarms.h"

namespace torix::gateway {

SpcAlarms::SpcAlarms(size_t baseline, std::optional<ControlLimits> fixed, double holdS)
    : baseline_(baseline), fixed_(fixed), holdS_(holdS) {
  Restart();
}

void SpcAlarms::Restart() {
  collected_.clear();
  watcher_.reset();
  lastRaisedS_ = {};
  if (fixed_) watcher_.emplace(*fixed_);
}

unsigned SpcAlarms::Add(double value, double nowS) {
  unsigned raised = 0;
  if (!watcher_) {
    if (baseline_ == 0) return raised;
    collected_.push_back(value);
    if (collected_.size() == baseline_) {
      if (const auto limits = ComputeControlLimits(collected_, 0, collected_.size())) {
        // A run that starts inside the baseline counts, as on a record file;
        // the baseline's own points raise nothing.
        watcher_.emplace(*limits);
        for (const double v : collected_) (void)watcher_->Add(v);
      }
      // Also emptied when no limits could be computed: the next value then starts a new baseline.
      collected_.clear();
      collected_.shrink_to_fit();
    }
    return raised;
  }
  const unsigned fired = watcher_->Add(value);
  for (int rule = 1; rule <= 4; ++rule) {
    if (!Fires(fired, rule)) continue;
    std::optional<double>& last = lastRaisedS_[static_cast<size_t>(rule)];
    // A held-back alarm does not renew the hold: with 60 s, alarms at 0, 30 and 60 raise the first
    // and third.
    if (last && nowS - *last < holdS_) continue;
    last = nowS;
    raised |= 1u << (rule - 1);
  }
  return raised;
}

}  // namespace torix::gateway
