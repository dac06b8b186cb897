// The two transfer loops that watch the sensor live, and the requests they
// carry out for other features between two of their own frames.
#pragma once

#include <cstdint>

#include "link/link_result.h"

namespace torix {

struct App;
class CallbackRegistry;

// Run: one measurement frame per cycle, evaluated and added to the roll
// graph, until Stop, a link failure, an abort or a served calibration stop.
void RunMeasurementTransfer(App& app);
// Video: a measurement frame and the video profile per cycle, drawn into
// the video graph.
void RunVideoTransfer(App& app);
// One measurement exchange into app.measurement; a failure also ends a
// running loop.
LinkResult FetchMeasurementFrame(App& app);
// One video-profile exchange into app.params.videoSamples (a short reply
// leaves zeros).
LinkResult FetchVideoProfile(App& app);
// The common end of both loops, and what Stop does when no loop runs.
void EndTransfer(App& app);
// The pending requests, in their fixed order; true when one was served.
bool ServePendingRequests(App& app);
// While a transfer loop runs, raises `flag` for it to serve after its next
// frame and returns true. While the recorder owns the link (it serves no
// requests) the action is refused with a text and true is returned. False:
// nothing owns the link, the caller acts at once (and a dead link fails
// with the action's own text).
bool QueuedForRunningLoop(App& app, int32_t& flag);

// RAM radio on, the others off: what the loops send and fetch goes to RAM.
void SelectRamTarget(App& app);

// CC_BTNRun, CC_BTNStop, CC_BTNVideo, CC_DECOrunstop, CC_GRAPHRaw,
// CC_TOGGButtonZoom, CC_DECOmaxmin1.
void RegisterMonitorCallbacks(App& app, CallbackRegistry& registry);

}  // namespace torix
