// Run, Stop and Video, and the controls that only explain themselves.
#include "app/app.h"
#include "app/callback_registry.h"
#include "app/context_help.h"
#include "app/monitor/measurement_readouts.h"
#include "app/monitor/roll_graph.h"
#include "app/monitor/video_graph.h"
#include "monitor/reconnect.h"
#include "monitor/transfer_loop.h"

namespace torix {
namespace {

void BlackMessages(Platform& ui) {
  ui.SetCtrlAttr("statusLine", Attr::TextColor, 0x000000);
  ui.SetCtrlAttr("connectionLog", Attr::TextColor, 0x000000);
}

// A loop already owns the link (the recorder, or a loop whose button
// was not dimmed yet): a second one inside its wait would share the buffers.
bool LoopRunning(const App& app) { return app.transfer.state == TransferState::Running; }

// An exchange or a connection under way (the press came through its wait):
// a loop started now would only fail on the busy link and report a dead
// sensor.
constexpr const char* kTextLoopBusy = "Link busy - data transfer not started!";

// A loop may start: none runs, no exchange waits, and a sensor that was
// lost has been found again. Pressing Run or Video is the user's wish to
// watch the sensor, so finding it again with the stored settings is what
// the press asks for; nothing reconnects without it.
bool ReadyToStartLoop(App& app) {
  if (LoopRunning(app) || RefusedWhileLinkBusy(app, kTextLoopBusy)) return false;
  return !NeedsReconnect(app) ||
         ReconnectLostSensor(app, app.closing).ok();
}

int CC_BTNRun(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::LeftButtonDown) {
    PrepareRollGraph(app);
    BlackMessages(app.ui);
  } else if (args.event == Event::Commit && ReadyToStartLoop(app)) {
    RunMeasurementTransfer(app);
  }
  return 0;
}

int CC_BTNStop(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  switch (args.event) {
    case Event::LeftButtonDown:
    case Event::KeyPress:
      StopTransfer(app.transfer);
      break;
    case Event::Commit:
      StopTransfer(app.transfer);
      // A recording gives the buttons back itself once it has ended; Run
      // enabled before that could start a loop inside its exchange's wait.
      if (!app.recorder.running) EndTransfer(app);
      break;
    default:
      break;
  }
  return 0;
}

int CC_BTNVideo(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::LeftButtonDown) {
    SetVideoAxes(app);
    BlackMessages(app.ui);
  } else if (args.event == Event::Commit && ReadyToStartLoop(app)) {
    SelectRamTarget(app);
    RunVideoTransfer(app);
  }
  return 0;
}

int HelpOnly(App& app, const CallbackArgs& args) {
  ShowHelpOnRightClick(app, args);
  return 0;
}

}  // namespace

void RegisterMonitorCallbacks(App& app, CallbackRegistry& registry) {
  registry.Add("CC_BTNRun", [&app](const CallbackArgs& a) { return CC_BTNRun(app, a); });
  registry.Add("CC_BTNStop", [&app](const CallbackArgs& a) { return CC_BTNStop(app, a); });
  registry.Add("CC_BTNVideo", [&app](const CallbackArgs& a) { return CC_BTNVideo(app, a); });
  registry.Add("CC_DECOrunstop", [](const CallbackArgs&) { return 0; });
  registry.Add("CC_GRAPHRaw", [&app](const CallbackArgs& a) { return CC_GRAPHRaw(app, a); });
  registry.Add("CC_TOGGButtonZoom", [&app](const CallbackArgs& a) { return HelpOnly(app, a); });
  RegisterMeasurementDisplayCallbacks(app, registry);
}

}  // namespace torix
