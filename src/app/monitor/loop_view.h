// What a running loop shows. Every cycle of a loop takes its frame into the
// records, the statistics and the roll history, but a sensor that answers
// at once gives far more cycles than a screen shows: the read-outs, lamps,
// graphs and the cycle-alive arrow are written from the newest cycle at most
// once per screen frame, and always for a loop's first cycle, before a
// pending request is served, before any control's callback runs and when
// the loop ends. So whatever is read after a loop, or by a callback in the
// middle of one, is what drawing every cycle would have left.
#pragma once

#include "records/monitor_state.h"

namespace torix {

struct App;
class Platform;
struct SensorSession;

// A screen frame: the indicators are written at most this often.
inline constexpr double kScreenFrameS = 1.0 / 60.0;

// The cycle's frame (sensor.measurement) and, for the video loop, the profile
// are the newest to show. Each loop starts with a fresh LoopView: nothing
// shown yet, the arrow points right first.
void TakeCycleForView(SensorSession& sensor, LoopView::Loop loop);
// True when the newest cycle should be shown now: the loop's first, a frame
// since the last one shown, or the loop is about to serve a request or end.
bool CycleViewDue(SensorSession& sensor, Platform& ui);
// Writes the indicators from the newest cycle if one waits; nothing
// otherwise.
void ShowPendingCycle(SensorSession& sensor, Platform& ui);
// A served request's answer stays in statusLine for a while.
void HoldServedAnswer(SensorSession& sensor, Platform& ui);

}  // namespace torix
