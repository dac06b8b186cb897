// The two transfer loops that watch the sensor live. They run inside their
// button's callback and see the user's events through their waits; what
// they show is the face's (session/monitor_observer.h); the requests they
// serve between two frames are monitor/pending_requests.h.
#pragma once

#include <cstdint>

#include "link/link_result.h"

namespace torix {

struct SensorSession;

// Run: one measurement frame per cycle, evaluated and added to the roll
// history and the statistics, until Stop, a link failure, an abort or a
// served calibration stop.
void RunMeasurementTransfer(SensorSession& sensor);
// Video: a measurement frame and the video profile per cycle.
void RunVideoTransfer(SensorSession& sensor);
// One measurement exchange into sensor.measurement; a failure also ends a
// running loop.
LinkResult FetchMeasurementFrame(SensorSession& sensor);
// One video-profile exchange into sensor.params.videoSamples (a short reply
// leaves zeros).
LinkResult FetchVideoProfile(SensorSession& sensor);
// The binary view of the new profile, when the face shows one: a sample
// above its threshold entry becomes full scale - 1, any other 0.
void BinariseVideoCycle(SensorSession& sensor);
// The common end of both loops, and what Stop does when no loop runs.
void EndTransfer(SensorSession& sensor);

}  // namespace torix
