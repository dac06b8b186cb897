// The view kept in memory, with no window: panels, tab pages and controls
// from the control table, their ranges, decimals, items and start values
// from the layout built into the program, and graphs that remember what
// they were asked to draw. Values behave as in the real window (a numeric
// box clamps to its range, a drop-down refuses a value no item has, a
// dimmed or hidden control raises no event), so torix-cli and the tests
// see the state the window would hold.
//
// Pop-ups are left to the program that uses the view: the tests answer
// them from a script, torix-cli from its command line.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/view_port.h"
#include "platform/windowless/view_records.h"

namespace torix {

class WindowlessView : public virtual ViewPort {
 public:
  WindowlessView();
  ~WindowlessView() override;
  WindowlessView(const WindowlessView&) = delete;
  WindowlessView& operator=(const WindowlessView&) = delete;

  // ================================================================ ViewPort
  int LoadPanel(int parent, const std::string& layoutFile, int resourceId) override;
  int GetPanelHandleFromTabPage(const std::string& tabControl, int index) override;
  void DisplayPanel(int panel) override;
  void HidePanel(int panel) override;
  void DiscardPanel(int panel) override;
  bool IsPanelVisible(int panel) override;
  void SetActivePanel(int panel) override;
  void SetActiveCtrl(const std::string& control) override;
  void SetActiveTabPage(const std::string& tabControl, int index) override;
  int GetActiveTabPage(const std::string& tabControl) override;
  void SetPanelPos(int panel, int top, int left) override;
  void SetPanelSize(int panel, int height, int width) override;
  Rect GetPanelRect(int panel) override;
  bool IsPanelMaximized(int panel) override;
  void SetPanelMaximized(int panel, bool maximized) override;
  void SetPanelTitle(int panel, const std::string& title) override;
  Rect ScreenRect() override;
  void SetPanelCallback(int panel, Callback callback) override;
  int PanelOfCtrl(const std::string& control) override;
  bool HasCtrl(const std::string& control) override;
  // Values behave as in the real window, with ranges, decimals and items
  // from the layout file: numeric boxes clamp to their range (and read back
  // the exact number set), sliders also round to their decimals, drop-downs
  // refuse a value no item has and keep their item, switches hold 0/1, text
  // controls hold a number as its text, plain buttons hold none.
  // GetCtrlInt rounds.
  void SetCtrlInt(const std::string& control, int value) override;
  void SetCtrlDouble(const std::string& control, double value) override;
  void SetCtrlText(const std::string& control, const std::string& value) override;
  int GetCtrlInt(const std::string& control) override;
  double GetCtrlDouble(const std::string& control) override;
  std::string GetCtrlText(const std::string& control) override;

  void SetCtrlAttribute(const std::string& control, Attr attr, double value) override;
  void SetCtrlAttributeText(const std::string& control, Attr attr, const std::string& value) override;
  double GetCtrlAttribute(const std::string& control, Attr attr) override;
  std::string GetCtrlAttributeText(const std::string& control, Attr attr) override;
  Rect GetCtrlBoundingRect(const std::string& control) override;
  void SetCtrlCallback(const std::string& control, Callback callback) override;
  std::string CtrlCallbackName(const std::string& control) override;

  void ClearListItems(const std::string& control) override;
  void InsertListItem(const std::string& control, int index, const std::string& label,
                      int value) override;
  void DeleteListItem(const std::string& control, int index, int count) override;
  int ListItemCount(const std::string& control) override;
  std::string GetListItemLabel(const std::string& control, int index) override;
  int GetIndexFromValue(const std::string& control, int value) override;

  // A text box counts a line once it holds text or a line break ends it:
  // "a\nb" and "a\nb\n" are both two lines, the first with "b" still open.
  void AppendTextBox(const std::string& control, const std::string& text) override;
  void ReplaceTextBoxLine(const std::string& control, int line, const std::string& text) override;
  int TextBoxLineCount(const std::string& control) override;
  std::string GetTextBoxLine(const std::string& control, int line) override;

  // Fails (-1, picture left empty) when the file does not exist; relative
  // paths are looked up in the picture folder (SetPictureDir).
  int DisplayImageFile(const std::string& control, const std::string& path) override;
  int NewTextCtrl(int panel, const std::string& name, const std::string& text, int top,
                  int left, const TextCtrlStyle& style) override;
  void SetWaitCursor(bool on) override;

  int PlotXY(const std::string& graph, const std::vector<double>& x,
             const std::vector<double>& y, uint32_t color, LineStyle style, bool thin) override;
  int PlotRectangle(const std::string& graph, double x1, double y1, double x2, double y2,
                    uint32_t color, uint32_t fillColor) override;
  void DeleteGraphPlot(const std::string& graph, int plotHandle, bool refreshNow) override;
  void SetGraphAutoRefresh(const std::string& graph, bool on) override;
  void RefreshGraph(const std::string& graph) override;
  void SetAxisRange(const std::string& graph, Axis axis, double min, double max) override;
  void SetAxisAutoScale(const std::string& graph, Axis axis) override;
  void SetAxisPrecision(const std::string& graph, Axis axis, int decimals) override;
  void SetAxisName(const std::string& graph, Axis axis, const std::string& name) override;
  void SetGraphCursor(const std::string& graph, int cursor, double x, double y) override;
  void SetGraphMarker(const std::string& graph, int marker, bool shown, double x, uint32_t color,
                      const std::string& label, MarkerSide side) override;
  void SetGraphDescription(const std::string& graph, const GraphDescription& description) override;

