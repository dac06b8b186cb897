/*
 * Drives the video drawing with a known rising profile and compares the recorded plots, axes and
 * markers with worked-out numbers. A test fills the app's parameters directly, sets a control and
 * then fires its event, or calls a drawing function itself. The results are read back from the
 * rig's graphs, so no real window is needed. Profile, threshold curves and unit state all live in
 * the rig's app, which is why loops build a new rig for each case. The value of a control has to
 * be set before its event is fired.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/monitor/video_graph.h"
#include "tests/behaviour/para_rig.h"

namespace torix {
namespace {

using testing::ParaRig;

// A rising profile: sample i is 4 i (0 .. 1020).
void Ramp(ParaRig& rig) {
  // The step of 4 equals the step of the pixel axis, so a sample's height and its x position are
  // the same number. That makes the expected values below easy to work out by hand.
  for (size_t i = 0; i < kVideoSamples; ++i)
    rig.app.params.videoSamples[i] = static_cast<uint16_t>(4 * i);
}

TEST(VideoGraph, BinaryViewWithFixedThresholdAt40PercentOf1024) {
  ParaRig rig;
  Ramp(rig);
  rig.ui.SetCtrlInt("DROPvthdmode", 0);
  rig.app.params.set.videoThdFix = 40;
  rig.ui.SetCtrlInt("TOGGButtonRaw", 1);
  rig.ui.Fire("TOGGButtonRaw", Event::ValueChanged);
  // 40 percent of 1024 is 409.6, and the fraction is dropped, not rounded.
  EXPECT_EQ(rig.app.params.fixedThdLine[0], 409);
  // Firing the switch may draw as well, so the log is emptied to count only what the cycle below
  // does.
  rig.ui.ClearGraphLog();

  DrawVideoCycle(rig.app);
  const auto& graph = rig.ui.Graph("GRAPHVideo");
  ASSERT_EQ(graph.plots.size(), 2u);
  EXPECT_EQ(graph.plots[0].color, 0xFF0000u);
  EXPECT_EQ(graph.plots[1].color, 0x008000u);
  for (size_t i = 0; i < kVideoSamples; ++i) {
    // The ramp has no value between 408 (sample 102) and 412 (sample 103), so the 410 here splits
    // the samples exactly as the level 409 does.
    EXPECT_EQ(graph.plots[0].y[i], 4 * i >= 410 ? 1023 : 0) << i;
    EXPECT_EQ(graph.plots[1].y[i], 409);
    EXPECT_EQ(graph.plots[0].x[i], 4.0 * i);
  }
  EXPECT_FALSE(graph.autoRefresh);
  int refreshes = 0;
  for (const auto& op : rig.ui.GraphLog()) refreshes += op.kind == headless::GraphOp::Kind::Refresh;
  EXPECT_EQ(refreshes, 1);  // one paint per cycle
  // The binary view replaces the profile itself.
  EXPECT_EQ(rig.app.params.videoSamples[103], 1023);
}

// The two curves get different values, 500 in use and 600 stored, so the plotted number tells
// which source was taken. With the raw view on, the line is 70 percent of 1024, 716.8 cut to 716.
TEST(VideoGraph, AutoModeDrawsTheStoredCurveOrTheRawViewLevel) {
  for (const int raw : {0, 1}) {
    SCOPED_TRACE(raw);
    ParaRig rig;
    Ramp(rig);
    rig.ui.SetCtrlInt("DROPvthdmode", 1);
    rig.app.params.set.videoThdAuto = 70;
    rig.app.params.autoThdCurve.fill(500);
    rig.app.params.storedThdCurve.fill(600);
    rig.ui.SetCtrlInt("TOGGButtonRaw", raw);
    rig.ui.Fire("TOGGButtonRaw", Event::ValueChanged);
    DrawVideoCycle(rig.app);
    const auto& plots = rig.ui.Graph("GRAPHVideo").plots;
    ASSERT_EQ(plots.size(), 2u);
    // The raw view binarises against the curve in use and previews the AUTO level.
    EXPECT_EQ(plots[1].y[0], raw ? 716 : 600);
    // Sample 125 is exactly 500, equal to the curve, and becomes 0; only a sample above the curve,
    // such as 504, becomes 1023.
    EXPECT_EQ(plots[0].y[125], raw ? 0 : 500);
    EXPECT_EQ(plots[0].y[126], raw ? 1023 : 504);
  }
}

TEST(VideoGraph, UnitSwitchRedrawsOverMillimetresAtOnceWhenIdle) {
  ParaRig rig;
  Ramp(rig);
  rig.ui.SetCtrlInt("DROPvthdmode", 0);
  // A value far from the fixed level 409 shows clearly when the line has changed its source.
  rig.app.params.storedThdCurve.fill(7);
  ASSERT_DOUBLE_EQ(rig.app.params.fieldSizeMm, 127.5);

  rig.ui.ClearGraphLog();
  rig.ui.SetCtrlInt("unitSwitch", 1);
  rig.ui.Fire("unitSwitch", Event::ValueChanged);
  EXPECT_EQ(rig.app.params.mmMode, 1);
  EXPECT_EQ(rig.ui.GetCtrlText("axisLabel"), "Linear Image Sensor [mm]");
  // This reference is read again after the next switch, so a redraw has to show up in the same
  // graph object, with the new plots at the same indices.
  const auto& graph = rig.ui.Graph("GRAPHVideo");
  EXPECT_EQ(graph.axes.at(Axis::X).min, 0.0);
  EXPECT_EQ(graph.axes.at(Axis::X).max, 128.0);  // rounded up to a whole millimetre
  EXPECT_EQ(graph.axes.at(Axis::X).precision, 1);
  EXPECT_EQ(rig.ui.Graph("GRAPHRaw").axes.at(Axis::YLeft).max, 128.0);
  EXPECT_EQ(rig.ui.GetCtrlAttr("analogValueDisplay", Attr::Precision), 2);
  ASSERT_EQ(graph.plots.size(), 2u);
  EXPECT_DOUBLE_EQ(graph.plots[0].x[255], 127.5);
  EXPECT_EQ(graph.plots[0].y[255], 1020);
  EXPECT_EQ(graph.plots[1].y[0], 409);  // FIXED line

  // AUTO shows the stored curve; a running loop redraws on its own.
  rig.ui.SetCtrlInt("DROPvthdmode", 1);
  rig.ui.SetCtrlInt("unitSwitch", 0);
  rig.ui.Fire("unitSwitch", Event::ValueChanged);
  EXPECT_EQ(graph.plots[1].y[0], 7);
  EXPECT_EQ(graph.plots[0].x[255], 1020.0);
  EXPECT_EQ(graph.axes.at(Axis::X).max, 1024.0);
  EXPECT_EQ(graph.axes.at(Axis::X).precision, 0);
  EXPECT_EQ(rig.ui.GetCtrlText("axisLabel"), "Linear Image Sensor [pixel]");

  // While a transfer runs, the switch still changes the axis unit but must not plot.
  rig.app.transfer.state = TransferState::Running;
  rig.ui.ClearGraphLog();
  rig.ui.SetCtrlInt("unitSwitch", 1);
  rig.ui.Fire("unitSwitch", Event::ValueChanged);
  for (const auto& op : rig.ui.GraphLog()) EXPECT_NE(op.kind, headless::GraphOp::Kind::Plot);
  EXPECT_TRUE(rig.app.params.currentAxisIsMm);
}

TEST(VideoGraph, VideoButtonAxesFollowTheSwitchButLeaveMmMode) {
  for (const int mm : {0, 1}) {
    ParaRig rig;
    rig.ui.SetCtrlInt("unitSwitch", mm);
    // Set to the opposite of the switch, so the checks show that the axes come from the switch and
    // that this value is left untouched.
    rig.app.params.mmMode = 1 - mm;
    SetVideoAxes(rig.app);
    const auto& axes = rig.ui.Graph("GRAPHVideo").axes;
    EXPECT_EQ(axes.at(Axis::YLeft).max, 1024.0);
    EXPECT_EQ(axes.at(Axis::X).min, mm ? 0.0 : 1.0);
    // The millimetre axis ends at the exact field size here, whereas the unit switch rounds it up
    // to 128.
    EXPECT_EQ(axes.at(Axis::X).max, mm ? 127.5 : 1024.0);
    EXPECT_EQ(rig.ui.GetCtrlText("axisLabel"),
              mm ? "Linear Image Sensor [mm]" : "Linear Image Sensor [pixel]");
    EXPECT_EQ(rig.app.params.currentAxisIsMm, mm == 1);
    EXPECT_EQ(rig.app.params.mmMode, 1 - mm);
  }
}

// The evaluation window and the edges found are drawn with every video
// drawing, in the graph's unit, and one switch hides them.
TEST(VideoGraph, MarkersShowTheEvaluationWindowAndTheEdgesFound) {
  ParaRig rig;
  Ramp(rig);
  rig.app.measurement.leftEdge = 300;
  rig.app.measurement.rightEdge = 0;  // only one edge found
  rig.ui.SetCtrlInt("NEDITEdgeLeft", 200);
  ASSERT_TRUE(rig.ui.Fire("NEDITEdgeLeft", Event::Commit));
  rig.ui.SetCtrlInt("NEDITEdgeRight", 900);
  ASSERT_TRUE(rig.ui.Fire("NEDITEdgeRight", Event::Commit));
  // Looks the marker up on each call, so it reflects the latest drawing. A hidden marker must
  // still be in the map, because at() throws for a missing key.
  const auto marker = [&](int n) { return rig.ui.Graph("GRAPHVideo").markers.at(n); };
  EXPECT_TRUE(marker(1).shown);
  EXPECT_EQ(marker(1).x, 200.0);
  EXPECT_EQ(marker(1).label, "Begin");
  EXPECT_EQ(marker(2).x, 900.0);
  EXPECT_EQ(marker(2).label, "End");
  EXPECT_TRUE(marker(3).shown);
  EXPECT_EQ(marker(3).x, 300.0);
  EXPECT_FALSE(marker(4).shown);  // no second edge: no marker at pixel 0

  // In millimetres the markers move with the profile.
  rig.app.params.mmPerPixel = 0.125;
  for (size_t i = 0; i < kVideoSamples; ++i) rig.app.params.mmAxis[i] = rig.app.identity.pixelAxis[i] * 0.125;
  rig.app.measurement.rightEdge = 700;
  // Neither the unit switch nor mmMode is touched; the scale, the axis table and the axis passed
  // in carry the change. Pixel 200 becomes 200 * 0.125 = 25 mm, and 700 becomes 87.5 mm.
  PlotVideo(rig.app, rig.app.params.videoSamples, rig.app.params.fixedThdLine, rig.app.params.mmAxis);
  EXPECT_EQ(marker(1).x, 25.0);
  EXPECT_EQ(marker(3).x, 37.5);
  EXPECT_TRUE(marker(4).shown);
  EXPECT_EQ(marker(4).x, 87.5);

  rig.ui.SetCtrlInt("BINSWvideoMarkers", 0);
  ASSERT_TRUE(rig.ui.Fire("BINSWvideoMarkers", Event::ValueChanged));
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(marker(n).shown) << n;
}

}  // namespace
}  // namespace torix
