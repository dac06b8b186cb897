/*
 * Puts the results of parameter operations on the window's controls and graphs, each override
 * being one notification that reads what it needs from its arguments or from app_.
 */
#include "app/params/parameter_window.h"

#include "app/app.h"
#include "app/monitor/video_graph.h"
#include "app/params/para_gui.h"
#include "app/params/unsent_edits.h"

namespace torix {
namespace {

constexpr double kTeachCursorY = 0.75;  // above the shadow/band divide of the bar

}  // namespace

void ParameterWindow::ParameterSetArrived() { ParaToGui(app_); }

void ParameterWindow::StoredCurveDue() {
  app_.ui.SetCtrlAttr("GRAPHVideo", Attr::Visible, 1);
  app_.ui.SetCtrlAttr("BINSWvideoMarkers", Attr::Visible, 1);
  app_.ui.SetCtrlAttr("GRAPHRaw", Attr::Visible, 0);
}

void ParameterWindow::SetpointTaught(uint16_t teachValue, double teachMm) {
  app_.ui.SetCtrlInt("NEDITTeach", teachValue);
  app_.ui.SetCtrlDouble("teachMmDisplay", teachMm);
  app_.ui.SetGraphCursor("positionGraph", 1, teachValue, kTeachCursorY);
  // RefreshUnsentMarks reads the controls, so it runs after the teach numeric has its new value;
  // earlier it would judge the old one.
  RefreshUnsentMarks(app_);
}

void ParameterWindow::SetSent() {
  RefreshUnsentMarks(app_);
  LabelThresholdPreview(app_);
}

void ParameterWindow::StoredThresholdCurveRead() {
  const ParameterState& p = app_.params;
  PlotVideo(app_, p.videoSamples, p.autoThdCurve, CurrentAxis(p, app_.identity));
}

}  // namespace torix
