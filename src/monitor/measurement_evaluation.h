// Turning the latest measurement frame into what the read-outs show: values,
// verdict, lamps, the analog output and the position bar. Pure arithmetic;
// measurement_readouts.h writes the results on the window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "protocol/measurement_frame.h"
#include "protocol/parameter_set.h"

namespace torix {

inline constexpr uint32_t kVerdictBad = 0xFF0000;
inline constexpr uint32_t kVerdictGood = 0x008000;
inline constexpr uint32_t kShadowColour = 0xFF0000;
inline constexpr uint32_t kBandColour = 0x00FF00;
inline constexpr uint32_t kTriggeredBg = 0xC0C0C0;
inline constexpr uint32_t kUntriggeredBg = 0xE0E0E0;

// Evaluation rate in Hz and the decimal places it is shown with. A cycle
// time of 0 (no rate known) shows 0.
struct ScanRate {
  double value = 0.0;
  int decimals = 1;
};
ScanRate ScanRateOf(uint32_t cycleTimeUs);

// The sensor's setpoint, read as signed, inside 1 .. pixelCount.
int ClipSetpoint(uint16_t reference, int pixelCount);
// The sensor's tolerance, read as signed, inside floor .. pixelCount: the
// read-outs take 0 as the floor, the roll graph 1.
int ClipTolerance(uint16_t window, int pixelCount, int floor);

// The lamps for an input code; nothing when the code leaves them as they are
// (the housing button on hardware without one).
struct InputLamps {
  bool in0 = false;
  bool in1 = false;
  bool button = false;  // in1Lamp stands for the housing button ("BTN")
};
std::optional<InputLamps> LampsFor(uint16_t inputState, uint16_t hardwareMode);

// What the analog output carries, in pixels (mode 3: max - min, may be negative).
int AnalogOutputValue(const MeasurementFrame& frame, uint16_t analogMode);
// The position the bar's cursor shows, before clipping.
int PositionOf(const MeasurementFrame& frame, uint16_t evalMode);

struct TolerancePair {
  int up = 0;
  int lo = 0;
};
// The sensor's tolerance (already clipped) when it works it out itself,
// otherwise the set's own pair.
TolerancePair TolerancesFor(const ParameterSet& set, int sensorTolerance);

struct Limits {
  int high = 0;
  int low = 0;
};
// ref + up and ref - lo, clipped to the line: high at most pixelCount - 1,
// low at least 1.
Limits ClippedLimits(int ref, TolerancePair tol, int pixelCount);
// A value equal to a limit is inside.
bool WithinLimits(int value, Limits limits);

struct LineGeometry {
  int pixelCount = 1024;
  int minPixel = 1;
  int maxPixel = 1024;
};
struct BarSpan {
  double from = 0.0;
  double to = 0.0;
  bool operator==(const BarSpan&) const = default;
};
struct PositionBar {
  double cursor = 1.0;            // position cursor, clipped to the line
  std::optional<BarSpan> shadow;  // the object's shadow, upper half
  int bands = 0;                  // tolerance bands in use, lower half
  std::array<BarSpan, 2> band{};
};
PositionBar BuildPositionBar(const MeasurementFrame& frame, uint16_t evalMode, int ref,
                             TolerancePair tol, const LineGeometry& line);

// The setpoint (clipped) and the tolerance verdict the read-outs show for a
// frame.
struct Judgement {
  int setpoint = 0;
  TolerancePair tolerances;
  bool inside = false;
};
Judgement JudgeMeasurement(const MeasurementFrame& frame, const ParameterSet& set, int pixelCount);

// Millimetres of a pixel count with the set's slope.
double PixelsToMm(uint32_t umSlope, double pixels);

}  // namespace torix
