// The parameter operations' results on the window's controls.
#pragma once

#include <cstdint>

#include "session/parameter_observer.h"

namespace torix {

struct App;

class ParameterWindow final : public ParameterObserver {
 public:
  explicit ParameterWindow(App& app) : app_(app) {}

  // Every control shows the set, with the couplings between them.
  void ParameterSetArrived() override;
  // The video graph takes the roll graph's place to show the stored curve.
  void StoredCurveDue() override;

  // The teach numeric, its millimetre read-out and cursor 1 of the position bar.
  void SetpointTaught(uint16_t teachValue, double teachMm) override;
  // The profile redrawn with the sensor's curve.
  void StoredThresholdCurveRead() override;
  // The marks of values not sent go, and the threshold is no preview.
  void SetSent() override;

 private:
  App& app_;
};

}  // namespace torix
