#include "monitor/transfer_loop.h"

#include <algorithm>

#include "app/app.h"
#include "calib/calib_command.h"
#include "monitor/link_loss.h"
#include "monitor/loop_view.h"
#include "monitor/measurement_evaluation.h"
#include "monitor/measurement_statistics.h"
#include "monitor/roll_graph.h"
#include "monitor/video_graph.h"
#include "params/eeprom_write.h"
#include "params/parameter_transfer.h"
#include "params/teach_reset.h"
#include "params/threshold_curve.h"
#include "protocol/commands.h"

namespace torix {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr const char* kStatusLine = "statusLine";
constexpr const char* kRs232Timeout = "Timeout RS232-Line!";
constexpr const char* kTcpTimeout = "Timeout TCP-Server-error!";

// Dimmed while a loop owns the link: they would start a loop or an exchange
// of their own.
constexpr const char* kDimmedWhileRunning[] = {"BTNRun", "BTNVideo", "BTNGet", "CBTNSaveThreshold",
                                               "ButtonGetFactorySettings"};

void SetDimmed(Platform& ui, const char* control, bool dimmed) {
  ui.SetCtrlAttr(control, Attr::Dimmed, dimmed ? 1 : 0);
}
void SetVisible(Platform& ui, const char* control, bool visible) {
  ui.SetCtrlAttr(control, Attr::Visible, visible ? 1 : 0);
}

void LockButtonsForLoop(Platform& ui) {
  SetDimmed(ui, "BTNStop", false);
  for (const char* c : kDimmedWhileRunning) SetDimmed(ui, c, true);
}

}  // namespace

void SelectRamTarget(App& app) {
  app.ui.SetCtrlInt("RBTRam", 1);
  app.ui.SetCtrlInt("RBTEeprom", 0);
  app.ui.SetCtrlInt("RBTFile", 0);
  app.params.paraTarget = kTargetRam;
}

namespace {

// A dead link: the connection page to the front with a line on what
// happened, the messages in red, the read-outs greyed. The cycle before it
// is shown first, as it would have been.
void ShowLoopLinkFailure(App& app, const char* text, const std::string& what) {
  ShowPendingCycle(app);
  ReportLinkLoss(app, what);
  app.ui.SetActiveTabPage(kMainTab, kTabConnection);
  app.ui.SetCtrlAttr("connectionLog", Attr::TextColor, kRed);
  app.ui.SetCtrlAttr(kStatusLine, Attr::TextColor, kRed);
  app.ui.SetCtrlText(kStatusLine, text);
  app.transfer.transferState = kTransferLinkFailed;
}

// Shows the cycle when a screen frame is due (or the loop is about to serve
// a request or end), then serves the requests; a served one's answer is
// held in view for a while.
void ShowAndServe(App& app, LoopView::Loop loop) {
  TakeCycleForView(app, loop);
  if (CycleViewDue(app)) ShowPendingCycle(app);
  if (ServePendingRequests(app)) HoldServedAnswer(app);
}

// Only the bytes the reply carried; the rest of the profile is 0.
void CopyVideoSamples(App& app) {
  const uint8_t* payload = app.session.Payload();
  const size_t carried = std::min<size_t>(app.session.lastHeader.length / 2, kVideoSamples);
  VideoTable& samples = app.params.videoSamples;
  for (size_t i = 0; i < kVideoSamples; ++i) {
    samples[i] = i < carried ? ReadU16(payload + 2 * i) : 0;
  }
}

// Closing the window (or disconnecting) cuts the wait short: that is no
// link failure, the loop just ends.
bool EndedByAbort(App& app) {
  if (app.session.abortRequested != 1) return false;
  app.transfer.transferState = kTransferIdle;
  return true;
}

void TakeMeasurementFrame(App& app) {
  app.measurement = DecodeMeasurementFrame(app.session.Payload(), app.session.lastHeader.length);
}

}  // namespace

void RunMeasurementTransfer(App& app) {
  Platform& ui = app.ui;
  SetVisible(ui, "GRAPHVideo", false);
  SetVisible(ui, "axisLabel", false);
  SetVisible(ui, "TOGGButtonRaw", false);
  SetVisible(ui, "GRAPHRaw", true);
  SetVisible(ui, "TOGGButtonZoom", true);
  StartStatistics(app);
  LockButtonsForLoop(ui);
  SelectRamTarget(app);

  TransferState& t = app.transfer;
  t.transferState = kTransferRunning;
  StartLoopView(app);
  do {
    if (!app.link.RequestAtLeast(cmd::kMeasurement, kMeasurementFrameSize)) {
      if (EndedByAbort(app)) break;
      ShowLoopLinkFailure(app, ByTransport(app, kRs232Timeout, kTcpTimeout), DescribeLinkLoss(app));
      break;
    }
    TakeMeasurementFrame(app);
    AddRollCycle(app);
    AddToStatistics(app);
    ShowAndServe(app, LoopView::Loop::Measurement);
    if (app.session.abortRequested == 1) {
      t.transferState = kTransferIdle;
      break;
    }
  } while (t.transferState == kTransferRunning);
  ShowPendingCycle(app);
  ShowStatistics(app);  // the last cycles' values stay in view after Stop
  EndTransfer(app);
}

