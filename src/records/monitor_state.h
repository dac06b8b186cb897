// What the monitoring keeps between cycles: the roll history, the group of
// analog-output read-outs, and the buffers the loops draw from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/measurement_frame.h"
#include "records/roll_constants.h"
#include "records/roll_cycle.h"
#include "records/roll_time_base.h"

namespace torix {

// What a running loop shows: its cycles come faster than a screen can show
// them, so the newest cycle waits here until the next screen frame.
struct LoopView {
  enum class Loop { None, Measurement, Video };
  Loop pending = Loop::None;  // whose cycle waits to be shown
  bool shownOnce = false;     // the loop has shown its first cycle
  double shownAtS = 0.0;
  bool leftArrow = false;     // the cycle-alive arrow shown next
  double holdUntilS = 0.0;    // a served request's answer stays in view until then
  MeasurementFrame frame;     // the newest evaluated frame
};

struct MonitorState {
  bool maxMinShown = false;  // while the analog-output read-outs are shown
  // The read-outs still show the frame before the sensor was lost.
  bool readoutsStale = false;
  // What the video loop's failed measurement exchange said about the sensor.
  std::string linkLossText;
  // 100 cycles, oldest first (see roll_constants.h).
  std::array<double, kRollHistorySize> rollHistory{};
  // The same cycles on the longer time bases, and the one the user chose
  // (0: one point a cycle).
  RollTimeBases rollTimeBases;
  int rollTimeBase = 0;
  // The screen as the strip chart takes it, kept so a cycle allocates nothing.
  std::vector<double> rollPlot = std::vector<double>(kRollHistorySize);
  std::vector<double> rollLongPlot = std::vector<double>(kRollLongScreenValues);
  // The newest cycle added to the history, as the roll graph draws it.
  RollCycle rollCycle;
  LoopView view;
};

}  // namespace torix
