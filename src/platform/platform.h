// The one boundary between the feature code and the outside world: window,
// clock, serial port and TCP client. Feature code includes no Qt header; the
// Qt adapter (platform/qt) runs the real window, the headless adapter
// (platform/headless) runs tests on a virtual clock.
//
// Controls are addressed by their unique object name ("statusLine",
// "SLIDEpower", ...); panels and tab pages by integer handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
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

// What the data of a graph is called: the pointer read-out and a saved
// table use these names. Curves are named in the order they are plotted.
struct GraphDescription {
  std::string xName;                // "pixel", "mm", "cycle"
  std::vector<std::string> curves;  // "intensity", "threshold"
  bool readout = false;             // show x and the first curve's value under the pointer
};

// ---------------------------------------------------------------- serial
// Negative results of OpenComConfig, as the connection code reports them.
namespace com_error {
constexpr int kUnknownSystemError = -1;
constexpr int kInvalidPortNumber = -2;
constexpr int kPortNotOpen = -3;
constexpr int kUnknownIoError = -4;
constexpr int kNoSerialPort = -6;
constexpr int kCannotOpenPort = -7;
constexpr int kInvalidParameter = -13;
constexpr int kTimeout = -99;
}  // namespace com_error

// Error bits of GetComStat.
namespace com_status {
constexpr int kInputLost = 0x01;
constexpr int kParity = 0x10;
constexpr int kBreak = 0x20;
constexpr int kFraming = 0x40;
}  // namespace com_status

// A serial port the system offers, as its driver names it. The USB fields
// are empty for built-in ports.
struct SerialPortInfo {
  std::string device;        // what opens it: "/dev/ttyUSB0", "COM3"
  std::string description;   // the driver's or adapter's own name
  std::string manufacturer;  // maker of a USB adapter
  std::string usbId;         // "vvvv:pppp" vendor and product number of a USB adapter
};

// ---------------------------------------------------------------- tcp
enum class TcpEvent { Connect, Disconnect, DataReady };
using TcpCallback = std::function<int(unsigned handle, TcpEvent event)>;

namespace tcp_error {
constexpr int kUnableToEstablishConnection = -2;
constexpr int kFailedToConnect = -4;
constexpr int kReadFailed = -7;
constexpr int kWriteFailed = -8;
constexpr int kInvalidParameter = -9;
constexpr int kTimeOutError = -11;
constexpr int kNoConnectionEstablished = -12;
constexpr int kGeneralIOErr = -13;
constexpr int kConnectionClosed = -14;
}  // namespace tcp_error

class Platform {
 public:
  virtual ~Platform() = default;

  // ---- time and events -------------------------------------------------
  // Seconds since an arbitrary start; monotonic.
  virtual double Timer() = 0;
  // Runs pending callbacks (user interface, TCP), then returns. When nothing
  // is pending it blocks on the event source for at most maxBlockSeconds, so
  // polling loops never spin a core. 0 = never block.
  virtual void ProcessSystemEvents(double maxBlockSeconds = 0.0) = 0;
  // Waits without running callbacks.
  virtual void Delay(double seconds) = 0;
  // Waits while running callbacks.
  virtual void DelayWithEventProcessing(double seconds) = 0;
  // "DD.MM.YYYY"-free helpers: the caller formats; these give the local date
  // and time as numbers so the headless platform can fix them.
  struct DateTime { int year, month, day, hour, minute, second; };
  virtual DateTime Now() = 0;

