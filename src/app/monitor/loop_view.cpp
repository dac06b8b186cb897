#include "app/monitor/loop_view.h"

#include "app/app.h"
#include "app/monitor/measurement_readouts.h"
#include "app/monitor/roll_graph.h"
#include "app/monitor/video_graph.h"
#include "monitor/link_loss.h"

namespace torix {
namespace {

// How long the answer of a served request (a declined EEPROM write, a
// failed send ...) stays in statusLine before the cycle texts come back.
constexpr double kServedTextHoldS = 3.0;

// The arrow alternates with every cycle shown, so a running link is seen to
// be alive; while the answer of a served request is on show, it stays.
void ShowCycleAlive(SensorSession& sensor, Platform& ui, LoopView& view) {
  MarkReadoutsStale(sensor, false);
  if (ui.Timer() < view.holdUntilS) return;
  ReportStatus(sensor, view.leftArrow ? "Transmission successful <---  Line Ok!"
                                 : "Transmission successful  ---> Line Ok!");
  view.leftArrow = !view.leftArrow;
}

}  // namespace

void TakeCycleForView(SensorSession& sensor, LoopView::Loop loop) {
  LoopView& view = sensor.monitor.view;
  view.frame = sensor.measurement;
  view.pending = loop;
}

bool CycleViewDue(SensorSession& sensor, Platform& ui) {
  const LoopView& view = sensor.monitor.view;
  const TransferRecord& t = sensor.transfer;
  return !view.shownOnce || ui.Timer() - view.shownAtS >= kScreenFrameS ||
         t.pending.Any() || t.state != TransferState::Running ||
         sensor.session.abortRequested;
}

void ShowPendingCycle(SensorSession& sensor, Platform& ui) {
  LoopView& view = sensor.monitor.view;
  if (view.pending == LoopView::Loop::None) return;
  const LoopView::Loop loop = view.pending;
  view.pending = LoopView::Loop::None;
  view.shownOnce = true;
  view.shownAtS = ui.Timer();
  ShowCycleAlive(sensor, ui, view);
  EvaluateMeasurementFrame(sensor, ui, view.frame);
  if (loop == LoopView::Loop::Measurement) {
    DrawRollGraph(sensor, ui);
  } else {
    PlotVideoCycle(sensor, ui);
  }
}

void HoldServedAnswer(SensorSession& sensor, Platform& ui) {
  sensor.monitor.view.holdUntilS = ui.Timer() + kServedTextHoldS;
}

}  // namespace torix
