#include "monitor/measurement_statistics.h"

#include "app/app.h"
#include "monitor/measurement_evaluation.h"

namespace torix {

void StartStatistics(App& app) {
  StatisticsState& s = app.statistics;
  s.values = RunningStats{};
  app.ui.SetCtrlAttr(kStatisticsText, Attr::Visible, 1);
  ShowStatistics(app);
}

void AddToStatistics(App& app) {
  StatisticsState& s = app.statistics;
  const MeasurementFrame& f = app.measurement;
  const int pixelCount = app.identity.hw.pixelCount;
  const int ref = ClipSetpoint(f.reference, pixelCount);
  const TolerancePair tol = TolerancesFor(app.params.set, ClipTolerance(f.toleranceWindow, pixelCount, 0));
  s.upperLimit = ref + tol.up;
  s.lowerLimit = ref - tol.lo;
  AddValue(s.values, f.measValue);
  if (app.ui.Timer() - s.shownAtS >= kStatisticsShowEveryS) ShowStatistics(app);
}

void ShowStatistics(App& app) {
  StatisticsState& s = app.statistics;
  const bool mm = app.params.mmMode == 1;
  const double scale = mm ? PixelsToMm(app.params.set.umSlope, 1.0) : 1.0;
  const int decimals = mm ? app.identity.mmDecimals : 0;
  FormatStatistics(s.line.data(), s.line.size(), s.values,
                   CapabilityOf(s.values, s.lowerLimit, s.upperLimit), scale, decimals);
  app.ui.SetCtrlText(kStatisticsText, s.line.data());
  s.shownAtS = app.ui.Timer();
}

void HideStatistics(App& app) { app.ui.SetCtrlAttr(kStatisticsText, Attr::Visible, 0); }

}  // namespace torix
