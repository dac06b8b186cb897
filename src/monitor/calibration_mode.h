// The sensor's calibration mode as the calibration procedure switches it:
// on with a measurement loop that measures the reference object, off, and
// the save of a new slope. While a loop owns the link each command is left
// for it; it sends the command after its next frame. Each command shows its
// own outcome.
#pragma once

namespace torix {

struct SensorSession;

// Calibration mode on: the start command, then a measurement loop; returns
// once the loop has ended. While a loop runs, the start is left for it and
// nothing else happens.
void StartCalibrationMode(SensorSession& sensor);
// Calibration mode off (also Discard, where sending it again is harmless):
// the stop command, or left for a running loop, which then ends.
void StopCalibrationMode(SensorSession& sensor);
// The slope in use (the set's umSlope) goes to the sensor with the save
// command, or is left for a running loop.
void SaveSlopeInUse(SensorSession& sensor);

}  // namespace torix
