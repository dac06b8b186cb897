// A time line of the program's start, for finding where the start-up spends
// its time: off unless switched on (the window's --trace-startup), then one
// line per step on stderr, in milliseconds since the program entered main().
#pragma once

#include <string_view>

namespace torix {

// Marks the program's entry; the steps are timed from here.
void MarkProgramEntry();
// Switches the time line on (it is off by default).
void EnableStartupTrace();
bool StartupTraceEnabled();
// One step of the start: its wall time since the entry and the main
// thread's processor time, "  41.2 ms  cpu 30.5 ms  window shown".
void TraceStartup(std::string_view step);

}  // namespace torix
