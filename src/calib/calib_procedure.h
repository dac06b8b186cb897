// The calibration procedure's arithmetic and records: a new slope from a
// reference object, taking it into use, the factory slope and a typed one;
// and its exchanges: calibration mode on and off, saving, the factory read.
// The calibration observer shows each slope as it changes; each command
// shows its own outcome.
#pragma once

#include <cstdint>

namespace torix {

struct CalibState;
struct SensorSession;

// A zero slope turns every length into zero; it is never saved.
bool HaveNewSlope(const CalibState& calib);

// Proposes the slope of a reference object referenceMm long that the sensor
// now measures as measValue pixels. Nothing is proposed without a length or
// a measurement: false.
bool ProposeSlopeFromReference(SensorSession& sensor, double referenceMm);
// The proposed slope becomes the one in use and the set's umSlope, with the
// status saying so. Without a proposal nothing changes and the status says
// there is nothing to save: false.
bool AdoptNewSlope(SensorSession& sensor);
// The record of the calibration page as the factory stored it: its slope is
// proposed (taken over only by a save) and the record shown beside the slope
// in use.
void ProposeFactoryRecord(SensorSession& sensor, const uint8_t* page);
// A slope the user typed is the one in use and the proposal at once.
void TakeTypedSlope(SensorSession& sensor, double slope);

// Calibration mode on: the start command, then a measurement loop whose
// frames the reference is measured with; returns once the loop has ended.
// While a loop runs, the start is left for it and nothing else happens.
void StartCalibrationMode(SensorSession& sensor);
// Calibration mode off (also Discard, where sending it again is harmless):
// the stop command, or left for a running loop, which then ends.
void StopCalibrationMode(SensorSession& sensor);
// The slope in use goes to the sensor with the save command, or is left for
// a running loop.
void SaveSlopeInUse(SensorSession& sensor);
// Reads the calibration page and proposes its factory slope; refused with a
// text while an exchange waits. False when nothing was read.
bool ReadFactorySlope(SensorSession& sensor);

}  // namespace torix
