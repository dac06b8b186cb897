#include "app/startup_trace.h"

#include <chrono>
#include <cstdio>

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

}  // namespace

void MarkProgramEntry() { Entry() = Clock::now(); }

void EnableStartupTrace() { Enabled() = true; }

bool StartupTraceEnabled() { return Enabled(); }

void TraceStartup(std::string_view step) {
  if (!Enabled()) return;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - Entry()).count();
  std::fprintf(stderr, "start-up %7.1f ms  %.*s\n", ms, static_cast<int>(step.size()), step.data());
}

}  // namespace torix
