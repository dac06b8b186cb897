// The program's copy of the parameter set and the display tables derived
// from it (millimetre scale, threshold curves, the latest video profile).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/hardware_info.h"
#include "protocol/parameter_set.h"
#include "records/unlisted_values.h"

namespace torix {

// Where Send and Get move the set.
enum ParaTarget : int32_t { kTargetRam = 1, kTargetEeprom = 2, kTargetFile = 3 };

using SampleTable = std::array<int16_t, kVideoSamples>;
using VideoTable = std::array<uint16_t, kVideoSamples>;

// mm = umSlope * pixels / 16384000 (umSlope is micrometres per pixel x 16384).
inline constexpr double kSlopeToMm = 16384000.0;

struct ParameterState {
  ParameterSet set;
  // The set of the sensor on the link has been read since it was connected.
  // Until then the controls hold the program's start values or another
  // sensor's: sending them would overwrite this sensor's settings unseen.
  bool sensorSetRead = false;
  int32_t paraTarget = kTargetRam;
  // The output mode of the set last sent to or read from the sensor: how it
  // delivers its values now. -1 while no set has passed the link.
  int32_t sensorRs232Mode = -1;
  std::string paraFilePath;  // parameter file chosen last (Send and Get share it)
  // Extra drop-down items and widened sliders for values the layout has no
  // place for.
  UnlistedValues unlisted;
  // A value a slider or numeric cannot show as it came (below or above its
  // range, finer than its steps): the control shows the nearest it can, and
  // Send returns `value` while the control still shows `shown` and the user
  // has not moved it. By control name.
  struct HeldValue {
    uint32_t value = 0;
    double shown = 0.0;
  };
  std::map<std::string, HeldValue, std::less<>> heldValues;
  // The set as the sensor has it, as far as the program knows: the one last
  // sent with success or read from it (as repaired for the controls).
  ParameterSet sensorCopy;
  bool sensorCopyKnown = false;
  // Controls whose value differs from sensorCopy: marked as not sent.
  std::set<std::string, std::less<>> unsentControls;
  bool previewLabelShown = false;  // the video graph says its threshold is a preview

  // Millimetre scale: mm = umSlope * pixels / 16384000.
  double mmPerPixel = 2048000.0 / kSlopeToMm;
  AxisTable mmAxis{};
  double fieldSizeMm = 0.0;
  int32_t mmMode = 0;            // 1 while millimetres are shown
  bool currentAxisIsMm = false;  // which table the graphs use as x

  VideoTable videoSamples{};
  // How many of videoSamples the last video reply carried; the rest are 0.
  size_t videoSamplesReceived = 0;
  SampleTable fixedThdLine{};
  SampleTable storedThdCurve{};
  SampleTable autoThdCurve{};
  SampleTable scaledThdCurve{};

  // Scratch for the graph calls, kept here so a video cycle allocates nothing
  // once the capacity is there.
  std::vector<double> plotX;
  std::vector<double> plotY;
};

// fullScale x percent / 100, truncated; wide arithmetic because an
// unrepaired percentage straight from a control may be up to 65535.
inline int16_t ThresholdLevel(uint16_t fullScale, uint16_t percent) {
  return static_cast<int16_t>(static_cast<uint32_t>(fullScale) * percent / 100u);
}

inline void FillThresholdLevel(SampleTable& table, uint16_t fullScale, uint16_t percent) {
  table.fill(ThresholdLevel(fullScale, percent));
}

// The x table the graphs draw over.
inline const AxisTable& CurrentAxis(const ParameterState& params, const IdentityState& identity) {
  return params.currentAxisIsMm ? params.mmAxis : identity.pixelAxis;
}

}  // namespace torix
