// The statistics of the measurement values since Run was pressed, under the
// roll graph: N, mean, σ, minimum, maximum, Cp and Cpk against the current
// tolerance limits. Taken every cycle, shown a few times a second, so a
// fast sensor pays one update and no drawing per cycle.
#pragma once

#include "records/statistics_state.h"

namespace torix {

struct SensorSession;

// Run pressed: forget the previous run and show the empty statistics.
void StartStatistics(SensorSession& sensor);
// After each measurement frame's evaluation: takes measValue and the frame's
// limits (setpoint + upper tolerance, setpoint - lower tolerance).
void AddToStatistics(SensorSession& sensor);
// Gives the text now, in the unit the switch shows.
void ShowStatistics(SensorSession& sensor);

}  // namespace torix
