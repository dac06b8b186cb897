// Dimming and showing rules between the parameter controls. The control
// callbacks apply them one control at a time with the value the user chose;
// ParaToGui applies them with the values of a whole set.
#pragma once

#include <cstdint>

namespace torix {

struct App;
struct SensorSession;
class Platform;

// 1 (DYN POWER) dims the power slider, 2 (DYN EXPOSE) the exposure slider.
void ApplyPowerModeDimming(Platform& ui, int powerMode);
// The sensor works the tolerances out itself (tolerance mode above 0) or
// takes them from its housing (hardware mode 1 or 3): the edits are dimmed.
bool ToleranceEditsLocked(int hardwareMode, int toleranceMode);
void SetToleranceEditsDimmed(Platform& ui, bool dimmed);
// The pixel-count trigger and its indicators on the main panel.
void ShowInternalTriggerControls(Platform& ui, bool on);
// Without an analog output there are no extremes to show or reset.
void ShowAnalogOutputGroup(Platform& ui, bool shown);
// What the recorder can do in a measurement-data output mode: timed
// recording needs the interval (0), triggered recording only the sample
// count (1); in the 3-byte modes (2, 3, 4) the sensor sends its values by
// itself, which no recording takes, and the recorder's status field says so.
void ApplyRecorderModeDimming(Platform& ui, int rs232Mode);
// Whether that mode dims this recorder control.
bool RecorderModeDims(const char* control, int rs232Mode);
inline constexpr const char* kTextNoRecordingInStream = "NO RECORDING: this mode streams 3-byte values";
inline constexpr const char* kTipNoRecordingInStream =
    "In this RS-232-Mode the sensor sends 3-byte values by itself, which the recorder cannot take.\n"
    "To record, choose STATIC(REC) (timed) or EXT-IN0-L/H (triggered) and press Send.";

enum class ToleranceSide { Upper, Lower };
// The tolerance in millimetres, on the main panel and on TabEvaluation.
void ShowToleranceMm(SensorSession& sensor, Platform& ui, ToleranceSide side, double pixels);

}  // namespace torix