  // ---- serial port (ports numbered from 1) ----------------------------------
  // Returns 0 on success or a com_error code. baud: 9600 .. 115200.
  virtual int OpenComConfig(int port, int baud, int inQueue, int outQueue) = 0;
  virtual int CloseCom(int port) = 0;
  virtual int ComWrt(int port, const uint8_t* data, size_t count) = 0;
  // Reads count bytes, waiting at most the port's time-out; returns bytes read.
  virtual int ComRd(int port, uint8_t* dest, size_t count) = 0;
  virtual int GetInQLen(int port) = 0;
  virtual int GetOutQLen(int port) = 0;
  virtual int FlushInQ(int port) = 0;
  virtual int FlushOutQ(int port) = 0;
  // Error bits (com_status) pending on the port, cleared by reading them.
  virtual int GetComStat(int port) = 0;
  virtual int SetComTime(int port, double seconds) = 0;
  virtual int SetCTSMode(int port, int mode) = 0;
  // COM port number -> device name ("/dev/ttyS0", "COM1", a pseudo-terminal).
  virtual void SetComPortDevice(int port, const std::string& device) = 0;
  virtual std::string ComPortDevice(int port) = 0;
  virtual std::map<int, std::string> ComPortDeviceOverrides() = 0;
  // The serial ports the system has now, looked up afresh on each call.
  virtual std::vector<SerialPortInfo> ListSerialPorts() = 0;

  // ---- TCP client -----------------------------------------------------------
  // Returns 0 and fills *handle on success, a tcp_error code otherwise.
  virtual int ConnectToTCPServer(unsigned* handle, unsigned port, const std::string& address,
                                 TcpCallback callback, int timeoutMs) = 0;
  // Returns bytes read (0 when nothing is waiting) or a negative tcp_error.
  virtual int ClientTCPRead(unsigned handle, uint8_t* dest, size_t maxBytes, int timeoutMs) = 0;
  virtual int ClientTCPWrite(unsigned handle, const uint8_t* data, size_t count, int timeoutMs) = 0;
  virtual int DisconnectFromTCPServer(unsigned handle) = 0;

  // ---- files -------------------------------------------------------------------
  // Directory of the program (settings, layout, bitmaps live there).
  virtual std::string ProgramDir() = 0;
  // Whether files can be made in dir; an installed program's folder is not.
  virtual bool IsDirWritable(const std::string& dir) = 0;
  // The user's configuration folder for this program (~/.config/TORIX-LineView)
  // and the user's documents folder.
  virtual std::string UserConfigDir() = 0;
  virtual std::string UserDocumentsDir() = 0;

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

  virtual void RunUserInterface() = 0;
  virtual void QuitUserInterface(int code) = 0;

  // ---- control values ---------------------------------------------------------
  virtual void SetCtrlInt(const std::string& control, int value) = 0;
  virtual void SetCtrlDouble(const std::string& control, double value) = 0;
  // Text controls: replaces the text. Text boxes: replaces all lines.
  virtual void SetCtrlText(const std::string& control, const std::string& value) = 0;
  virtual int GetCtrlInt(const std::string& control) = 0;
  virtual double GetCtrlDouble(const std::string& control) = 0;
  virtual std::string GetCtrlText(const std::string& control) = 0;

  // ---- control attributes ----------------------------------------------------------
  virtual void SetCtrlAttr(const std::string& control, Attr attr, double value) = 0;
  virtual void SetCtrlAttrText(const std::string& control, Attr attr, const std::string& value) = 0;
  virtual double GetCtrlAttr(const std::string& control, Attr attr) = 0;
  virtual std::string GetCtrlAttrText(const std::string& control, Attr attr) = 0;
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
  virtual int GetNumListItems(const std::string& control) = 0;
  virtual std::string GetListItemLabel(const std::string& control, int index) = 0;
  // Index of the first item with this value, or -1.
  virtual int GetIndexFromValue(const std::string& control, int value) = 0;

  // ---- text boxes -----------------------------------------------------------------
  // Appends raw text (a line break in the text starts a new line).
  virtual void AppendTextBox(const std::string& control, const std::string& text) = 0;
  virtual void ReplaceTextBoxLine(const std::string& control, int line, const std::string& text) = 0;
  virtual int GetNumTextBoxLines(const std::string& control) = 0;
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
