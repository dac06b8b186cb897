/*
 * Derives the read-out values from one frame without touching any state, so the same input gives
 * the same result. JudgeMeasurement chains the helpers: clip the setpoint, clip the sensor's
 * tolerance and choose between it and the set's pair, clip the resulting limits, then compare
 * measValue. BuildPositionBar takes the setpoint and tolerances as given and draws around the
 * position that PositionOf picks by evalMode.
 */
#include "monitor/measurement_evaluation.h"

#include <algorithm>
#include <cmath>

#include "records/parameter_state.h"

namespace torix {
namespace {

// Raw values from 0x8000 up turn negative, so 65535 reads as -1 and the clips send it to their
// lower end.
int Signed(uint16_t raw) { return static_cast<int16_t>(raw); }

}  // namespace

ScanRate ScanRateOf(uint32_t cycleTimeUs) {
  if (cycleTimeUs == 0) return {0.0, 1};
  const double rate = 1000000.0 / cycleTimeUs;
  // Slow rates keep a decimal: 150000 microseconds gives 6.67 Hz, shown with one place, while 3000
  // gives 333.33, rounded to 333 with none.
  if (rate <= 10.0) return {rate, 1};
  return {std::round(rate), 0};
}

int ClipSetpoint(uint16_t reference, int pixelCount) {
  const int ref = Signed(reference);
  if (ref < 1) return 1;
  if (ref > pixelCount - 1) return pixelCount;
  return ref;
}

int ClipTolerance(uint16_t window, int pixelCount, int floor) {
  const int tol = Signed(window);
  if (tol < 1) return floor;
  if (tol > pixelCount - 1) return pixelCount;
  return tol;
}

std::optional<InputLamps> LampsFor(uint16_t inputState, uint16_t hardwareMode) {
  switch (inputState) {
    case 1: return InputLamps{true, false, false};
    case 2: return InputLamps{false, true, false};
    case 3: return InputLamps{true, true, false};
    case 4:
      // Only hardware with a housing button reports it.
      if (hardwareMode == 0) return std::nullopt;
      return InputLamps{false, true, true};
    case 6: return InputLamps{false, true, false};
    default: return InputLamps{};
  }
}

int AnalogOutputValue(const MeasurementFrame& f, uint16_t analogMode) {
  switch (analogMode) {
    case 1: return f.maxValue;
    case 2: return f.minValue;
    case 3: return static_cast<int>(f.maxValue) - static_cast<int>(f.minValue);
    default: return f.measValue;
  }
}

int PositionOf(const MeasurementFrame& f, uint16_t evalMode) {
  if (evalMode == 0) return f.leftEdge;
  if (evalMode == 1) return f.rightEdge;
  // A centre needs both edges.
  if (f.leftEdge == 0 || f.rightEdge == 0) return 1;
  // Integer division drops the half: edges 101 and 200 give 150.
  return (f.leftEdge + f.rightEdge) / 2;
}

TolerancePair TolerancesFor(const ParameterSet& set, int sensorTolerance) {
  if (set.toleranceMode > 0) return {sensorTolerance, sensorTolerance};
  return {set.upperTolerance, set.lowerTolerance};
}

Limits ClippedLimits(int ref, TolerancePair tol, int pixelCount) {
  Limits l{ref + tol.up, ref - tol.lo};
  if (l.high > pixelCount - 1) l.high = pixelCount - 1;
  if (l.low < 1) l.low = 1;
  return l;
}

bool WithinLimits(int value, Limits limits) { return value >= limits.low && value <= limits.high; }

PositionBar BuildPositionBar(const MeasurementFrame& f, uint16_t evalMode, int ref,
                             TolerancePair tol, const LineGeometry& line) {
  PositionBar bar;
  int position = PositionOf(f, evalMode);
  // The minPixel .. maxPixel window is applied first and the line itself last, so the cursor ends
  // within 1 .. pixelCount even if the window reaches beyond it.
  if (position < line.minPixel) position = line.minPixel;
  if (position > line.maxPixel) position = line.maxPixel;
  if (position < 1) position = 1;
  if (position > line.pixelCount) position = line.pixelCount;
  bar.cursor = position;

  if (f.edgeCount == 1) {
    // The side tests tell on which side of the single edge the object lies.
    if (f.sideTest1 < f.sideTest2) {
      bar.shadow = BarSpan{static_cast<double>(f.leftEdge), static_cast<double>(line.maxPixel)};
    } else {
      bar.shadow = BarSpan{1.0, static_cast<double>(f.leftEdge)};
    }
  } else if (f.edgeCount >= 2) {
    bar.shadow = BarSpan{static_cast<double>(f.leftEdge), static_cast<double>(f.rightEdge)};
  }

  const int lastInside = line.pixelCount - 1;
  if (evalMode == 2) {
    // Width: the setpoint is the distance between the edges, so each edge
    // gets its own band around where it should be.
    if (f.edgeCount == 0) return bar;
    // The upper tolerance widens both bands outwards and the lower one inwards, each by half,
    // because a width error is shared by the two edges. Position 500, ref 200, up 10 and lo 6 give
    // 395 to 403 on the left and 597 to 605 on the right.
    int leftFrom = position - ref / 2 - tol.up / 2;
    int leftTo = position - ref / 2 + tol.lo / 2;
    if (leftFrom < 0) leftFrom = 1;
    if (leftTo > lastInside) leftTo = line.pixelCount;
    bar.band[0] = {static_cast<double>(leftFrom), static_cast<double>(leftTo)};
    bar.band[1] = {static_cast<double>(position + ref / 2 - tol.lo / 2),
                   static_cast<double>(position + ref / 2 + tol.up / 2)};
    bar.bands = 2;
  } else {
    int from = ref - tol.lo;
    int to = ref + tol.up;
    if (from < 0) from = 1;
    if (to > lastInside) to = line.pixelCount;
    bar.band[0] = {static_cast<double>(from), static_cast<double>(to)};
    bar.bands = 1;
  }
  return bar;
}

double PixelsToMm(uint32_t umSlope, double pixels) { return umSlope * pixels / kSlopeToMm; }

Judgement JudgeMeasurement(const MeasurementFrame& f, const ParameterSet& set, int pixelCount) {
  Judgement j;
  j.setpoint = ClipSetpoint(f.reference, pixelCount);
  j.tolerances = TolerancesFor(set, ClipTolerance(f.toleranceWindow, pixelCount, 0));
  // The limits are clipped after the tolerances are applied: setpoint 1000 with 50 up on 1024
  // pixels gives 1023, so a measValue of 1024 is outside.
  j.inside = WithinLimits(f.measValue, ClippedLimits(j.setpoint, j.tolerances, pixelCount));
  return j;
}

}  // namespace torix
