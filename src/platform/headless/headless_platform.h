// The platform behaviour tests run on: an in-memory window built from the
// control table, scripted dialogs, a virtual clock and in-process transports
// to simulated sensors.
//
// The clock only moves when the code waits: ProcessSystemEvents with a block
// time, Delay, DelayWithEventProcessing, ComRd and a TCP connect to an
// endpoint that never answers. A 2-second time-out therefore takes no real
// time and never depends on the machine's speed.
//
// Attached sensors move with the clock: each time it moves (and each time
// events are processed) they get SensorModel::Advance and TakeOutput at the
// new time, and their bytes go to the transport that last spoke to them.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_records.h"
#include "platform/platform.h"

namespace torix {

class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform();
  ~HeadlessPlatform() override;
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  // ================================================================ Platform
  double Timer() override;
  // Runs due posted events and pending TCP callbacks. When nothing was due,
  // first moves the clock by maxBlockSeconds, or less when a posted event or
  // a sensor's reply falls due sooner (a real wait would wake up then too).
  // 0 never moves the clock: a loop that polls with 0 waits forever here.
  void ProcessSystemEvents(double maxBlockSeconds = 0.0) override;
  void Delay(double seconds) override;
  void DelayWithEventProcessing(double seconds) override;
  DateTime Now() override;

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

  int ConnectToTCPServer(unsigned* handle, unsigned port, const std::string& address,
                         TcpCallback callback, int timeoutMs) override;
  int ClientTCPRead(unsigned handle, uint8_t* dest, size_t maxBytes, int timeoutMs) override;
  int ClientTCPWrite(unsigned handle, const uint8_t* data, size_t count, int timeoutMs) override;
  int DisconnectFromTCPServer(unsigned handle) override;

  std::string ProgramDir() override;
  bool IsDirWritable(const std::string& dir) override;
  std::string UserConfigDir() override;
  std::string UserDocumentsDir() override;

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
  // Processes events until QuitUserInterface. Returns also when nothing can
  // happen any more (no posted event, no TCP callback pending, no sensor
  // output to come): a test that forgot to post its close event ends instead
  // of hanging. A sensor in triggered mode always has output to come.
  void RunUserInterface() override;
  void QuitUserInterface(int code) override;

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

  void SetCtrlAttr(const std::string& control, Attr attr, double value) override;
  void SetCtrlAttrText(const std::string& control, Attr attr, const std::string& value) override;
  double GetCtrlAttr(const std::string& control, Attr attr) override;
  std::string GetCtrlAttrText(const std::string& control, Attr attr) override;
  Rect GetCtrlBoundingRect(const std::string& control) override;
  void SetCtrlCallback(const std::string& control, Callback callback) override;
  std::string CtrlCallbackName(const std::string& control) override;

  void ClearListItems(const std::string& control) override;
  void InsertListItem(const std::string& control, int index, const std::string& label,
                      int value) override;
  void DeleteListItem(const std::string& control, int index, int count) override;
  int GetNumListItems(const std::string& control) override;
  std::string GetListItemLabel(const std::string& control, int index) override;
  int GetIndexFromValue(const std::string& control, int value) override;

  // A text box counts a line once it holds text or a line break ends it:
  // "a\nb" and "a\nb\n" are both two lines, the first with "b" still open.
  void AppendTextBox(const std::string& control, const std::string& text) override;
  void ReplaceTextBoxLine(const std::string& control, int line, const std::string& text) override;
  int GetNumTextBoxLines(const std::string& control) override;
  std::string GetTextBoxLine(const std::string& control, int line) override;

  // Fails (-1, picture left empty) when the file does not exist; relative
  // paths are looked up in ProgramDir().
  int DisplayImageFile(const std::string& control, const std::string& path) override;
  int NewTextCtrl(int panel, const std::string& name, const std::string& text, int top,
                  int left, const TextCtrlStyle& style) override;
  void SetWaitCursor(bool on) override;

  void MessagePopup(const std::string& title, const std::string& message) override;
  // Answers from QueueConfirm, then the default answer (SetDefaultConfirm).
  int ConfirmPopup(const std::string& title, const std::string& message) override;
  // Answers from QueueFileSelect, then 0 (nothing chosen).
  int FileSelectPopup(const FileSelectOptions& options, std::string* path) override;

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
  void SetGraphDescription(const std::string& graph, const GraphDescription& description) override;

  void SetStripTraces(const std::string& chart, int traces) override;
  void SetStripPointsPerScreen(const std::string& chart, int points) override;
  void SetStripTraceColor(const std::string& chart, int trace, uint32_t color) override;
  void SetStripTraceVisible(const std::string& chart, int trace, bool visible) override;
  void PlotStripChart(const std::string& chart, const std::vector<double>& values,
                      int count) override;
  void ClearStripChart(const std::string& chart) override;