void RunVideoTransfer(App& app) {
  Platform& ui = app.ui;
  HideStatistics(app);
  SetVisible(ui, "GRAPHRaw", false);
  SetVisible(ui, "TOGGButtonZoom", false);
  SetVisible(ui, "TOGGButtonRaw", true);
  SetVisible(ui, "GRAPHVideo", true);
  SetVisible(ui, "axisLabel", true);
  LockButtonsForLoop(ui);

  TransferState& t = app.transfer;
  t.transferState = kTransferRunning;
  StartLoopView(app);
  do {
    // A TCP user is never told of an RS-232 time-out. A lost sensor is shown
    // alike whichever of the two exchanges found it.
    if (!FetchMeasurementFrame(app)) {
      if (EndedByAbort(app)) break;
      ShowLoopLinkFailure(app, ByTransport(app, kRs232Timeout, kTcpTimeout),
                          app.monitor.linkLossText);
      break;
    }
    if (!FetchVideoProfile(app)) {
      if (EndedByAbort(app)) break;
      ShowLoopLinkFailure(app, ByTransport(app, kRs232Timeout, kTcpTimeout), DescribeLinkLoss(app));
      break;
    }
    BinariseVideoCycle(app);
    ShowAndServe(app, LoopView::Loop::Video);
    ui.ProcessSystemEvents();
  } while (t.transferState == kTransferRunning);
  ShowPendingCycle(app);
  EndTransfer(app);
}

LinkResult FetchMeasurementFrame(App& app) {
  const LinkResult fetched = app.link.RequestAtLeast(cmd::kMeasurement, kMeasurementFrameSize);
  if (!fetched) {
    // Kept before the text below replaces the exchange's own.
    app.monitor.linkLossText = DescribeLinkLoss(app);
    app.session.statusText = ByTransport(app, kRs232Timeout, "TCP-Server-error!");
    app.transfer.transferState = kTransferIdle;
    return fetched;
  }
  app.session.statusText = "Transmission successful - Line Ok!";
  TakeMeasurementFrame(app);
  return fetched;
}

LinkResult FetchVideoProfile(App& app) {
  const LinkResult fetched = app.link.Request(cmd::kVideo, kVideoProfile);
  if (fetched) CopyVideoSamples(app);
  return fetched;
}

void EndTransfer(App& app) {
  Platform& ui = app.ui;
  for (const char* c : {"BTNStop", "BTNVideo", "BTNRun", "BTNSend", "BTNGet", "ButtonTeach",
                        "ButtonGetFactorySettings"}) {
    SetDimmed(ui, c, false);
  }
  TransferState& t = app.transfer;
  if (t.transferState == kTransferRunning || t.transferState == kTransferIdle) {
    ui.SetCtrlText(kStatusLine, "Data-Transfer Stopped!");
  } else if (t.transferState == kTransferLinkFailed) {
    ui.SetCtrlText(kStatusLine, ByTransport(app, "Timeout RS232 Line!", kTcpTimeout));
  }
  // Only an AUTO threshold can be stored.
  SetDimmed(ui, "CBTNSaveThreshold", ui.GetCtrlInt("DROPvthdmode") == 0);
  if (t.transferState == kTransferRunning) t.transferState = kTransferIdle;
}

bool QueuedForRunningLoop(App& app, int32_t& flag) {
  // A recording listens for frames the sensor sends by itself: an exchange
  // of another feature would take them, and no loop would serve a request.
  if (app.recorder.running) {
    ShowStatus(app, "Data-Recorder active - stop the recording first!");
    return true;
  }
  // Only a running loop serves requests: after a loop that lost the link a
  // raised flag would wait for ever, so the action goes out now and fails
  // with its own text if the sensor is still gone.
  if (app.transfer.transferState != kTransferRunning) return false;
  flag = 1;
  return true;
}

bool ServePendingRequests(App& app) {
  TransferState& t = app.transfer;
  const bool any = t.sendRequest == 1 || t.getRequest == 1 || t.teachRequest == 1 ||
                   t.resetRequest == 1 || t.calibStartRequest == 1 || t.calibSaveRequest == 1 ||
                   t.calibStopRequest == 1;
  // Each request shows its own outcome; the loop goes on whatever it was.
  if (t.sendRequest == 1) {
    (void)SendParaToTarget(app, app.params.paraTarget);
    t.sendRequest = 0;
  }
  if (t.getRequest == 1) {
    (void)ReceiveParaFrame(app, app.params.paraTarget);
    t.getRequest = 0;
  }
  if (t.teachRequest == 1) {
    (void)TeachSetpoint(app);
    t.teachRequest = 0;
  }
  if (t.resetRequest == 1) {
    (void)ResetOutputs(app);
    t.resetRequest = 0;
  }
  if (t.calibStartRequest == 1) {
    (void)SendCalibCommand(app, kCalibStart);
    t.calibStartRequest = 0;
  }
  if (t.calibSaveRequest == 1) {
    (void)SendCalibCommand(app, kCalibSave);
    t.calibSaveRequest = 0;
  }
  if (t.calibStopRequest == 1) {
    (void)SendCalibCommand(app, kCalibStop);
    t.calibStopRequest = 0;
    t.transferState = kTransferIdle;  // calibration over: the loop ends with this cycle
  }
  return any;
}

}  // namespace torix
