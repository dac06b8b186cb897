// The roll graph: the last 100 measurement cycles with their limits,
// setpoint and the extremes of the analog output, over the whole line or
// zoomed to a window around the setpoint.
#pragma once

#include <array>
#include <cstdint>

#include "monitor/roll_history.h"
#include "platform/platform.h"
#include "records/monitor_state.h"

namespace torix {

struct App;
struct SensorSession;

inline constexpr uint32_t kRollTraceColours[kRollTraces] = {0x008000, 0x008000, 0x000000,
                                                           0xFF0000, 0xFF0000, 0xFF0000};

// The Run button's preparation: six traces, 101 points a screen.
void PrepareRollGraph(SensorSession& sensor, Platform& ui);
// Appends this cycle's group to the history (every cycle).
void AddRollCycle(SensorSession& sensor, Platform& ui);
// Draws the history with the newest cycle's axis and tolerance read-outs.
void DrawRollGraph(SensorSession& sensor, Platform& ui);

// Shows the roll graph on time base `timeBase` (0 .. kRollLongestTimeBase):
// one point a cycle, or a point for 10, 100 or 1000 cycles.
void SetRollTimeBase(SensorSession& sensor, Platform& ui, int timeBase);

// The roll graph's own events: its help on a right click; the wheel past the
// whole screen steps the time base (a result of 1 keeps the chart from
// zooming itself); a left double click returns to one point a cycle.
int CC_GRAPHRaw(App& app, const CallbackArgs& args);

}  // namespace torix
