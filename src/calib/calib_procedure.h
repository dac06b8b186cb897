// The calibration procedure's arithmetic and records: a new slope from a
// reference object, taking it into use, the factory slope (read from the
// sensor) and a typed one. The calibration observer shows each slope as it
// changes. Switching the sensor's calibration mode runs through the live
// loop: monitor/calibration_mode.h.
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
// Reads the calibration page and proposes its factory slope; refused with a
// text while an exchange waits. False when nothing was read.
bool ReadFactorySlope(SensorSession& sensor);

}  // namespace torix
