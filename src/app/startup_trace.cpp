#include "app/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace torix {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point& Entry() {
  static Clock::time_point entry = Clock::now();
  return entry;
}

bool& Enabled() {
  static bool enabled = false;
  return enabled;
}

// The main thread's processor time since the process started: on a busy
// machine the wall time of a step also holds the waits for a core, its
// processor time does not.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

void MarkProgramEntry() { Entry() = Clock::now(); }

void EnableStartupTrace() { Enabled() = true; }

bool StartupTraceEnabled() { return Enabled(); }

void TraceStartup(std::string_view step) {
  if (!Enabled()) return;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - Entry()).count();
  std::fprintf(stderr, "start-up %7.1f ms  cpu %6.1f ms  %.*s\n", ms, ThreadCpuMs(),
               static_cast<int>(step.size()), step.data());
}

}  // namespace torix
