// Plain records the windowless view keeps: what its panels, controls and
// graphs hold, for the code that inspects them afterwards (tests).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/control_table.h"
#include "platform/view_port.h"

namespace torix::windowless {

// ---------------------------------------------------------------- window
struct PanelState {
  std::string name;
  int handle = 0;
  bool loaded = false;
  int parent = 0;
  std::string layoutFile;
  bool visible = false;
  bool maximized = false;
  std::string title;
  Rect rect;
  Callback callback;
  std::string tabControl;  // tab pages: the tab control holding them
  int tabIndex = -1;
};

struct ListItem {
  std::string label;
  int value = 0;
};

// The range of a numeric box or slider as the real widget keeps it.
struct NumericRange {
  bool active = false;     // a numeric box or a slider from the layout
  bool slider = false;     // sliders hold whole steps of 10^-decimals
  double minimum = 0.0;    // in effect (a numeric box rounds it to its decimals)
  double maximum = 0.0;
  double setMinimum = 0.0;  // as last set: a numeric box re-rounds it when its decimals change
  double setMaximum = 0.0;
  int decimals = 0;
  double step = 1.0;  // what one arrow press adds
};

struct ControlState {
  std::string name;
  ControlKind kind = ControlKind::TextMessage;
  int panel = 0;  // handle of its panel or tab page
  // Numeric value; a drop-down's is that of its current item, a text
  // control's is its text read as a number.
  double value = 0.0;
  NumericRange range;
  int current = -1;  // drop-downs and combo boxes: index of the item shown, -1 none
  std::string text;  // text controls; text boxes keep all lines here, '\n'-separated
  std::map<Attr, double> attrs;
  std::map<Attr, std::string> attrTexts;
  Rect rect;
  std::vector<ListItem> items;
  Callback callback;
  std::string callbackName;
  std::string imagePath;  // last image shown ("" when none or when loading failed)
  int pointSize = 0;      // run-time text controls
  bool runTime = false;   // made by NewTextCtrl
};

// ---------------------------------------------------------------- graphs
struct PlotRecord {
  int handle = 0;
  bool rectangle = false;
  std::vector<double> x;  // PlotXY; for a rectangle {x1, x2}
  std::vector<double> y;  // PlotXY; for a rectangle {y1, y2}
  uint32_t color = 0;
  uint32_t fillColor = 0;
  LineStyle style = LineStyle::Solid;
  bool thin = false;
};

struct AxisState {
  bool autoScale = true;
  double min = 0.0;
  double max = 0.0;
  int precision = -1;  // -1: never set
  std::string name;
};

struct GraphCursor {
  double x = 0.0;
  double y = 0.0;
};

struct GraphMarker {
  bool shown = false;
  double x = 0.0;
  uint32_t color = 0;
  std::string label;
  MarkerSide side = MarkerSide::Centre;
};

struct GraphState {
  std::vector<PlotRecord> plots;  // plots on the graph now, oldest first
  std::map<Axis, AxisState> axes;
  std::map<int, GraphCursor> cursors;  // by cursor number, from 1
  std::map<int, GraphMarker> markers;  // by marker number, from 1
  bool autoRefresh = true;
  int refreshes = 0;  // RefreshGraph calls and deletions with refreshNow
  int deletions = 0;  // DeleteGraphPlot calls
};

// One entry per graph or strip-chart call, in call order, for tests that
// care about the order of drawing.
struct GraphOp {
  enum class Kind {
    Plot, Rectangle, Delete, AutoRefresh, Refresh, AxisRange, AxisAutoScale, AxisPrecision,
    AxisName, Cursor, StripTraces, StripPoints, StripColor, StripVisible, StripPlot, StripClear,
  };
  Kind kind = Kind::Plot;
  std::string graph;
  int handle = 0;  // plot handle, cursor number or trace number
  Axis axis = Axis::X;
  double a = 0.0;  // range min, cursor x; a count or a flag for the rest
  double b = 0.0;  // range max, cursor y
  std::string text;
  PlotRecord plot;  // Plot and Rectangle: what was drawn
  std::vector<double> values;  // StripPlot: the values as handed over
};

struct StripChartState {
  int traces = 0;
  int pointsPerScreen = 0;
  std::map<int, uint32_t> colors;  // by trace, from 1
  std::map<int, bool> visible;
  std::vector<std::vector<double>> points;  // points[trace - 1]: every value plotted
  int clears = 0;
};

}  // namespace torix::windowless
