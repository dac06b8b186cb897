// The Teach button on TabEvaluation and the output Reset button on
// mainPanel: at once while no transfer owns the link, otherwise as a request
// the running loop serves after its next frame.
#include "app/app.h"
#include "app/callback_registry.h"
#include "app/context_help.h"
#include "app/params/parameter_controls.h"
#include "monitor/pending_requests.h"

namespace torix {
namespace {

// While a loop runs the press raises the request before the commit
// arrives, so a loop cycle that falls between press and release already
// teaches. Without a loop nothing would serve it: a press dragged off the
// button must not leave a teach behind for the next Run.
int CC_ButtonTeach(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  TransferRecord& t = app.transfer;
  switch (args.event) {
    case Event::LeftButtonDown:
      if (t.state == TransferState::Running && !app.recorder.running) {
        t.pending.Raise(PendingRequest::Teach);
      }
      break;
    case Event::Commit:
      if (QueuedForRunningLoop(app, PendingRequest::Teach)) break;
      if (RefusedWhileLinkBusy(app, "Link busy - setpoint not taught!")) {
        t.pending.Lower(PendingRequest::Teach);
        break;
      }
      ServeNow(app, PendingRequest::Teach);  // shows its own outcome
      break;
    default:
      break;
  }
  return 0;
}

int CC_ButtonReset(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  if (QueuedForRunningLoop(app, PendingRequest::Reset)) return 0;
  if (RefusedWhileLinkBusy(app, "Link busy - outputs not reset!")) {
    app.transfer.pending.Lower(PendingRequest::Reset);
    return 0;
  }
  ServeNow(app, PendingRequest::Reset);
  return 0;
}

}  // namespace

void RegisterTeachResetCallbacks(App& app, CallbackRegistry& registry) {
  registry.Add("CC_ButtonTeach",
               [&app](const CallbackArgs& args) { return CC_ButtonTeach(app, args); });
  registry.Add("CC_ButtonReset",
               [&app](const CallbackArgs& args) { return CC_ButtonReset(app, args); });
}

}  // namespace torix
