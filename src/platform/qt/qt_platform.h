// The window's platform: the Qt adapter's core part (QtSystem: event loop,
// clock, files, serial port, TCP) and its widget part, the view drawn with
// widgets loaded from the layout file and QCustomPlot graphs, all on the one
// GUI thread. Construct it after the QApplication.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/control_table.h"
#include "platform/platform.h"
#include "platform/qt/qt_system.h"

class QWidget;

namespace torix {

class UiModel;
class WindowlessView;
class GraphBook;
class PaintPacer;

class QtPlatform : public Platform, public QtSystem {
 public:
  // The layout is checked against `controls` and `panels` at load time; tests
  // pass a small table of their own.
  explicit QtPlatform(std::span<const ControlSpec> controls = ControlTable(),
                      std::span<const std::string_view> panels = PanelNames());
  ~QtPlatform() override;
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  // The widgets behind handles and names (tests drive them directly).
  QWidget* PanelWidget(int panel) const;
  QWidget* CtrlWidget(const std::string& control) const;
  // Exploring and saving of the graphs (tests drive it directly).
  GraphBook& Graphs() const { return *graphs_; }
  // Window repaints so far: they come at most once per screen frame.
  long WindowRepaints() const;

  // The pages still to be built are built once the event loop runs.
  void RunUserInterface() override;
  // Builds every page still to be built now (tests look at all widgets).
  void BuildAllPages();

  // ---- panels (the view drawn with widgets)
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
  std::vector<Rect> ScreenRects() override;
  void SetPanelCallback(int panel, Callback callback) override;
  int PanelOfCtrl(const std::string& control) override;
  bool HasCtrl(const std::string& control) override;

  // ---- control values
  void SetCtrlInt(const std::string& control, int value) override;
  void SetCtrlDouble(const std::string& control, double value) override;
  void SetCtrlText(const std::string& control, const std::string& value) override;
  int GetCtrlInt(const std::string& control) override;
  double GetCtrlDouble(const std::string& control) override;
  std::string GetCtrlText(const std::string& control) override;

  // ---- control attributes
  void SetCtrlAttribute(const std::string& control, Attr attr, double value) override;
  void SetCtrlAttributeText(const std::string& control, Attr attr, const std::string& value) override;
  double GetCtrlAttribute(const std::string& control, Attr attr) override;
  std::string GetCtrlAttributeText(const std::string& control, Attr attr) override;
  Rect GetCtrlBoundingRect(const std::string& control) override;
  void SetCtrlCallback(const std::string& control, Callback callback) override;
  std::string CtrlCallbackName(const std::string& control) override;

  // ---- list controls
  void ClearListItems(const std::string& control) override;
  void InsertListItem(const std::string& control, int index, const std::string& label,
                      int value) override;
  void DeleteListItem(const std::string& control, int index, int count) override;
  int ListItemCount(const std::string& control) override;
  std::string GetListItemLabel(const std::string& control, int index) override;
  int GetIndexFromValue(const std::string& control, int value) override;

  // ---- text boxes
  void AppendTextBox(const std::string& control, const std::string& text) override;
  void ReplaceTextBoxLine(const std::string& control, int line, const std::string& text) override;
  int TextBoxLineCount(const std::string& control) override;
  std::string GetTextBoxLine(const std::string& control, int line) override;

  // ---- pictures, run-time controls, cursor
  int DisplayImageFile(const std::string& control, const std::string& path) override;
  int NewTextCtrl(int panel, const std::string& name, const std::string& text, int top, int left,
                  const TextCtrlStyle& style) override;
  void SetWaitCursor(bool on) override;

  // ---- pop-ups
  void MessagePopup(const std::string& title, const std::string& message) override;
  int ConfirmPopup(const std::string& title, const std::string& message) override;
  int FileSelectPopup(const FileSelectOptions& options, std::string* path) override;

  // ---- graphs
  int PlotXY(const std::string& graph, const std::vector<double>& x, const std::vector<double>& y,
             uint32_t color, LineStyle style, bool thin) override;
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

  // ---- strip charts
  void SetStripTraces(const std::string& chart, int traces) override;
  void SetStripPointsPerScreen(const std::string& chart, int points) override;
  void SetStripTraceColor(const std::string& chart, int trace, uint32_t color) override;
  void SetStripTraceVisible(const std::string& chart, int trace, bool visible) override;
  void PlotStripChart(const std::string& chart, const std::vector<double>& values,
                      int count) override;
  void ClearStripChart(const std::string& chart) override;

 private:
  void BuildPagesLater();
  // A control on a page not built yet that the held view answers for.
  bool Held(const std::string& control) const;

  std::unique_ptr<UiModel> ui_;
  std::unique_ptr<GraphBook> graphs_;
  std::unique_ptr<PaintPacer> paintPacer_;
  // The controls of the pages not built yet, in memory: the layout's values
  // and every write held for them, kept as the window keeps them, so reads
  // need not build the page.
  std::unique_ptr<WindowlessView> heldView_;
  bool waitCursor_ = false;
};

}  // namespace torix
