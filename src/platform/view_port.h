// The view side of the platform: panels and tab pages, controls and their
// values, lists, text boxes, pictures, pop-ups, graphs and strip charts.
// The window draws it with Qt widgets; torix-cli and the tests keep it in
// memory (platform/windowless) with the same rules for values.
//
// Controls are addressed by their unique object name ("statusLine",
// "SLIDEpower", ...); panels and tab pages by integer handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torix {

// ---------------------------------------------------------------- events
enum class Event {
  Commit,            // value accepted / button clicked
  LeftButtonDown,    // left mouse button pressed on the control
  RightClick,
  ValueChanged,      // value changes while the user drags or types
  KeyPress,
  LostFocus,
  GotFocus,
  Close,             // panel close request
  LeftDoubleClick,
  RightDoubleClick,
  TabChanged,        // active page of a tab control changed (data1 = new index)
  PanelResize,
  // The wheel over a strip chart that shows its whole screen: data1 = +1
  // out, -1 in. A callback that takes it (a longer or shorter time base)
  // returns 1, and the chart does not zoom itself.
  StripZoom,
};

// What every callback receives. `control` is empty for panel callbacks.
struct CallbackArgs {
  int panel = 0;
  std::string control;
  Event event = Event::Commit;
  int data1 = 0;
  int data2 = 0;
};
using Callback = std::function<int(const CallbackArgs&)>;

// ---------------------------------------------------------------- controls
struct Rect {
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
};

enum class Attr {
  Dimmed,          // int 0/1
  Visible,         // int 0/1
  TextColor,       // int 0xRRGGBB
  TextBgColor,     // int 0xRRGGBB
  LabelText,       // text
  Precision,       // int, decimal places of a numeric control
  MinValue,        // double
  MaxValue,        // double
  Tooltip,         // text
  Title,           // text, panels only
  Top,             // int, position on its panel
  Left,            // int
  Width,           // int
  Height,          // int
  FrameColor,      // int 0xRRGGBB, decorations and boxes
  MarkColor,       // int 0xRRGGBB of a frame drawn round a control; 0: none
};

// Panel geometry for SetPanelPos/SetPanelSize/GetPanelRect and the
// window's maximised state.
enum class ImageFit { Center, Stretch };

struct FileSelectOptions {
  std::string startDir;
  std::string defaultName;
  std::string filter;        // e.g. "*.ini"
  std::string title;
  std::string buttonLabel;   // e.g. "Save" / "Load"
  bool save = false;         // false: file must exist
  bool enforceExtension = true;
  bool fixedFilter = true;
  bool allowMakeDir = false;
};

// ---------------------------------------------------------------- graphs
enum class Axis { X, YLeft, YRight };
enum class LineStyle { Solid, Dash, Dot };
// Where a graph marker's label stands against its line.
enum class MarkerSide { Centre, Right, Left };

// What the data of a graph is called: the pointer read-out and a saved
// table use these names. Curves are named in the order they are plotted.
struct GraphDescription {
  std::string xName;                // "pixel", "mm", "cycle"
  std::vector<std::string> curves;  // "intensity", "threshold"
  bool readout = false;             // show x and the first curve's value under the pointer
};

class ViewPort {
 public:
  virtual ~ViewPort() = default;

  // ---- panels ------------------------------------------------------------------
  // Loads panel resourceId (1 = mainPanel, 2 = helpPanel) of the layout file;
  // parent 0 = top level. Returns a handle > 0 or a negative error.
  virtual int LoadPanel(int parent, const std::string& layoutFile, int resourceId) = 0;
  // Handle of page `index` of tab control `tabControl`; negative when absent.
  virtual int GetPanelHandleFromTabPage(const std::string& tabControl, int index) = 0;
  virtual void DisplayPanel(int panel) = 0;
  virtual void HidePanel(int panel) = 0;
  virtual void DiscardPanel(int panel) = 0;
  virtual bool IsPanelVisible(int panel) = 0;
  virtual void SetActivePanel(int panel) = 0;
  virtual void SetActiveCtrl(const std::string& control) = 0;
  virtual void SetActiveTabPage(const std::string& tabControl, int index) = 0;
  virtual int GetActiveTabPage(const std::string& tabControl) = 0;
  virtual void SetPanelPos(int panel, int top, int left) = 0;
  virtual void SetPanelSize(int panel, int height, int width) = 0;
  // Position and size of a panel; a tab page's rectangle is relative to the
  // panel that holds its tab control.
  virtual Rect GetPanelRect(int panel) = 0;
  virtual bool IsPanelMaximized(int panel) = 0;
  virtual void SetPanelMaximized(int panel, bool maximized) = 0;
  virtual void SetPanelTitle(int panel, const std::string& title) = 0;
  virtual Rect ScreenRect() = 0;
  // Available area of every screen, the primary one first.
  virtual std::vector<Rect> ScreenRects() { return {ScreenRect()}; }
  virtual void SetPanelCallback(int panel, Callback callback) = 0;
  // Panel handle the control lives on (its tab page, or the panel itself).
  virtual int PanelOfCtrl(const std::string& control) = 0;
  virtual bool HasCtrl(const std::string& control) = 0;

  // ---- control values ---------------------------------------------------------
  virtual void SetCtrlInt(const std::string& control, int value) = 0;
  virtual void SetCtrlDouble(const std::string& control, double value) = 0;
  // Text controls: replaces the text. Text boxes: replaces all lines.
  virtual void SetCtrlText(const std::string& control, const std::string& value) = 0;
  virtual int GetCtrlInt(const std::string& control) = 0;
  virtual double GetCtrlDouble(const std::string& control) = 0;
  virtual std::string GetCtrlText(const std::string& control) = 0;

