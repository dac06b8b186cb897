// The program's copy of the parameter set and the display tables derived
// from it (millimetre scale, threshold curves, the latest video profile).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/hardware_info.h"
#include "params/parameter_set.h"
#include "params/parameter_transfer.h"

namespace torix {

using SampleTable = std::array<int16_t, kVideoSamples>;

struct ParameterState {
  ParameterSet set;
  int32_t paraTarget = kTargetRam;
  std::string paraFilePath;  // parameter file chosen last (Send and Get share it)

  // Millimetre scale: mm = umSlope * pixels / 16384000.
  double mmPerPixel = 2048000.0 / 16384000.0;
  AxisTable mmAxis{};
  double fieldSizeMm = 0.0;
  int32_t mmMode = 0;              // 1 while millimetres are shown
  bool currentAxisIsMm = false;    // which table the graphs use as x

  std::array<uint16_t, kVideoSamples> videoSamples{};
  SampleTable fixedThdLine{};
  SampleTable storedThdCurve{};
  SampleTable autoThdCurve{};
  SampleTable scaledThdCurve{};
};

}  // namespace torix
