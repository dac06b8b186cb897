// The requests other features leave for a running loop, and the one place
// they are carried out between two of its frames.
#pragma once

#include "records/transfer_state.h"

namespace torix {

struct SensorSession;

// While a transfer loop runs, raises `request` for it to serve after its
// next frame and returns true. While the recorder owns the link (it serves no
// requests) the action is refused with a text and true is returned. False:
// nothing owns the link, the caller acts at once (and a dead link fails
// with the action's own text).
bool QueuedForRunningLoop(SensorSession& sensor, PendingRequest request);
// The action of `request` carried out at once by the feature that asks for
// it, with no loop owning the link: the same action the loop would serve.
// A request the feature left for a loop that ended before serving it is
// thereby done with, so the next loop does not repeat it.
void ServeNow(SensorSession& sensor, PendingRequest request);
// Between two cycles of a running loop: the raised requests in the order of
// kPendingRequestOrder, each lowered once served and showing its own
// outcome. A served calibration stop ends the loop with this cycle. True
// when one was served.
bool ServePendingRequests(SensorSession& sensor);

}  // namespace torix
