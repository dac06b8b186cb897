#include "app/params/para_gui.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "app/app.h"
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
void ShowListValue(App& app, const char* list, int value) {
  ShowListValue(app.ui, app.sensor.params.unlisted, list, value);
}

bool IsDropDown(const char* control) {
  const ControlSpec* entry = FindControl(control);
  return entry != nullptr && entry->kind == ControlKind::DropDown;
}

void SetDimmed(Platform& ui, const char* control, bool dimmed) {
  ui.SetCtrlAttr(control, Attr::Dimmed, dimmed ? 1 : 0);
}

void ShowEvalModeText(App& app) {
  const int index = app.sensor.params.set.evalMode;
  if (index < app.ui.GetNumListItems(kEvalModeList)) {
    app.ui.SetCtrlText("evalModeText", app.ui.GetListItemLabel(kEvalModeList, index));
  }
}

void RefreshFixedThdLine(SensorSession& sensor) {
  FillThresholdLevel(sensor.params.fixedThdLine, sensor.identity.videoFullScale,
                     sensor.params.set.videoThdFix);
}

// Light source 0 and 3 have no dynamic power control.
void RefillPowerModeForSource(App& app) {
  const uint16_t source = app.sensor.params.set.ledSource;
  const bool noDynPower = source == 0 || source == 3;
  if (noDynPower) {
    SetDimmed(app.ui, kBgModeList, true);
    app.ui.SetCtrlInt(kBgModeList, 0);
  } else {
    SetDimmed(app.ui, kBgModeList, false);
  }
  RefillPowerModeList(app.ui, !noDynPower);
  // A set may still ask for DYN POWER with such a source; the list shows
  // it as an extra item rather than have the next Send change it.
  ShowListValue(app, kPowerModeList, app.sensor.params.set.powerMode);
  if (noDynPower) SetDimmed(app.ui, kPowerSlider, false);
  // Source 3 is switched, not dimmed: the slider acts as an on/off control.
  if (source == 3) app.ui.SetCtrlInt(kPowerSlider, app.sensor.params.set.power > 500 ? 1000 : 0);
}

void ShowVideoThreshold(App& app) {
  ParameterState& p = app.sensor.params;
  const AxisTable& axis = CurrentAxis(p, app.sensor.identity);
  if (p.set.videoThdMode == 0) {
    ShowThresholdOnSlider(app, p.set.videoThdFix);
    SetDimmed(app.ui, "CBTNSaveThreshold", true);
    RefreshFixedThdLine(app.sensor);
    PlotVideo(app, p.videoSamples, p.fixedThdLine, axis);
  } else {
    ShowThresholdOnSlider(app, p.set.videoThdAuto);
    SetDimmed(app.ui, "CBTNSaveThreshold", false);
    PlotVideo(app, p.videoSamples, p.autoThdCurve, axis);
  }
}

struct TolerancePair {
  uint16_t up;
  uint16_t lo;
};

TolerancePair ShowTolerances(App& app) {
  const ParameterSet& s = app.sensor.params.set;
  SetToleranceEditsDimmed(app.ui, ToleranceEditsLocked(s.hardwareMode, s.toleranceMode));
  SetDimmed(app.ui, "DROPtolMode", false);
  TolerancePair shown{s.upperTolerance, s.lowerTolerance};
  if (s.toleranceMode > 0) {
    const uint16_t window = app.sensor.measurement.ToleranceWindow();
    if (window != 0) shown = {window, window};
  }
  app.ui.SetCtrlInt(kToleranceUp, shown.up);
  app.ui.SetCtrlInt(kToleranceLo, shown.lo);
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

void ApplyMinimumExposure(App& app) {
  const ExposureLimit limit = MinimumExposure(app.sensor);
  app.ui.SetCtrlAttr(kExposureSlider, Attr::MinValue, limit.minimum);
  if (app.ui.GetCtrlDouble(kExposureSlider) < limit.minimum)
    app.ui.SetCtrlDouble(kExposureSlider, limit.raised);
}

void ShowResolution(App& app) {
  const int microns = ResolutionMicrons(app.sensor.identity.hw.articleCode, app.sensor.params.set.ccdOpMode);
  if (microns == 0) return;
  const std::string text = ResolutionText(microns);
  app.ui.ReplaceTextBoxLine("hwDescriptionText", 1, text);
  app.sensor.identity.hwDescriptionText[1] = text;
}

void ShowPositionBar(App& app) {
  const double pixels = app.sensor.identity.hw.pixelCount;
  const ParameterSet& s = app.sensor.params.set;
  app.ui.SetAxisRange("positionGraph", Axis::X, 1.0, pixels);
  app.ui.SetGraphCursor("positionGraph", 2, s.evalBegin, 0.75);
  app.ui.SetGraphCursor("positionGraph", 3, s.evalEnd, 0.75);
  // The background replaces what the bar showed; every set shown would
  // otherwise leave one more rectangle behind.
  app.ui.DeleteGraphPlot("positionGraph", -1, false);
  app.ui.PlotRectangle("positionGraph", 0.0, 0.0, pixels, 1.0, kGrey, kGrey);
}

}  // namespace

