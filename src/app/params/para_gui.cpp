#include "app/params/para_gui.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "session/sensor_session.h"
#include "app/monitor/video_graph.h"
#include "app/params/control_couplings.h"
#include "app/params/unlisted_value_controls.h"
#include "app/params/unsent_edits.h"
#include "params/field_controls.h"
#include "params/control_limits.h"
#include "params/fixed_point.h"
#include "params/parameter_repair.h"
#include "platform/control_table.h"

namespace torix {
namespace {

constexpr uint32_t kGrey = 0xA0A0A0;

constexpr const char* kPowerModeList = "DROPpowerMode";
constexpr const char* kBgModeList = "DROPbgMode";
constexpr const char* kEvalModeList = "DROPevalmode";
constexpr const char* kToleranceUp = kToleranceUpNumeric;
constexpr const char* kToleranceLo = kToleranceLoNumeric;

// A drop-down shows every value the repair lets through, also one its
// layout has no item for, so the next Send returns the value unchanged.
void ShowListValue(SensorSession& sensor, Platform& ui, const char* list, int value) {
  ShowListValue(ui, sensor.params.unlisted, list, value);
}

bool IsDropDown(const char* control) {
  const ControlSpec* entry = FindControl(control);
  return entry != nullptr && entry->kind == ControlKind::DropDown;
}

void SetDimmed(Platform& ui, const char* control, bool dimmed) {
  ui.SetCtrlAttribute(control, Attr::Dimmed, dimmed ? 1 : 0);
}

void ShowEvalModeText(SensorSession& sensor, Platform& ui) {
  const int index = sensor.params.set.evalMode;
  if (index < ui.ListItemCount(kEvalModeList)) {
    ui.SetCtrlText("evalModeText", ui.GetListItemLabel(kEvalModeList, index));
  }
}

void RefreshFixedThdLine(SensorSession& sensor) {
  FillThresholdLevel(sensor.params.fixedThdLine, sensor.identity.videoFullScale,
                     sensor.params.set.videoThdFix);
}

// Light source 0 and 3 have no dynamic power control.
void RefillPowerModeForSource(SensorSession& sensor, Platform& ui) {
  const uint16_t source = sensor.params.set.ledSource;
  const bool noDynPower = source == 0 || source == 3;
  if (noDynPower) {
    SetDimmed(ui, kBgModeList, true);
    ui.SetCtrlInt(kBgModeList, 0);
  } else {
    SetDimmed(ui, kBgModeList, false);
  }
  RefillPowerModeList(ui, !noDynPower);
  // A set may still ask for DYN POWER with such a source; the list shows
  // it as an extra item rather than have the next Send change it.
  ShowListValue(sensor, ui, kPowerModeList, sensor.params.set.powerMode);
  if (noDynPower) SetDimmed(ui, kPowerSlider, false);
  // Source 3 is switched, not dimmed: the slider acts as an on/off control.
  if (source == 3) ui.SetCtrlInt(kPowerSlider, sensor.params.set.power > 500 ? 1000 : 0);
}

void ShowVideoThreshold(SensorSession& sensor, Platform& ui) {
  ParameterState& p = sensor.params;
  const AxisTable& axis = CurrentAxis(p, sensor.identity);
  if (p.set.videoThdMode == 0) {
    ShowThresholdOnSlider(sensor, ui, p.set.videoThdFix);
    SetDimmed(ui, "CBTNSaveThreshold", true);
    RefreshFixedThdLine(sensor);
    PlotVideo(sensor, ui, p.videoSamples, p.fixedThdLine, axis);
  } else {
    ShowThresholdOnSlider(sensor, ui, p.set.videoThdAuto);
    SetDimmed(ui, "CBTNSaveThreshold", false);
    PlotVideo(sensor, ui, p.videoSamples, p.autoThdCurve, axis);
  }
}

struct TolerancePair {
  uint16_t up;
  uint16_t lo;
};

TolerancePair ShowTolerances(SensorSession& sensor, Platform& ui) {
  const ParameterSet& s = sensor.params.set;
  SetToleranceEditsDimmed(ui, ToleranceEditsLocked(s.hardwareMode, s.toleranceMode));
  SetDimmed(ui, "DROPtolMode", false);
  TolerancePair shown{s.upperTolerance, s.lowerTolerance};
  if (s.toleranceMode > 0) {
    const uint16_t window = sensor.measurement.ToleranceWindow();
    if (window != 0) shown = {window, window};
  }
  ui.SetCtrlInt(kToleranceUp, shown.up);
  ui.SetCtrlInt(kToleranceLo, shown.lo);
  return shown;
}

struct ExposureLimit {
  double minimum;  // the slider's minimum in this CCD mode
  double raised;   // what a shown value below it becomes
};

ExposureLimit MinimumExposure(const SensorSession& sensor) {
  const int mode = sensor.params.set.ccdOpMode;
  const double minimum = ExposureSliderMinimumMs(sensor.identity.minExposureMs, mode);
  // In mode 1 rounded down to a tenth; the small allowance keeps a whole
  // tenth from losing one to binary rounding.
  if (mode == 1) return {minimum, std::floor(minimum * 10.0 + 1e-9) / 10.0};
  return {minimum, minimum};
}

void ApplyMinimumExposure(SensorSession& sensor, Platform& ui) {
  const ExposureLimit limit = MinimumExposure(sensor);
  ui.SetCtrlAttribute(kExposureSlider, Attr::MinValue, limit.minimum);
  if (ui.GetCtrlDouble(kExposureSlider) < limit.minimum)
    ui.SetCtrlDouble(kExposureSlider, limit.raised);
}

void ShowResolution(SensorSession& sensor, Platform& ui) {
  const int microns = ResolutionMicrons(sensor.identity.hw.articleCode, sensor.params.set.ccdOpMode);
  if (microns == 0) return;
  const std::string text = ResolutionText(microns);
  ui.ReplaceTextBoxLine("hwDescriptionText", 1, text);
  sensor.identity.hwDescriptionText[1] = text;
}

void ShowPositionBar(SensorSession& sensor, Platform& ui) {
  const double pixels = sensor.identity.hw.pixelCount;
  const ParameterSet& s = sensor.params.set;
  ui.SetAxisRange("positionGraph", Axis::X, 1.0, pixels);
  ui.SetGraphCursor("positionGraph", 2, s.evalBegin, 0.75);
  ui.SetGraphCursor("positionGraph", 3, s.evalEnd, 0.75);
  // The background replaces what the bar showed; every set shown would
  // otherwise leave one more rectangle behind.
  ui.DeleteGraphPlot("positionGraph", -1, false);
  ui.PlotRectangle("positionGraph", 0.0, 0.0, pixels, 1.0, kGrey, kGrey);
}

}  // namespace

void ShowThresholdOnSlider(SensorSession& sensor, Platform& ui, uint16_t percent) {
  ShowSliderValue(ui, sensor.params.unlisted, kThresholdSlider, percent);
}

void RefillPowerModeList(Platform& ui, bool withDynPower) {
  ui.ClearListItems(kPowerModeList);
  ui.InsertListItem(kPowerModeList, -1, "STATIC", 0);
  if (withDynPower) ui.InsertListItem(kPowerModeList, -1, "DYN POWER", 1);
  ui.InsertListItem(kPowerModeList, -1, "DYN EXPOSE", 2);
}

std::string ResolutionText(int microns) {
  return "resolution\t\t\t\t= +/- " + std::to_string(microns) + "\u00B5m";
}

int ResolutionMicrons(uint32_t articleCode, int ccdOpMode) {
  struct Row {
    uint32_t codes[2];
    int microns[3];  // CCD modes 0 (and any other), 1, 2
  };
  static constexpr Row kRows[] = {
      {{571611, 571452}, {10, 15, 20}}, {{571702, 571702}, {14, 20, 28}},
      {{571453, 571490}, {20, 30, 40}}, {{571674, 571204}, {30, 45, 60}},
      {{571467, 571629}, {40, 60, 80}},
  };
  const int column = (ccdOpMode == 1 || ccdOpMode == 2) ? ccdOpMode : 0;
  for (const Row& row : kRows) {
    if (articleCode == row.codes[0] || articleCode == row.codes[1]) return row.microns[column];
  }
  return 0;
}

void ApplyDisplayUnit(SensorSession& sensor, Platform& ui, AxisLabelDecimals labels) {
  ParameterState& p = sensor.params;
  const bool mm = ui.GetCtrlInt("unitSwitch") != 0;
  p.mmMode = mm ? 1 : 0;
  p.currentAxisIsMm = mm;
  if (mm) {
    ui.SetAxisRange("GRAPHRaw", Axis::YLeft, 1.0, std::ceil(p.fieldSizeMm));
    ui.SetAxisRange("GRAPHVideo", Axis::X, 0.0, p.fieldSizeMm);
    ui.SetCtrlText("axisLabel", "Linear-image-sensor [mm]");
  } else {
    ui.SetAxisRange("GRAPHRaw", Axis::YLeft, 1.0, sensor.identity.videoFullScale);
    ui.SetAxisRange("GRAPHVideo", Axis::X, 1.0, sensor.identity.hw.pixelCount);
    ui.SetCtrlText("axisLabel", "linear-image-sensor [pixel]");
  }
  if (labels == AxisLabelDecimals::Set) ui.SetAxisPrecision("GRAPHVideo", Axis::X, mm ? 1 : 0);
  const int decimals = mm ? sensor.identity.mmDecimals : 0;
  for (const char* c : {"analogValueDisplay", "maxDisplay", "minDisplay"}) {
    ui.SetCtrlAttribute(c, Attr::Precision, decimals);
  }
}

void ShowToleranceMillimetres(SensorSession& sensor, Platform& ui, uint16_t upper, uint16_t lower) {
  const double mmPerPixel = sensor.params.mmPerPixel;
  for (const char* c : {"upperTolMmDisplay", "upperTolMmEval"}) {
    ui.SetCtrlDouble(c, upper * mmPerPixel);
  }
  for (const char* c : {"lowerTolMmDisplay", "lowerTolMmEval"}) {
    ui.SetCtrlDouble(c, lower * mmPerPixel);
  }
  ui.SetCtrlDouble("teachMmDisplay", sensor.params.set.teachValue * mmPerPixel);
}

void RefreshDisplayUnit(SensorSession& sensor, Platform& ui) {
  UpdateMmScale(sensor, sensor.params.set.umSlope);
  ApplyDisplayUnit(sensor, ui);
}

namespace {

// The set the controls give, over `s`, as they show it now.
void ReadControls(Platform& ui, ParameterSet& s) {
  for (const FieldControl& c : kFieldControls)
    s.*c.field = static_cast<uint16_t>(ui.GetCtrlInt(c.control));
  // The slider shows milliseconds; the sensor takes whole tenths, in µs.
  const double exposureMs = ui.GetCtrlDouble(kExposureSlider);
  s.exposureTime = static_cast<uint16_t>(std::lround(exposureMs * 10.0) * 100);
  s.umSlope = TruncateToU32(ui.GetCtrlDouble(kSlopeNumeric) * kSlopeScale);

  // One slider serves both thresholds; the mode says which one it shows.
  const auto threshold = static_cast<uint16_t>(ui.GetCtrlInt(kThresholdSlider));
  (s.videoThdMode == 0 ? s.videoThdFix : s.videoThdAuto) = threshold;
}

// The sliders and numerics, each with the field it gives: a value one of
// them cannot show is held for it.
struct HeldField {
  const char* control;
  uint16_t ParameterSet::*field;  // nullptr: the slope
};
constexpr HeldField kHeldFields[] = {
    {kEvalBeginNumeric, &ParameterSet::evalBegin},
    {kEvalEndNumeric, &ParameterSet::evalEnd},
    {kToleranceUpNumeric, &ParameterSet::upperTolerance},
    {kToleranceLoNumeric, &ParameterSet::lowerTolerance},
    {kTeachNumeric, &ParameterSet::teachValue},
    {kPowerSlider, &ParameterSet::power},
    {kTriggerPixelNumeric, &ParameterSet::triggerPixel},
    {kExposureSlider, &ParameterSet::exposureTime},
    {kThresholdSlider, nullptr},
    {kSlopeNumeric, nullptr},
};

uint32_t FieldValue(const HeldField& h, const ParameterSet& s) {
  if (h.field != nullptr) return s.*h.field;
  if (std::string_view(h.control) == kSlopeNumeric) return s.umSlope;
  return s.videoThdMode == 0 ? s.videoThdFix : s.videoThdAuto;
}

void SetFieldValue(const HeldField& h, ParameterSet& s, uint32_t value) {
  if (h.field != nullptr) {
    s.*h.field = static_cast<uint16_t>(value);
  } else if (std::string_view(h.control) == kSlopeNumeric) {
    s.umSlope = value;
  } else {
    (s.videoThdMode == 0 ? s.videoThdFix : s.videoThdAuto) = static_cast<uint16_t>(value);
  }
}

// After a set is shown: what a control would give back that differs from
// the set is held, so the next Send returns the set's value unchanged.
void HoldWhatTheControlsCannotShow(SensorSession& sensor, Platform& ui) {
  ParameterState& p = sensor.params;
  p.heldValues.clear();
  ParameterSet shown = p.set;
  ReadControls(ui, shown);
  for (const HeldField& h : kHeldFields) {
    if (FieldValue(h, shown) == FieldValue(h, p.set)) continue;
    p.heldValues[h.control] = {FieldValue(h, p.set), ui.GetCtrlDouble(h.control)};
  }
}

}  // namespace

ParameterSet SetFromControls(SensorSession& sensor, Platform& ui) {
  ParameterSet s = sensor.params.set;
  ReadControls(ui, s);
  for (const HeldField& h : kHeldFields) {
    const auto held = sensor.params.heldValues.find(h.control);
    if (held == sensor.params.heldValues.end()) continue;
    if (ui.GetCtrlDouble(h.control) == held->second.shown) SetFieldValue(h, s, held->second.value);
  }
  return s;
}

void ParaFromGui(SensorSession& sensor, Platform& ui) {
  sensor.params.set = SetFromControls(sensor, ui);
  RefreshFixedThdLine(sensor);
  RefreshDisplayUnit(sensor, ui);
  ShowEvalModeText(sensor, ui);
}

void ParaToGui(SensorSession& sensor, Platform& ui) {
  ParameterSet& s = sensor.params.set;
  RepairParameterSet(s, sensor.identity.hw.pixelCount);

  // The slider clamps what it is given: its minimum for the set's CCD mode
  // must be in place before the exposure arrives, or a short exposure that
  // this mode allows would come back from the next Send as the old minimum.
  ui.SetCtrlAttribute(kExposureSlider, Attr::MinValue, MinimumExposure(sensor).minimum);
  for (const FieldControl& c : kFieldControls) {
    if (IsDropDown(c.control)) {
      ShowListValue(sensor, ui, c.control, s.*c.field);
    } else {
      ui.SetCtrlInt(c.control, s.*c.field);
    }
  }
  ui.SetCtrlDouble(kExposureSlider, s.exposureTime / 1000.0);
  ShowThresholdOnSlider(sensor, ui, s.videoThdFix);
  for (const char* c : {"NUMslope", "newSlopeIndicator"})
    ui.SetCtrlDouble(c, s.umSlope / kSlopeScale);
  ShowEvalModeText(sensor, ui);

  ApplyPowerModeDimming(ui, s.powerMode);
  RefillPowerModeForSource(sensor, ui);
  // The video is drawn over the scale of this set's slope: in millimetres a
  // new slope drawn over the old axis would show the profile stretched.
  RefreshDisplayUnit(sensor, ui);
  ShowVideoThreshold(sensor, ui);
  const TolerancePair shown = ShowTolerances(sensor, ui);
  ShowInternalTriggerControls(ui, s.intTriggerMode > 0);
  ApplyMinimumExposure(sensor, ui);
  ShowResolution(sensor, ui);
  // The recorder follows the mode shown, whether typed, read or loaded.
  ApplyRecorderModeDimming(ui, s.rs232Mode);

  RefreshFixedThdLine(sensor);
  ShowToleranceMillimetres(sensor, ui, shown.up, shown.lo);
  ShowPositionBar(sensor, ui);
  HoldWhatTheControlsCannotShow(sensor, ui);
  RefreshUnsentMarks(sensor, ui);
}

}  // namespace torix