  // ================================================================ test API
  // ---- clock and events ----------------------------------------------------
  // The wall clock stands at `now` until changed.
  void SetNow(const DateTime& now) {
    now_ = now;
    nowFollowsTimer_ = false;
  }
  // The wall clock reads `now` at this moment and runs on with the virtual
  // clock (whole seconds), for code that stamps what it does with the time.
  void SetRunningNow(const DateTime& now) {
    now_ = now;
    nowBaseS_ = nowS_;
    nowFollowsTimer_ = true;
  }
  // Runs `action` in the first ProcessSystemEvents pass at or after
  // Timer() + afterS: a user acting while the code under test waits.
  void Post(std::function<void()> action, double afterS = 0.0);
  // Posts Fire / FirePanel.
  void PostFire(const std::string& control, Event event, int data1 = 0, int data2 = 0,
                double afterS = 0.0);
  void PostFirePanel(int panel, Event event, int data1 = 0, int data2 = 0, double afterS = 0.0);
  size_t PendingPosts() const { return posted_.size(); }
  // ProcessSystemEvents passes so far: a wait that sleeps until something
  // happens makes a handful, one that polls makes one per slice.
  unsigned long EventPasses() const { return eventPasses_; }
  bool QuitRequested() const { return quitRequested_; }
  int QuitCode() const { return quitCode_; }

  // ---- serial ----------------------------------------------------------------
  // The sensor answers what is written to `port` once the port is open.
  void AttachSerialSensor(int port, sim::SensorModel& sensor);
  // Full state of a port (created on first use); tests may change it.
  headless::SerialPortState& Serial(int port);
  // What OpenComConfig returns for `port` (0 = opens), sensor or not.
  void SetComOpenResult(int port, int result);
  // What OpenComConfig returns for a port without a sensor.
  void SetMissingPortResult(int code) { missingPortResult_ = code; }
  // Error bits GetComStat reports next (added to those pending).
  void InjectComStatus(int port, int bits);
  // Bytes appear in the port's input queue as if the line had carried them
  // (beyond the queue size they are lost and the port reports kInputLost).
  void FeedSerial(int port, const std::vector<uint8_t>& bytes);

  // ---- tcp -------------------------------------------------------------------
  void AttachTcpSensor(const std::string& address, unsigned port, sim::SensorModel& sensor);
  // What ConnectToTCPServer returns for this endpoint at once (0 accepts).
  void SetTcpConnectResult(const std::string& address, unsigned port, int result);
  // An endpoint nobody attached fails with this code after the connect
  // time-out (default tcp_error::kUnableToEstablishConnection).
  void SetUnknownEndpointResult(int code) { unknownEndpointResult_ = code; }
  // The server side closes conversation `handle` (0: every open one); the
  // Disconnect callback runs in the next ProcessSystemEvents pass.
  void DropTcp(unsigned handle = 0);
  // Bytes arrive on an open conversation (DataReady follows).
  void FeedTcp(unsigned handle, const std::vector<uint8_t>& bytes);
  // nullptr for a handle never handed out.
  const headless::TcpConversation* Tcp(unsigned handle) const;
  std::vector<unsigned> OpenTcpHandles() const;
  // Forgets the bytes every port and conversation has written so far, and
  // the conversations that are over (Tcp() knows them no more): what the
  // tests read would otherwise grow with every exchange of a long run.
  void ForgetTransportHistory();

  // ---- window: user actions ------------------------------------------------
  // Delivers an event to the control's callback as the window would: not to
  // an unknown, dimmed or hidden control, nor one without a callback; then
  // false. A TabChanged event first makes page data1 the active page.
  bool Fire(const std::string& control, Event event, int data1 = 0, int data2 = 0);
  bool FirePanel(int panel, Event event, int data1 = 0, int data2 = 0);
  // A mouse click on a button: left-button press, then commit.
  bool Click(const std::string& control);

  // ---- window: layout and state -----------------------------------------------
  // Handle of a panel or tab page by name (from PanelNames), 0 when unknown.
  int PanelHandle(const std::string& name) const;
  const headless::PanelState& Panel(int handle) const;
  // Everything about a control; an empty record for an unknown name.
  const headless::ControlState& Control(const std::string& control) const;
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
  void SetProgramDir(const std::string& dir) { programDir_ = dir; }
  // An installed program: its folder cannot be written, the user's folders are used.
  void SetProgramDirWritable(bool writable) { programDirWritable_ = writable; }
  void SetUserDirs(const std::string& configDir, const std::string& documentsDir) {
    userConfigDir_ = configDir;
    userDocumentsDir_ = documentsDir;
  }

  // ---- serial ports the system offers ----------------------------------------------
  void SetSerialPortList(std::vector<SerialPortInfo> ports) { serialPortList_ = std::move(ports); }
  // How often the list was looked up.
  int SerialPortListings() const { return serialPortListings_; }

  // ---- dialogs ----------------------------------------------------------------
  void QueueConfirm(int answer) { confirmAnswers_.push_back(answer); }
  void SetDefaultConfirm(int answer) { defaultConfirm_ = answer; }
  // result 0 = cancelled, 1 = existing file, 2 = new file name.
  void QueueFileSelect(int result, const std::string& path);
  const std::vector<headless::PopupRecord>& Messages() const { return messages_; }
  const std::vector<headless::PopupRecord>& Confirms() const { return confirms_; }
  const std::vector<headless::FileSelectRecord>& FileSelects() const { return fileSelects_; }