void ShowThresholdOnSlider(App& app, uint16_t percent) {
  ShowSliderValue(app.ui, app.sensor.params.unlisted, kThresholdSlider, percent);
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

void ApplyDisplayUnit(App& app, AxisLabelDecimals labels) {
  ParameterState& p = app.sensor.params;
  Platform& ui = app.ui;
  const bool mm = ui.GetCtrlInt("unitSwitch") != 0;
  p.mmMode = mm ? 1 : 0;
  p.currentAxisIsMm = mm;
  if (mm) {
    ui.SetAxisRange("GRAPHRaw", Axis::YLeft, 1.0, std::ceil(p.fieldSizeMm));
    ui.SetAxisRange("GRAPHVideo", Axis::X, 0.0, p.fieldSizeMm);
    ui.SetCtrlText("axisLabel", "Linear-image-sensor [mm]");
  } else {
    ui.SetAxisRange("GRAPHRaw", Axis::YLeft, 1.0, app.sensor.identity.videoFullScale);
    ui.SetAxisRange("GRAPHVideo", Axis::X, 1.0, app.sensor.identity.hw.pixelCount);
    ui.SetCtrlText("axisLabel", "linear-image-sensor [pixel]");
  }
  if (labels == AxisLabelDecimals::Set) ui.SetAxisPrecision("GRAPHVideo", Axis::X, mm ? 1 : 0);
  const int decimals = mm ? app.sensor.identity.mmDecimals : 0;
  for (const char* c : {"analogValueDisplay", "maxDisplay", "minDisplay"}) {
    ui.SetCtrlAttr(c, Attr::Precision, decimals);
  }
}

void ShowToleranceMillimetres(App& app, uint16_t upper, uint16_t lower) {
  const double mmPerPixel = app.sensor.params.mmPerPixel;
  for (const char* c : {"upperTolMmDisplay", "upperTolMmEval"}) {
    app.ui.SetCtrlDouble(c, upper * mmPerPixel);
  }
  for (const char* c : {"lowerTolMmDisplay", "lowerTolMmEval"}) {
    app.ui.SetCtrlDouble(c, lower * mmPerPixel);
  }
  app.ui.SetCtrlDouble("teachMmDisplay", app.sensor.params.set.teachValue * mmPerPixel);
}

void RefreshDisplayUnit(App& app) {
  UpdateMmScale(app.sensor, app.sensor.params.set.umSlope);
  ApplyDisplayUnit(app);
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
void HoldWhatTheControlsCannotShow(App& app) {
  ParameterState& p = app.sensor.params;
  p.heldValues.clear();
  ParameterSet shown = p.set;
  ReadControls(app.ui, shown);
  for (const HeldField& h : kHeldFields) {
    if (FieldValue(h, shown) == FieldValue(h, p.set)) continue;
    p.heldValues[h.control] = {FieldValue(h, p.set), app.ui.GetCtrlDouble(h.control)};
  }
}

}  // namespace

ParameterSet SetFromControls(App& app) {
  ParameterSet s = app.sensor.params.set;
  ReadControls(app.ui, s);
  for (const HeldField& h : kHeldFields) {
    const auto held = app.sensor.params.heldValues.find(h.control);
    if (held == app.sensor.params.heldValues.end()) continue;
    if (app.ui.GetCtrlDouble(h.control) == held->second.shown) SetFieldValue(h, s, held->second.value);
  }
  return s;
}

void ParaFromGui(App& app) {
  app.sensor.params.set = SetFromControls(app);
  RefreshFixedThdLine(app.sensor);
  RefreshDisplayUnit(app);
  ShowEvalModeText(app);
}

void ParaToGui(App& app) {
  Platform& ui = app.ui;
  ParameterSet& s = app.sensor.params.set;
  RepairParameterSet(s, app.sensor.identity.hw.pixelCount);

  // The slider clamps what it is given: its minimum for the set's CCD mode
  // must be in place before the exposure arrives, or a short exposure that
  // this mode allows would come back from the next Send as the old minimum.
  ui.SetCtrlAttr(kExposureSlider, Attr::MinValue, MinimumExposure(app.sensor).minimum);
  for (const FieldControl& c : kFieldControls) {
    if (IsDropDown(c.control)) {
      ShowListValue(app, c.control, s.*c.field);
    } else {
      ui.SetCtrlInt(c.control, s.*c.field);
    }
  }
  ui.SetCtrlDouble(kExposureSlider, s.exposureTime / 1000.0);
  ShowThresholdOnSlider(app, s.videoThdFix);
  for (const char* c : {"NUMslope", "newSlopeIndicator"})
    ui.SetCtrlDouble(c, s.umSlope / kSlopeScale);
  ShowEvalModeText(app);

  ApplyPowerModeDimming(ui, s.powerMode);
  RefillPowerModeForSource(app);
  // The video is drawn over the scale of this set's slope: in millimetres a
  // new slope drawn over the old axis would show the profile stretched.
  RefreshDisplayUnit(app);
  ShowVideoThreshold(app);
  const TolerancePair shown = ShowTolerances(app);
  ShowInternalTriggerControls(ui, s.intTriggerMode > 0);
  ApplyMinimumExposure(app);
  ShowResolution(app);
  // The recorder follows the mode shown, whether typed, read or loaded.
  ApplyRecorderModeDimming(ui, s.rs232Mode);

  RefreshFixedThdLine(app.sensor);
  ShowToleranceMillimetres(app, shown.up, shown.lo);
  ShowPositionBar(app);
  HoldWhatTheControlsCannotShow(app);
  RefreshUnsentMarks(app);
}

}  // namespace torix