  // ---- control attributes ----------------------------------------------------------
  virtual void SetCtrlAttribute(const std::string& control, Attr attr, double value) = 0;
  virtual void SetCtrlAttributeText(const std::string& control, Attr attr, const std::string& value) = 0;
  virtual double GetCtrlAttribute(const std::string& control, Attr attr) = 0;
  virtual std::string GetCtrlAttributeText(const std::string& control, Attr attr) = 0;
  // Relative to the control's own panel or tab page.
  virtual Rect GetCtrlBoundingRect(const std::string& control) = 0;
  virtual void SetCtrlCallback(const std::string& control, Callback callback) = 0;
  // Name of the callback the layout gives the control ("" when none).
  virtual std::string CtrlCallbackName(const std::string& control) = 0;

  // ---- list controls (drop-downs, combo boxes) ----------------------------------------
  virtual void ClearListItems(const std::string& control) = 0;
  // index -1 appends.
  virtual void InsertListItem(const std::string& control, int index, const std::string& label,
                              int value) = 0;
  virtual void DeleteListItem(const std::string& control, int index, int count) = 0;
  virtual int ListItemCount(const std::string& control) = 0;
  virtual std::string GetListItemLabel(const std::string& control, int index) = 0;
  // Index of the first item with this value, or -1.
  virtual int GetIndexFromValue(const std::string& control, int value) = 0;

  // ---- text boxes -----------------------------------------------------------------
  // Appends raw text (a line break in the text starts a new line).
  virtual void AppendTextBox(const std::string& control, const std::string& text) = 0;
  virtual void ReplaceTextBoxLine(const std::string& control, int line, const std::string& text) = 0;
  virtual int TextBoxLineCount(const std::string& control) = 0;
  virtual std::string GetTextBoxLine(const std::string& control, int line) = 0;

  // ---- pictures, run-time controls, cursor ----------------------------------------------
  virtual int DisplayImageFile(const std::string& control, const std::string& path) = 0;
  // Creates a text message control on a panel at run time (brand lines).
  // Returns 1, or negative when the panel is unknown or the name is taken.
  struct TextCtrlStyle {
    int pointSize = 10;
    uint32_t textColor = 0x000000;
    uint32_t bgColor = 0xFFFFFF;
    std::string tooltip;
  };
  virtual int NewTextCtrl(int panel, const std::string& name, const std::string& text, int top,
                          int left, const TextCtrlStyle& style) = 0;
  virtual void SetWaitCursor(bool on) = 0;

  // ---- pop-ups --------------------------------------------------------------------------
  virtual void MessagePopup(const std::string& title, const std::string& message) = 0;
  // Non-zero when the user answers yes.
  virtual int ConfirmPopup(const std::string& title, const std::string& message) = 0;
  // 0 = nothing chosen, 1 = an existing file chosen, 2 = a new file name chosen.
  virtual int FileSelectPopup(const FileSelectOptions& options, std::string* path) = 0;

  // ---- graphs ---------------------------------------------------------------------------
  // Returns a plot handle > 0.
  virtual int PlotXY(const std::string& graph, const std::vector<double>& x,
                     const std::vector<double>& y, uint32_t color, LineStyle style,
                     bool thin) = 0;
  virtual int PlotRectangle(const std::string& graph, double x1, double y1, double x2, double y2,
                            uint32_t color, uint32_t fillColor) = 0;
  // plotHandle -1 deletes every plot.
  virtual void DeleteGraphPlot(const std::string& graph, int plotHandle, bool refreshNow) = 0;
  virtual void SetGraphAutoRefresh(const std::string& graph, bool on) = 0;
  virtual void RefreshGraph(const std::string& graph) = 0;
  virtual void SetAxisRange(const std::string& graph, Axis axis, double min, double max) = 0;
  virtual void SetAxisAutoScale(const std::string& graph, Axis axis) = 0;
  virtual void SetAxisPrecision(const std::string& graph, Axis axis, int decimals) = 0;
  virtual void SetAxisName(const std::string& graph, Axis axis, const std::string& name) = 0;
  // Graph cursors are numbered from 1.
  virtual void SetGraphCursor(const std::string& graph, int cursor, double x, double y) = 0;
  // Vertical markers, numbered from 1: a dashed line through x in `color`,
  // named by `label` at its top, on the `side` of the line that keeps it in
  // view; a marker not `shown` is hidden. They stay through DeleteGraphPlot
  // and show with the graph's next refresh.
  virtual void SetGraphMarker(const std::string& graph, int marker, bool shown, double x,
                              uint32_t color, const std::string& label, MarkerSide side) = 0;
  // Names the graph's data for the read-out and for saving; graphs and strip charts.
  virtual void SetGraphDescription(const std::string& graph, const GraphDescription& description) = 0;

  // ---- strip charts -------------------------------------------------------------------------
  virtual void SetStripTraces(const std::string& chart, int traces) = 0;
  virtual void SetStripPointsPerScreen(const std::string& chart, int points) = 0;
  // Traces numbered from 1.
  virtual void SetStripTraceColor(const std::string& chart, int trace, uint32_t color) = 0;
  virtual void SetStripTraceVisible(const std::string& chart, int trace, bool visible) = 0;
  // values holds count points of all traces interleaved (trace 1, 2, ... per point).
  virtual void PlotStripChart(const std::string& chart, const std::vector<double>& values,
                              int count) = 0;
  virtual void ClearStripChart(const std::string& chart) = 0;
};

}  // namespace torix
