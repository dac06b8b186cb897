/*
 * Passes log lines from any thread to one process-wide sink. AreaLogLine collects the text and
 * hands it over in its destructor, led by the name from the thread's innermost AreaLogContext, if
 * there is one.
 */
#include "platform/area_log.h"

#include <atomic>
#include <utility>

namespace torix {
namespace {

// The gateway's sensor threads log through it; set before they start.
std::atomic<AreaLogSink*> g_sink{nullptr};
// Points at the who_ of a living context, so it is valid only as long as that context.
thread_local const std::string* t_who = nullptr;

}  // namespace

const char* LogAreaName(LogArea area) {
  switch (area) {
    case LogArea::Link: return "torix.link";
    case LogArea::Identify: return "torix.identify";
    case LogArea::Loop: return "torix.loop";
    case LogArea::Params: return "torix.params";
    case LogArea::Calib: return "torix.calib";
    case LogArea::Recorder: return "torix.recorder";
  }
  return "torix";
}

AreaLogSink* SetAreaLogSink(AreaLogSink* sink) { return g_sink.exchange(sink); }

bool AreaLogEnabled(LogArea area) {
  const AreaLogSink* sink = g_sink.load(std::memory_order_acquire);
  return sink != nullptr && sink->Enabled(area);
}

AreaLogContext::AreaLogContext(std::string who) : who_(std::move(who)), outer_(t_who) {
  t_who = &who_;
}

// Restoring the outer name lets contexts nest; they must end in the reverse order of their
// creation.
AreaLogContext::~AreaLogContext() { t_who = outer_; }

AreaLogLine::AreaLogLine(LogArea area) : area_(area) {
  if (t_who != nullptr) {
    line_ = *t_who;
    line_ += ": ";
  }
}

AreaLogLine::~AreaLogLine() {
  if (AreaLogSink* sink = g_sink.load(std::memory_order_acquire)) sink->Write(area_, line_);
}

}  // namespace torix
