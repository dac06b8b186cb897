// The real program's platform: widgets loaded from the layout file, QCustomPlot
// graphs, QSerialPort and QTcpSocket, all on the one GUI thread. Construct it
// after the QApplication.
#pragma once

#include <QElapsedTimer>
#include <future>
#include <memory>
#include <span>
#include <string_view>

#include "platform/control_table.h"
#include "platform/platform.h"

class QEventLoop;
class QTimer;
class QWidget;

namespace torix {

class SerialPorts;
class TcpClients;
class UiModel;
class GraphBook;
class PaintPacer;

class QtPlatform : public Platform {
 public:
  // The layout is checked against `controls` and `panels` at load time; tests
  // pass a small table of their own.
  explicit QtPlatform(std::span<const ControlSpec> controls = ControlTable(),
                      std::span<const std::string_view> panels = PanelNames());
  ~QtPlatform() override;
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  // Code handed to the last QuitUserInterface.
  int ExitCode() const { return exitCode_; }
  // Where the layout, settings and bitmaps are looked up; the program's own
  // directory unless set (tests run in a directory of their own).
  void SetProgramDir(const std::string& dir) { programDir_ = dir; }
  // The widgets behind handles and names (tests drive them directly).
  QWidget* PanelWidget(int panel) const;
  QWidget* CtrlWidget(const std::string& control) const;
  // Exploring and saving of the graphs (tests drive it directly).
  GraphBook& Graphs() const { return *graphs_; }
  // Window repaints so far: they come at most once per screen frame.
  long WindowRepaints() const;

  // ---- time and events
  double Timer() override;
  void ProcessSystemEvents(double maxBlockSeconds = 0.0) override;
  void Delay(double seconds) override;
  void DelayWithEventProcessing(double seconds) override;
  DateTime Now() override;

  // ---- serial port
  int OpenComConfig(int port, int baud, int inQueue, int outQueue) override;
  int CloseCom(int port) override;
  int ComWrt(int port, const uint8_t* data, size_t count) override;
  int ComRd(int port, uint8_t* dest, size_t count) override;
  int GetInQLen(int port) override;
  int GetOutQLen(int port) override;
  int FlushInQ(int port) override;
  int FlushOutQ(int port) override;
  int GetComStat(int port) override;
  int SetComTime(int port, double seconds) override;
  int SetCTSMode(int port, int mode) override;
  void SetComPortDevice(int port, const std::string& device) override;
  std::string ComPortDevice(int port) override;
  std::map<int, std::string> ComPortDeviceOverrides() override;
  std::vector<SerialPortInfo> ListSerialPorts() override;
  // Starts listing the serial ports on another thread; the next
  // ListSerialPorts takes that list. Listing walks the whole device tree,
  // which the start-up need not wait for while it builds the window.
  void ListSerialPortsAhead();

  // ---- TCP client
  int ConnectToTCPServer(unsigned* handle, unsigned port, const std::string& address,
                         TcpCallback callback, int timeoutMs) override;
  int ClientTCPRead(unsigned handle, uint8_t* dest, size_t maxBytes, int timeoutMs) override;
  int ClientTCPWrite(unsigned handle, const uint8_t* data, size_t count, int timeoutMs) override;
  int DisconnectFromTCPServer(unsigned handle) override;

  std::string ProgramDir() override;
  bool IsDirWritable(const std::string& dir) override;
  std::string UserConfigDir() override;
  std::string UserDocumentsDir() override;

  // ---- panels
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
  void RunUserInterface() override;
  void QuitUserInterface(int code) override;

  // ---- control values
  void SetCtrlInt(const std::string& control, int value) override;
  void SetCtrlDouble(const std::string& control, double value) override;
  void SetCtrlText(const std::string& control, const std::string& value) override;
  int GetCtrlInt(const std::string& control) override;
  double GetCtrlDouble(const std::string& control) override;
  std::string GetCtrlText(const std::string& control) override;

  // ---- control attributes
  void SetCtrlAttr(const std::string& control, Attr attr, double value) override;
  void SetCtrlAttrText(const std::string& control, Attr attr, const std::string& value) override;
  double GetCtrlAttr(const std::string& control, Attr attr) override;
  std::string GetCtrlAttrText(const std::string& control, Attr attr) override;
  Rect GetCtrlBoundingRect(const std::string& control) override;
  void SetCtrlCallback(const std::string& control, Callback callback) override;
  std::string CtrlCallbackName(const std::string& control) override;

  // ---- list controls
  void ClearListItems(const std::string& control) override;
  void InsertListItem(const std::string& control, int index, const std::string& label,
                      int value) override;
  void DeleteListItem(const std::string& control, int index, int count) override;
  int GetNumListItems(const std::string& control) override;
  std::string GetListItemLabel(const std::string& control, int index) override;
  int GetIndexFromValue(const std::string& control, int value) override;

  // ---- text boxes
  void AppendTextBox(const std::string& control, const std::string& text) override;
  void ReplaceTextBoxLine(const std::string& control, int line, const std::string& text) override;
  int GetNumTextBoxLines(const std::string& control) override;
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
  QElapsedTimer clock_;
  std::unique_ptr<QTimer> wakeTimer_;
  std::unique_ptr<SerialPorts> serial_;
  std::unique_ptr<TcpClients> tcp_;
  std::unique_ptr<UiModel> ui_;
  std::unique_ptr<GraphBook> graphs_;
  std::unique_ptr<PaintPacer> paintPacer_;
  QEventLoop* runLoop_ = nullptr;
  int exitCode_ = 0;
  // A quit asked for before the event loop runs (the start-up's waits run
  // callbacks, the window's close among them) ends that loop at once.
  bool quitPending_ = false;
  // Counts QuitUserInterface calls, so a wait can tell that the program is
  // ending while it waits.
  unsigned long quits_ = 0;
  std::string programDir_;
  bool waitCursor_ = false;
  std::future<std::vector<SerialPortInfo>> portsAhead_;
};

}  // namespace torix
