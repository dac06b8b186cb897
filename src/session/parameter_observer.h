// What the parameter operations tell whoever shows them: a set that arrived,
// a setpoint the sensor taught, a threshold curve it stored. The session calls these at the
// moments the window used to write its controls.
#pragma once

#include <cstdint>

namespace torix {

class ParameterObserver {
 public:
  virtual ~ParameterObserver() = default;
  // A parameter set arrived from the sensor, now params.set as repaired.
  virtual void ParameterSetArrived() {}
  // The stored threshold curve is about to be read: the video graph shows.
  virtual void StoredCurveDue() {}
  // The sensor took a new setpoint, now the set's teachValue: teachValue
  // pixels, teachMm millimetres at the set's slope.
  virtual void SetpointTaught(uint16_t teachValue, double teachMm) {
    (void)teachValue;
    (void)teachMm;
  }
  // The curve the sensor made of a stored threshold has been read back and is
  // the AUTO curve in use (params.autoThdCurve).
  virtual void StoredThresholdCurveRead() {}
  // The set went to the sensor: it now has what the controls gave.
  virtual void SetSent() {}
};

}  // namespace torix
