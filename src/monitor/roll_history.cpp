/*
 * Turns one measurement frame and the parameter set into a roll cycle: six trace values, the
 * tolerances in millimetres and the axis range to draw them in. ComputeRollCycle works in pixels
 * up to the final step, where limits and window are already clamped, and only then scales to
 * millimetres if asked. PushRollGroup takes such a group into a flat history owned by the caller;
 * nothing is kept here between cycles.
 */
#include "monitor/roll_history.h"

#include <algorithm>
#include <cmath>

#include "monitor/measurement_evaluation.h"

namespace torix {
namespace {

// Around a setpoint with a narrow tolerance the window is at least this wide
// each side, and widens by a margin once the value leaves it.
constexpr int kNarrowTolerance = 40;
constexpr int kNarrowMargin = 60;
constexpr int kWideMargin = 100;

struct Window {
  int low = 0;
  int high = 0;
};

// The margin counts from the value, not from the window edge, so an outlying trace keeps clear of
// the border. With ref 500 and tol 10 the edge is 460, and a value of 450 moves it to 390.
int WindowLow(int ref, int tol, int value) {
  if (tol < kNarrowTolerance) {
    const int low = ref - kNarrowTolerance;
    return value < low ? value - kNarrowMargin : low;
  }
  const int low = ref - 2 * tol;
  return value < low ? value - kWideMargin : low;
}

int WindowHigh(int ref, int tol, int value) {
  if (tol < kNarrowTolerance) {
    const int high = ref + kNarrowTolerance;
    return value > high ? value + kNarrowMargin : high;
  }
  const int high = ref + 2 * tol;
  return value > high ? value + kWideMargin : high;
}

}  // namespace

RollCycle ComputeRollCycle(const MeasurementFrame& f, const ParameterSet& set,
                           const RollScale& scale, bool mm, bool zoom) {
  const int pc = scale.pixelCount;
  const int value = f.measValue;
  int maxTrace = value;
  int minTrace = value;
  switch (set.analogMode) {
    case 0:
      break;
    case 1:
      maxTrace = f.maxValue;
      break;
    case 2:
      // The sensor reports pixelCount - 1 while it has no minimum yet.
      minTrace = f.minValue == pc - 1 ? 1 : f.minValue;
      break;
    case 3:
      maxTrace = f.maxValue;
      minTrace = f.minValue;
      break;
    default:
      maxTrace = 1;
      minTrace = pc - 1;
      break;
  }

  const int ref = ClipSetpoint(f.reference, pc);
  const int tol = ClipTolerance(f.toleranceWindow, pc, 1);
  RollCycle c;
  int high = 0;
  int low = 0;
  Window w;
  // A positive mode uses one clipped tolerance on both sides; otherwise the set's separate upper
  // and lower tolerances apply, and each side of the window follows its own.
  if (set.toleranceMode > 0) {
    c.upperTolMm = c.lowerTolMm = PixelsToMm(set.umSlope, tol);
    high = ref + tol;
    low = ref - tol;
    w = {WindowLow(ref, tol, value), WindowHigh(ref, tol, value)};
  } else {
    c.upperTolMm = PixelsToMm(set.umSlope, set.upperTolerance);
    c.lowerTolMm = PixelsToMm(set.umSlope, set.lowerTolerance);
    high = ref + set.upperTolerance;
    low = ref - set.lowerTolerance;
    w = {WindowLow(ref, set.lowerTolerance, value), WindowHigh(ref, set.upperTolerance, value)};
  }
  high = std::min(high, pc - 1);
  low = std::max(low, 1);
  w.high = std::min(w.high, pc - 1);
  w.low = std::max(w.low, 1);

  c.group = {static_cast<double>(high), static_cast<double>(low),   static_cast<double>(ref),
             static_cast<double>(value), static_cast<double>(minTrace),
             static_cast<double>(maxTrace)};
  // Copied before the scaling below, so these stay pixels even when the group turns into
  // millimetres.
  c.pixels = c.group;
  c.mm = mm;
  double fullMax = pc;
  double windowLow = w.low;
  double windowHigh = w.high;
  // At 0.125 mm per pixel a window of 460 to 540 is 57.5 to 67.5 mm and becomes 57 to 68.
  if (mm) {
    for (double& v : c.group) v *= scale.mmPerPixel;
    c.decimals = scale.mmDecimals;
    fullMax = std::ceil(scale.fieldSizeMm);
    // Whole millimetres that still hold the window.
    windowLow = std::trunc(w.low * scale.mmPerPixel);
    windowHigh = std::ceil(w.high * scale.mmPerPixel);
  }
  c.axisMin = zoom ? windowLow : 0.0;
  c.axisMax = zoom ? windowHigh : fullMax;
  return c;
}

void PushRollGroup(std::array<double, kRollHistorySize>& history,
                   const std::array<double, kRollTraces>& group) {
  // The shift must come first, as it frees the last group's place; copying forward is valid here
  // because the destination starts before the source.
  std::copy(history.begin() + kRollTraces, history.end(), history.begin());
  std::copy(group.begin(), group.end(), history.end() - kRollTraces);
}

}  // namespace torix
