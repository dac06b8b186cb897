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

std::vector<int> SpcAlarms::Add(double value, double nowS) {
  std::vector<int> raised;
  if (!watcher_) {
    if (baseline_ == 0) return raised;
    collected_.push_back(value);
    if (collected_.size() == baseline_) {
      if (const auto limits = ComputeControlLimits(collected_, 0, collected_.size())) {
        watcher_.emplace(*limits);
      }
      collected_.clear();
      collected_.shrink_to_fit();
    }
    return raised;
  }
  for (const int rule : watcher_->Add(value)) {
    std::optional<double>& last = lastRaisedS_[static_cast<size_t>(rule)];
    if (last && nowS - *last < holdS_) continue;
    last = nowS;
    raised.push_back(rule);
  }
  return raised;
}

}  // namespace torix::gateway