  void SetStripTraces(const std::string& chart, int traces) override;
  void SetStripPointsPerScreen(const std::string& chart, int points) override;
  void SetStripTraceColor(const std::string& chart, int trace, uint32_t color) override;
  void SetStripTraceVisible(const std::string& chart, int trace, bool visible) override;
  void PlotStripChart(const std::string& chart, const std::vector<double>& values,
                      int count) override;
  void ClearStripChart(const std::string& chart) override;

  // ================================================================ inspection
  // ---- user actions ------------------------------------------------------------
  // Delivers an event to the control's callback as the window would: not to
  // an unknown or hidden control, nor one without a callback, nor to a
  // dimmed one other than a right click; then false. A TabChanged event first makes page data1 the active page.
  bool Fire(const std::string& control, Event event, int data1 = 0, int data2 = 0);
  bool FirePanel(int panel, Event event, int data1 = 0, int data2 = 0);
  // A mouse click on a button: left-button press, then commit.
  bool Click(const std::string& control);

  // ---- layout and state ------------------------------------------------------------
  // Handle of a panel or tab page by name (from PanelNames), 0 when unknown.
  int PanelHandle(const std::string& name) const;
  const windowless::PanelState& Panel(int handle) const;
  // Everything about a control; an empty record for an unknown name.
  const windowless::ControlState& Control(const std::string& control) const;
  // Makes LoadPanel of `resourceId` return `code` (negative); 0 clears it.
  void SetLoadPanelFailure(int resourceId, int code);
  void SetCtrlRect(const std::string& control, const Rect& rect);
  void SetPanelRect(int panel, const Rect& rect);
  void SetScreenRect(const Rect& rect) { screen_ = rect; }
  // Overrides the callback name the layout gives a control.
  void SetCtrlCallbackName(const std::string& control, const std::string& name);
  int ActivePanel() const { return activePanel_; }
  const std::string& ActiveCtrl() const { return activeCtrl_; }
  std::vector<std::string> TextBoxLines(const std::string& control);
  // Names the code asked for that neither the table nor NewTextCtrl knows.
  const std::set<std::string>& UnknownControls() const { return unknownControls_; }
  bool WaitCursor() const { return waitCursor_; }
  // Every SetWaitCursor call, in order.
  const std::vector<bool>& WaitCursorHistory() const { return waitCursorHistory_; }
  // Where pictures named by a relative path are looked up.
  void SetPictureDir(const std::string& dir) { pictureDir_ = dir; }

  // ---- graphs ---------------------------------------------------------------------
  // State of a graph now (an empty record for a graph never drawn on).
  const windowless::GraphState& Graph(const std::string& graph) const;
  const windowless::StripChartState& Strip(const std::string& chart) const;
  const std::vector<windowless::GraphOp>& GraphLog() const { return graphLog_; }
  // The names last given to a graph's data (empty when never described).
  const GraphDescription& Description(const std::string& graph) const;
  void ClearGraphLog() { graphLog_.clear(); }

 private:
  // window (windowless_window.cpp)
  void BuildWindow();
  void SyncTabPages();
  windowless::ControlState* Find(const std::string& control);
  windowless::PanelState* FindPanel(int handle);
  // values (windowless_values.cpp)
  static void ApplyLayoutValues(windowless::ControlState& c);
  static bool SetRangeAttr(windowless::ControlState& c, Attr attr, double value);
  static bool RangeAttr(const windowless::ControlState& c, Attr attr, double* value);
  // graphs (windowless_graphs.cpp)
  windowless::GraphState& GraphRef(const std::string& graph);
  windowless::StripChartState& StripRef(const std::string& chart);
  void Log(windowless::GraphOp op) { graphLog_.push_back(std::move(op)); }

  // window
  std::vector<windowless::PanelState> panels_;  // handle = index + 1
  std::map<std::string, windowless::ControlState> controls_;
  std::map<std::string, int> activeTabPage_;
  std::map<int, int> loadPanelFailure_;
  int activePanel_ = 0;
  std::string activeCtrl_;
  Rect screen_{0, 0, 1080, 1920};
  std::set<std::string> unknownControls_;
  bool waitCursor_ = false;
  std::vector<bool> waitCursorHistory_;
  std::string pictureDir_ = ".";

  // graphs
  std::map<std::string, windowless::GraphState> graphs_;
  std::map<std::string, windowless::StripChartState> strips_;
  std::vector<windowless::GraphOp> graphLog_;
  std::map<std::string, GraphDescription> descriptions_;
  int nextPlotHandle_ = 1;
};

}  // namespace torix
