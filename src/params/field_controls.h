// Which of the window's controls shows each field of the parameter set. The
// window reads and writes its controls by this table, and the limits a
// parameter file is checked against come from the same controls.
#pragma once

#include <cstdint>

#include "protocol/parameter_set.h"

namespace torix {

// Controls addressed by more than the table.
inline constexpr const char* kPowerSlider = "SLIDEpower";
inline constexpr const char* kExposureSlider = "SLIDEIntegrationTime";
inline constexpr const char* kThresholdSlider = "SLIDEVideoThreshold";
inline constexpr const char* kSlopeNumeric = "NUMslope";
inline constexpr const char* kTeachNumeric = "NEDITTeach";
inline constexpr const char* kEvalBeginNumeric = "NEDITEdgeLeft";
inline constexpr const char* kEvalEndNumeric = "NEDITEdgeRight";
inline constexpr const char* kToleranceUpNumeric = "NEDITToleranceUP";
inline constexpr const char* kToleranceLoNumeric = "NEDITToleranceLO";
inline constexpr const char* kTriggerPixelNumeric = "NUMtrgPix";

// The fields whose control holds the plain number (drop-down values,
// switches, pixel numerics, the power slider). The exposure (ms on its
// slider), the two thresholds (one slider) and the slope (µm per pixel)
// are converted on the way and have controls of their own above.
struct FieldControl {
  const char* control;
  uint16_t ParameterSet::*field;
};
inline constexpr FieldControl kFieldControls[] = {
    // mainPanel: the evaluation window
    {kEvalBeginNumeric, &ParameterSet::evalBegin},
    {kEvalEndNumeric, &ParameterSet::evalEnd},
    // TabEvaluation
    {"DROPevalmode", &ParameterSet::evalMode},
    {"DROPtolMode", &ParameterSet::toleranceMode},
    {"DROPpolarity", &ParameterSet::polarity},
    {"DROPaverage", &ParameterSet::average},
    {"DROPanaMode", &ParameterSet::analogMode},
    {"BINSWoutMode", &ParameterSet::outputMode},
    {"DROPzoomMode", &ParameterSet::analogZoomMode},
    {kToleranceUpNumeric, &ParameterSet::upperTolerance},
    {kToleranceLoNumeric, &ParameterSet::lowerTolerance},
    {kTeachNumeric, &ParameterSet::teachValue},
    // TabLight
    {kPowerSlider, &ParameterSet::power},
    {"DROPpowerMode", &ParameterSet::powerMode},
    {"DROPbgMode", &ParameterSet::backgroundMode},
    {"DROPledSource", &ParameterSet::ledSource},
    {"DROP_FilterType", &ParameterSet::filterType},
    {"DROPvthdmode", &ParameterSet::videoThdMode},
    // TabTrigger
    {"DROP_TrigMode", &ParameterSet::extTriggerMode},
    {"DROPhardware", &ParameterSet::hardwareMode},
    {kTriggerPixelNumeric, &ParameterSet::triggerPixel},
    {"DROPopMode", &ParameterSet::ccdOpMode},
    {"DROPintrgMode", &ParameterSet::intTriggerMode},
    // TabRecorder, TabConnection
    {"DROPrs232mode", &ParameterSet::rs232Mode},
    {"DROPBaudRate", &ParameterSet::rs232Baudrate},
};

// The control of a 16-bit field, the exposure slider and the threshold
// slider included; nullptr for none.
inline const char* ControlOfField(uint16_t ParameterSet::*field) {
  if (field == &ParameterSet::exposureTime) return kExposureSlider;
  if (field == &ParameterSet::videoThdFix || field == &ParameterSet::videoThdAuto) return kThresholdSlider;
  for (const FieldControl& c : kFieldControls) {
    if (c.field == field) return c.control;
  }
  return nullptr;
}

}  // namespace torix
