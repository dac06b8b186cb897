#include "app/params/parameter_window.h"

#include "app/app.h"
#include "app/monitor/video_graph.h"
#include "app/params/para_gui.h"
#include "app/params/unsent_edits.h"

namespace torix {
namespace {

constexpr double kTeachCursorY = 0.75;  // above the shadow/band divide of the bar

}  // namespace

void ParameterWindow::ParameterSetArrived() { ParaToGui(app_.sensor, app_.ui); }

void ParameterWindow::StoredCurveDue() {
  app_.ui.SetCtrlAttribute("GRAPHVideo", Attr::Visible, 1);
  app_.ui.SetCtrlAttribute("BINSWvideoMarkers", Attr::Visible, 1);
  app_.ui.SetCtrlAttribute("GRAPHRaw", Attr::Visible, 0);
}

void ParameterWindow::SetpointTaught(uint16_t teachValue, double teachMm) {
  app_.ui.SetCtrlInt("NEDITTeach", teachValue);
  app_.ui.SetCtrlDouble("teachMmDisplay", teachMm);
  app_.ui.SetGraphCursor("positionGraph", 1, teachValue, kTeachCursorY);
  RefreshUnsentMarks(app_.sensor, app_.ui);
}

void ParameterWindow::SetSent() {
  RefreshUnsentMarks(app_.sensor, app_.ui);
  LabelThresholdPreview(app_.sensor, app_.ui);
}

void ParameterWindow::StoredThresholdCurveRead() {
  const ParameterState& p = app_.sensor.params;
  PlotVideo(app_.sensor, app_.ui, p.videoSamples, p.autoThdCurve, CurrentAxis(p, app_.sensor.identity));
}

}  // namespace torix
