#include "app/monitor/monitor_window.h"

#include "app/app.h"
#include "app/link/connection_page.h"
#include "app/link/connection_tab.h"
#include "app/monitor/loop_view.h"
#include "app/monitor/measurement_readouts.h"
#include "app/monitor/recorder.h"
#include "app/monitor/video_graph.h"
#include "app/startup.h"
#include "monitor/measurement_statistics.h"

namespace torix {
namespace {

constexpr const char* kStatisticsText = "statisticsText";

constexpr uint32_t kRed = 0xFF0000;
constexpr const char* kStatusLine = "statusLine";
constexpr const char* kTcpTimeout = "Timeout TCP-Server-error!";

// Dimmed while a loop owns the link: they would start a loop or an exchange
// of their own.
constexpr const char* kDimmedWhileRunning[] = {"BTNRun", "BTNVideo", "BTNGet", "CBTNSaveThreshold",
                                               "ButtonGetFactorySettings"};

// The read-outs that only ever show the sensor's latest frame. Editable
// fields stay usable: the user may still change what is sent next.
constexpr const char* kReadouts[] = {
    "measValuePixelDisplay", "measValueMmDisplay", "leftEdgeDisplay", "rightEdgeDisplay",
    "scanRateDisplay",       "darkPixelDisplay",   "analogValueDisplay", "maxDisplay",
    "minDisplay",            "in0Lamp",            "in1Lamp",            "triggerLamp"};

// The verdict colours say "in" or "out of tolerance"; for a value that may
// be old neither is true.
constexpr const char* kVerdictReadouts[] = {"measValuePixelDisplay", "measValueMmDisplay"};
constexpr uint32_t kStaleGrey = 0xA0A0A0;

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

void HideStatistics(App& app) { app.ui.SetCtrlAttr(kStatisticsText, Attr::Visible, 0); }

void MonitorWindow::LoopStarting(LoopView::Loop loop) {
  Platform& ui = app_.ui;
  if (loop == LoopView::Loop::Measurement) {
    SetVisible(ui, "GRAPHVideo", false);
    SetVisible(ui, "axisLabel", false);
    SetVisible(ui, "TOGGButtonRaw", false);
    SetVisible(ui, "BINSWvideoMarkers", false);
    SetVisible(ui, "GRAPHRaw", true);
    SetVisible(ui, "TOGGButtonZoom", true);
    LockButtonsForLoop(ui);
    SelectRamTarget(app_);
    return;
  }
  HideStatistics(app_);
  SetVisible(ui, "GRAPHRaw", false);
  SetVisible(ui, "TOGGButtonZoom", false);
  SetVisible(ui, "TOGGButtonRaw", true);
  SetVisible(ui, "BINSWvideoMarkers", true);
  SetVisible(ui, "GRAPHVideo", true);
  SetVisible(ui, "axisLabel", true);
  LockButtonsForLoop(ui);
}

bool MonitorWindow::RollZoomed() { return app_.ui.GetCtrlInt("TOGGButtonZoom") != 0; }

const SampleTable* MonitorWindow::BinaryViewThreshold() { return torix::BinaryViewThreshold(app_); }

void MonitorWindow::CycleTaken(LoopView::Loop loop) {
  TakeCycleForView(app_, loop);
  if (CycleViewDue(app_)) ShowPendingCycle(app_);
}

// A served request's answer is held in view for a while.
void MonitorWindow::RequestsServed() { HoldServedAnswer(app_); }

void MonitorWindow::FlushCycle() { ShowPendingCycle(app_); }

// The connection page to the front with the log's new line, the messages
// in red.
void MonitorWindow::LoopLinkFailed(const char* text) {
  Platform& ui = app_.ui;
  BringConnectionPageForward(app_);
  ui.SetCtrlAttr("connectionLog", Attr::TextColor, kRed);
  ui.SetCtrlAttr(kStatusLine, Attr::TextColor, kRed);
  ui.SetCtrlText(kStatusLine, text);
}

void MonitorWindow::TransferEnded() {
  Platform& ui = app_.ui;
  for (const char* c : {"BTNStop", "BTNVideo", "BTNRun", "BTNSend", "BTNGet", "ButtonTeach",
                        "ButtonGetFactorySettings"}) {
    SetDimmed(ui, c, false);
  }
  const TransferRecord& t = app_.transfer;
  if (t.state == TransferState::Running || t.state == TransferState::Idle) {
    ui.SetCtrlText(kStatusLine, "Data-Transfer Stopped!");
  } else if (t.state == TransferState::LinkFailed) {
    ui.SetCtrlText(kStatusLine, ByTransport(app_, "Timeout RS232 Line!", kTcpTimeout));
  }
  // Only an AUTO threshold can be stored.
  SetDimmed(ui, "CBTNSaveThreshold", ui.GetCtrlInt("DROPvthdmode") == 0);
}

void MonitorWindow::StatisticsStarted() { app_.ui.SetCtrlAttr(kStatisticsText, Attr::Visible, 1); }

void MonitorWindow::StatisticsShown(const char* line) {
  app_.ui.SetCtrlText(kStatisticsText, line);
}

void MonitorWindow::ReadoutsStale(bool stale) {
  Platform& ui = app_.ui;
  for (const char* c : kReadouts) ui.SetCtrlAttr(c, Attr::Dimmed, stale ? 1 : 0);
  // The next good frame's evaluation gives the verdict its colour again.
  if (stale) {
    for (const char* c : kVerdictReadouts) ui.SetCtrlAttr(c, Attr::TextBgColor, kStaleGrey);
  }
}

void MonitorWindow::LinkLossLogged(const std::string& line) {
  app_.ui.AppendTextBox("connectionLog", line);
}

// The connection page in front, the messages in red.
void MonitorWindow::ReconnectFailed() {
  Platform& ui = app_.ui;
  BringConnectionPageForward(app_);
  ui.SetCtrlAttr(kStatusLine, Attr::TextColor, kRed);
  ui.SetCtrlAttr("connectionLog", Attr::TextColor, kRed);
}

void MonitorWindow::SensorFoundAgain() {
  for (const char* button : SensorButtons()) SetDimmed(app_.ui, button, false);
  RefreshDependentControls(app_);
}

void MonitorWindow::RecordingRefused(const char* text) { ShowRecordingRefused(app_, text); }

void MonitorWindow::RecordingStarted(const SystemPort::DateTime& start) {
  ShowRecordingStart(app_, start);
}

void MonitorWindow::RecorderActivity(const char* text) {
  app_.ui.SetCtrlText("recorderStatus", text);
}

void MonitorWindow::SampleTaken() { EvaluateMeasurementFrame(app_); }

void MonitorWindow::SampleRecorded(int count) { app_.ui.SetCtrlInt("sampleCounter", count); }

void MonitorWindow::TriggerLamp(bool on) { app_.ui.SetCtrlInt("in0Lamp", on ? 1 : 0); }

void MonitorWindow::ElapsedTime(int32_t seconds) { ShowElapsedTime(app_, seconds); }

void MonitorWindow::RecordingEnded(RecordingOutcome outcome) { ShowRecordingEnd(app_, outcome); }

}  // namespace torix
