// The only two gateways between the parameter set and the parameter
// controls, and the display-unit refresh they share with the identification.
#pragma once

#include <cstdint>
#include <string>

#include "params/mm_scale.h"
#include "protocol/parameter_set.h"

namespace torix {

struct App;
struct SensorSession;
class Platform;

// Reads every parameter control into the set, then refreshes the display unit.
void ParaFromGui(SensorSession& sensor, Platform& ui);
// The set the controls give now, without taking it over: a value a control
// could not show as received comes back as received until the user moves it.
ParameterSet SetFromControls(SensorSession& sensor, Platform& ui);
// Repairs the set, writes every field into its control and applies the
// couplings between the controls (dimming, lists, graphs, indicators).
void ParaToGui(SensorSession& sensor, Platform& ui);

enum class AxisLabelDecimals { Keep, Set };
// Follows unitSwitch: mmMode, the graphs' x table, the roll graph's y range,
// the video graph's x range, the caption under the video graph and the
// decimals of the analog/max/min indicators. With AxisLabelDecimals::Set the
// video graph's x labels also get one decimal place (mm) or none (pixel).
void ApplyDisplayUnit(SensorSession& sensor, Platform& ui, AxisLabelDecimals labels = AxisLabelDecimals::Keep);
// UpdateMmScale with the set's own slope, then ApplyDisplayUnit.
void RefreshDisplayUnit(SensorSession& sensor, Platform& ui);
// The tolerance and teach indicators in millimetres at the current scale, for
// tolerances of `upper` and `lower` pixels.
void ShowToleranceMillimetres(SensorSession& sensor, Platform& ui, uint16_t upper, uint16_t lower);

// A threshold percentage on the video-threshold slider. A value above the
// slider's own range (a sensor may hold up to 950) widens it while shown.
void ShowThresholdOnSlider(SensorSession& sensor, Platform& ui, uint16_t percent);

// Power-mode items: "STATIC" (0), "DYN POWER" (1) when the light source has
// dynamic power control, "DYN EXPOSE" (2).
void RefillPowerModeList(Platform& ui, bool withDynPower);

// Line 1 of the hardware description for a resolution of N micrometres:
// "resolution", four tabs, "= +/- N" and "µm".
std::string ResolutionText(int microns);
// N for an article code and CCD operation mode; 0 when the code is unknown.
int ResolutionMicrons(uint32_t articleCode, int ccdOpMode);

}  // namespace torix
