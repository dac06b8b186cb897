// The video graph: the sensor's intensity profile with its threshold, over
// pixels or millimetres, and the binary view.
#pragma once

#include "monitor/binary_view.h"
#include "records/parameter_state.h"

namespace torix {

struct App;
struct SensorSession;
class Platform;
class CallbackRegistry;

inline constexpr uint32_t kVideoColour = 0xFF0000;      // the profile
inline constexpr uint32_t kThresholdColour = 0x008000;  // threshold lines and curves

// Clears GRAPHVideo and draws the samples in red and the threshold in dark
// green over the x table, with a single refresh.
void PlotVideo(SensorSession& sensor, Platform& ui, const VideoTable& samples, const SampleTable& threshold,
               const AxisTable& x);
// The AUTO threshold preview: samples and threshold as PlotVideo draws
// them, and the preview curve in the threshold colour as a thin line, so
// the curve in use and the one being chosen stay apart. One refresh.
void PlotVideoWithPreview(SensorSession& sensor, Platform& ui, const VideoTable& samples, const SampleTable& threshold,
                          const SampleTable& preview, const AxisTable& x);
// "preview (not sent)" over the video graph while the threshold it draws
// comes from a slider value the sensor does not have; nothing otherwise
// (the curve the sensor stores is no preview, whatever the slider shows).
void LabelThresholdPreview(SensorSession& sensor, Platform& ui, bool drawnFromSlider = true);
// The video graph takes the place of the roll graph.
void ShowVideoGraph(Platform& ui);
// The markers of the evaluation window and the found edges, as the switch
// beside the graph says, at once.
void ShowVideoMarkers(SensorSession& sensor, Platform& ui);
// Names the data of the video and roll graphs, so they can be read under
// the pointer and saved; the video graph's unit follows each drawing.
void DescribeGraphs(SensorSession& sensor, Platform& ui);
// Video button press: the graph's ranges and caption from unitSwitch, and
// the x table the graphs use. Leaves mmMode alone.
void SetVideoAxes(SensorSession& sensor, Platform& ui);
// The unit switch changed: unit, axes, caption, indicator decimals, and a
// redraw at once when no transfer loop runs.
void ChangeVideoUnit(SensorSession& sensor, Platform& ui);

// The threshold the video graph draws beside the profile: the fixed line or
// the curve the sensor stores, as the threshold mode says.
const SampleTable& ThresholdInUse(SensorSession& sensor, Platform& ui);

// One redraw of the video loop, after the cycle's evaluation: binary view
// when TOGGButtonRaw is on, then the threshold that the mode and the
// toggle choose.
void DrawVideoCycle(SensorSession& sensor, Platform& ui);
// The threshold the binary view compares against while TOGGButtonRaw is
// on; none while it is off. The loop binarises every cycle with it, since
// later drawings show the binarised profile.
const SampleTable* BinaryViewThreshold(SensorSession& sensor, Platform& ui);
// The drawing of the profile with the threshold the mode and the toggle
// choose.
void PlotVideoCycle(SensorSession& sensor, Platform& ui);

// CC_BINSWmillimeter, CC_TOGGButtonRaw, CC_GRAPHVideo, CC_BINSWvideoMarkers.
void RegisterVideoGraphCallbacks(App& app, CallbackRegistry& registry);

}  // namespace torix