  // ---- graphs -----------------------------------------------------------------
  // State of a graph now (an empty record for a graph never drawn on).
  const headless::GraphState& Graph(const std::string& graph) const;
  const headless::StripChartState& Strip(const std::string& chart) const;
  const std::vector<headless::GraphOp>& GraphLog() const { return graphLog_; }
  // The names last given to a graph's data (empty when never described).
  const GraphDescription& Description(const std::string& graph) const;
  void ClearGraphLog() { graphLog_.clear(); }

 private:
  struct PostedEvent {
    double dueS;
    unsigned long sequence;
    std::function<void()> action;
  };
  // Which transport a sensor's replies go to: the one that spoke last.
  struct SensorRoute {
    sim::SensorModel* sensor = nullptr;
    int serialPort = 0;      // > 0: replies go to this port
    unsigned tcpHandle = 0;  // > 0: replies go to this conversation
  };
  using Endpoint = std::pair<std::string, unsigned>;

  // clock and events (headless_clock.cpp)
  bool RunOneDuePost(unsigned long sequenceLimit);
  bool HasPendingWork() const;
  double NextDueTime() const;
  void DeliverTcpEvents();
  // Moves the clock to `deadline` without running callbacks, letting the
  // sensors answer on the way; stops early once `done` holds.
  bool WaitQuietly(double deadline, const std::function<bool()>& done);

  // transports (headless_transports.cpp)
  SensorRoute& RouteOf(sim::SensorModel& sensor);
  void PumpSensors();
  void DeliverToSerial(headless::SerialPortState& port, const std::vector<uint8_t>& bytes,
                       int sensorBaudIndex);
  void AppendToInput(headless::SerialPortState& port, const std::vector<uint8_t>& bytes);
  headless::SerialPortState* OpenPort(int port);
  headless::TcpConversation* OpenConversation(unsigned handle);

  // window (headless_window.cpp)
  void BuildWindow();
  void SyncTabPages();
  headless::ControlState* Find(const std::string& control);
  // values (headless_values.cpp)
  static void ApplyLayoutValues(headless::ControlState& c);
  static bool SetRangeAttr(headless::ControlState& c, Attr attr, double value);
  static bool RangeAttr(const headless::ControlState& c, Attr attr, double* value);
  headless::PanelState* FindPanel(int handle);
  headless::GraphState& GraphRef(const std::string& graph);
  headless::StripChartState& StripRef(const std::string& chart);
  void Log(headless::GraphOp op) { graphLog_.push_back(std::move(op)); }

  // clock
  double nowS_ = 0.0;
  DateTime now_{2016, 3, 17, 12, 0, 0};
  bool nowFollowsTimer_ = false;
  double nowBaseS_ = 0.0;
  std::vector<PostedEvent> posted_;
  unsigned long nextSequence_ = 0;
  unsigned long eventPasses_ = 0;
  bool quitRequested_ = false;
  int quitCode_ = 0;
  int loopDepth_ = 0;            // RunUserInterface calls under way
  bool quitBeforeLoop_ = false;  // a quit came while no loop ran
  unsigned long quits_ = 0;      // QuitUserInterface calls so far

  // transports
  std::map<int, headless::SerialPortState> serial_;
  int missingPortResult_ = com_error::kCannotOpenPort;
  std::map<int, std::string> comDevices_;
  std::vector<SerialPortInfo> serialPortList_;
  int serialPortListings_ = 0;
  std::map<Endpoint, headless::TcpEndpointState> endpoints_;
  int unknownEndpointResult_ = tcp_error::kUnableToEstablishConnection;
  std::map<unsigned, headless::TcpConversation> conversations_;
  unsigned nextTcpHandle_ = 1;
  std::vector<SensorRoute> routes_;

  // window
  std::vector<headless::PanelState> panels_;  // handle = index + 1
  std::map<std::string, headless::ControlState> controls_;
  std::map<std::string, int> activeTabPage_;
  std::map<int, int> loadPanelFailure_;
  int activePanel_ = 0;
  std::string activeCtrl_;
  Rect screen_{0, 0, 1080, 1920};
  std::set<std::string> unknownControls_;
  bool waitCursor_ = false;
  std::vector<bool> waitCursorHistory_;
  std::string programDir_ = ".";
  bool programDirWritable_ = true;
  std::string userConfigDir_;
  std::string userDocumentsDir_;

  // dialogs
  std::deque<int> confirmAnswers_;
  int defaultConfirm_ = 0;
  std::deque<std::pair<int, std::string>> fileAnswers_;
  std::vector<headless::PopupRecord> messages_;
  std::vector<headless::PopupRecord> confirms_;
  std::vector<headless::FileSelectRecord> fileSelects_;

  // graphs
  std::map<std::string, headless::GraphState> graphs_;
  std::map<std::string, headless::StripChartState> strips_;
  std::vector<headless::GraphOp> graphLog_;
  std::map<std::string, GraphDescription> descriptions_;
  int nextPlotHandle_ = 1;
};

}  // namespace torix
