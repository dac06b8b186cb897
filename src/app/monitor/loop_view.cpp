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
void ShowCycleAlive(App& app, LoopView& view) {
  MarkReadoutsStale(app, false);
  if (app.ui.Timer() < view.holdUntilS) return;
  ShowStatus(app, view.leftArrow ? "Transmission successful <---  Line Ok!"
                                 : "Transmission successful  ---> Line Ok!");
  view.leftArrow = !view.leftArrow;
}

}  // namespace

void TakeCycleForView(App& app, LoopView::Loop loop) {
  LoopView& view = app.monitor.view;
  view.frame = app.measurement;
  view.pending = loop;
}

bool CycleViewDue(App& app) {
  const LoopView& view = app.monitor.view;
  const TransferRecord& t = app.transfer;
  return !view.shownOnce || app.ui.Timer() - view.shownAtS >= kScreenFrameS ||
         t.pending.Any() || t.state != TransferState::Running ||
         app.session.abortRequested == 1;
}

void ShowPendingCycle(App& app) {
  LoopView& view = app.monitor.view;
  if (view.pending == LoopView::Loop::None) return;
  const LoopView::Loop loop = view.pending;
  view.pending = LoopView::Loop::None;
  view.shownOnce = true;
  view.shownAtS = app.ui.Timer();
  ShowCycleAlive(app, view);
  EvaluateMeasurementFrame(app, view.frame);
  if (loop == LoopView::Loop::Measurement) {
    DrawRollGraph(app);
  } else {
    PlotVideoCycle(app);
  }
}

void HoldServedAnswer(App& app) {
  app.monitor.view.holdUntilS = app.ui.Timer() + kServedTextHoldS;
}

}  // namespace torix
