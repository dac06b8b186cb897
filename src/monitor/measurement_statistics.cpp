/*
 * Values and limits gather in pixels in the session's StatisticsState with each frame; the text is
 * built from them only when a show is due, and the unit is chosen only then.
 */
#include "monitor/measurement_statistics.h"

#include "monitor/measurement_evaluation.h"
#include "session/sensor_session.h"

namespace torix {

void StartStatistics(SensorSession& sensor) {
  StatisticsState& s = sensor.statistics;
  s.values = RunningStats{};
  sensor.observers.monitor->StatisticsStarted();
  ShowStatistics(sensor);
}

void AddToStatistics(SensorSession& sensor) {
  StatisticsState& s = sensor.statistics;
  const MeasurementFrame& f = sensor.measurement;
  const int pixelCount = sensor.identity.hw.pixelCount;
  const int ref = ClipSetpoint(f.reference, pixelCount);
  const TolerancePair tol = TolerancesFor(sensor.params.set, ClipTolerance(f.toleranceWindow, pixelCount, 0));
  // The sum is not clipped to the line: setpoint 1020 with tolerance 10 gives 1030 even on 1024
  // pixels.
  s.upperLimit = ref + tol.up;
  s.lowerLimit = ref - tol.lo;
  AddValue(s.values, f.measValue);
  if (sensor.system.Timer() - s.shownAtS >= kStatisticsShowEveryS) ShowStatistics(sensor);
}

void ShowStatistics(SensorSession& sensor) {
  StatisticsState& s = sensor.statistics;
  const bool mm = sensor.params.mmMode == 1;
  // Millimetres per pixel; the gathered values stay in pixels, so the unit can change in mid-run.
  const double scale = mm ? PixelsToMm(sensor.params.set.umSlope, 1.0) : 1.0;
  const int decimals = mm ? sensor.identity.mmDecimals : 0;
  FormatStatistics(s.line.data(), s.line.size(), s.values,
                   CapabilityOf(s.values, s.lowerLimit, s.upperLimit), scale, decimals,
                   /*twoLines=*/true);
  sensor.observers.monitor->StatisticsShown(s.line.data());
  // Any show restarts the interval that AddToStatistics checks, including the one at the start.
  s.shownAtS = sensor.system.Timer();
}

}  // namespace torix
