#include "app/program.h"

#include <cstdio>
#include <filesystem>

#include "app/app.h"
#include "app/brand_logo.h"
#include "app/link/connection_page.h"
#include "app/calib/calibration_callbacks.h"
#include "app/context_help.h"
#include "app/link/connection_tab.h"
#include "app/link/serial_port_list.h"
#include "app/monitor/loop_view.h"
#include "app/monitor/record_file_box.h"
#include "app/monitor/recorder.h"
#include "app/monitor/video_graph.h"
#include "app/params/para_gui.h"
#include "app/params/parameter_controls.h"
#include "app/params/parameter_transfer_buttons.h"
#include "app/params/unsent_edits.h"
#include "app/settings_file.h"
#include "app/startup.h"
#include "app/startup_trace.h"
#include "app/window_placement.h"
#include "connection/connection.h"
#include "connection/stored_link.h"
#include "monitor/transfer_loop.h"
#include "params/parameter_transfer.h"
#include "platform/control_table.h"
#include "platform/storage_places.h"

namespace torix {
namespace {

constexpr int kMainPanelResource = 1;
constexpr int kHelpPanelResource = 2;
constexpr double kCloseGraceS = 0.5;
constexpr const char* kTextConnecting = "Connecting ...";
constexpr const char* kConnectButton = "CBTNTryToConnect";

void FetchPageHandles(App& app) {
  Platform& ui = app.ui;
  UiHandles& h = app.panels;
  h.tabEvaluation = ui.GetPanelHandleFromTabPage(kMainTab, kTabEvaluation);
  h.tabLight = ui.GetPanelHandleFromTabPage(kMainTab, kTabLight);
  h.tabTrigger = ui.GetPanelHandleFromTabPage(kMainTab, kTabTrigger);
  h.tabCalibration = ui.GetPanelHandleFromTabPage(kMainTab, kTabCalibration);
  h.tabRecorder = ui.GetPanelHandleFromTabPage(kMainTab, kTabRecorder);
  h.tabConnection = ui.GetPanelHandleFromTabPage(kMainTab, kTabConnection);
  h.tabCalibAdjust = ui.GetPanelHandleFromTabPage(kCalibTab, 0);
  h.tabCalibData = ui.GetPanelHandleFromTabPage(kCalibTab, 1);
}

// The intensity axis spans the sensor's full scale from the start, so the
// threshold line the parameter read has drawn is in view before any video.
void ShowVideoFullScale(App& app) {
  app.ui.SetAxisRange("GRAPHVideo", Axis::YLeft, 1.0, app.identity.videoFullScale);
  app.ui.RefreshGraph("GRAPHVideo");
}

// The buttons that talk to the sensor. While the start-up connects they
// wait with the connection page in front, where the link's messages appear:
// nothing may look ready before the sensor is known.
constexpr const char* kStartUpSensorButtons[] = {"BTNRun",      "BTNVideo",    "BTNSend",
                                                 "BTNGet",      "ButtonReset", "ButtonTeach",
                                                 "CBTNStartRecord"};

void ShowConnecting(App& app, bool connecting) {
  for (const char* button : kStartUpSensorButtons) {
    app.ui.SetCtrlAttr(button, Attr::Dimmed, connecting ? 1 : 0);
  }
  if (connecting) app.ui.SetActiveTabPage(kMainTab, kTabConnection);
}

// The page, the graphs and the controls as the link and the sensor leave them.
void ShowStartState(App& app, bool identified) {
  ShowVideoFullScale(app);
  ShowConnecting(app, false);
  app.ui.SetActiveTabPage(kMainTab, identified ? kTabEvaluation : kTabConnection);
  RefreshDependentControls(app);
}

void SetStripTraceColours(Platform& ui) {
  constexpr uint32_t kColours[6] = {0x008000, 0x008000, 0x000000, 0xFF0000, 0xFF0000, 0xFF0000};
  for (int trace = 1; trace <= 6; ++trace) ui.SetStripTraceVisible("GRAPHRaw", trace, true);
  for (int trace = 1; trace <= 6; ++trace) ui.SetStripTraceColor("GRAPHRaw", trace, kColours[trace - 1]);
  ui.SetStripTraces("GRAPHRaw", 6);
}

void CloseMainWindow(App& app) {
  Platform& ui = app.ui;
  app.closing = true;
  StopTransfer(app.transfer);
  app.session.abortRequested = 1;
  (void)WriteSettingsFile(app, app.settings.path);  // a failed write at closing is not fatal
  ui.DelayWithEventProcessing(kCloseGraceS);
  FlushSerialQueues(app);
  ui.QuitUserInterface(0);
}

void ResetWindowSize(App& app) {
  Platform& ui = app.ui;
  const int panel = app.panels.mainPanel;
  if (ui.IsPanelMaximized(panel)) ui.SetPanelMaximized(panel, false);
  const Rect designed = DesignedPlacement(ui.ScreenRect());
  ui.SetPanelSize(panel, designed.height, designed.width);
  ui.SetPanelPos(panel, designed.top, designed.left);
}

}  // namespace

int CC_PANEL(App& app, const CallbackArgs& args) {
  switch (args.event) {
    case Event::Close:
      CloseMainWindow(app);
      break;
    case Event::PanelResize:
      SetStripTraceColours(app.ui);
      break;
    case Event::RightDoubleClick:
      ResetWindowSize(app);
      break;
    default:
      break;
  }
  return 0;
}

int CC_TABmain(App& app, const CallbackArgs& args) {
  // The user's choice of page: a page the connection page covered after a
  // failed link does not come back over it.
  if (args.event == Event::TabChanged) ForgetPageBeforeConnection(app);
  return 0;
}

void RefreshDependentControls(App& app) {
  Platform& ui = app.ui;
  ShowTransportControls(app, app.session.transportKind, /*withTcpOnlyItem=*/false);
  ui.SetCtrlInt("comPortIndicator", app.session.comPort);
  ui.SetCtrlText("ipAddressIndicator", app.session.serverAddress);
  ShowParameterDependentControls(app);
  if (app.identity.sensorUnusable == 1) {
    ShowLinkFault(app, 1);
    ui.SetActiveTabPage(kMainTab, kTabConnection);
  }
}

void RegisterAllCallbacks(App& app, CallbackRegistry& registry) {
  registry.Add("CC_PANEL", [&app](const CallbackArgs& a) { return CC_PANEL(app, a); });
  registry.Add("CC_PANELpopup", [&app](const CallbackArgs& a) { return CC_PANELpopup(app, a); });
  registry.Add("CC_TABmain", [&app](const CallbackArgs& a) { return CC_TABmain(app, a); });
  // Decorations and labels that only sit there.
  registry.Add("CC_HelpText3", [](const CallbackArgs&) { return 0; });
  RegisterConnectionCallbacks(app, registry);
  RegisterParameterTransferCallbacks(app, registry);
  RegisterParameterControlCallbacks(app, registry);
  RegisterVideoGraphCallbacks(app, registry);
  RegisterMonitorCallbacks(app, registry);
  RegisterRecorderCallbacks(app, registry);
  RegisterCalibrationCallbacks(app, registry);
}

namespace {

// A running loop shows its newest cycle before any callback runs, so the
// callback finds the window as if every cycle had been drawn.
Callback AfterShowingPendingCycle(App& app, Callback callback) {
  return [&app, callback = std::move(callback)](const CallbackArgs& args) {
    ShowPendingCycle(app);
    return callback(args);
  };
}

// A parameter control the user changed is measured against the sensor's
// value once its own callback has applied its limits.
Callback ThenNoteParameterEdit(App& app, Callback callback) {
  return [&app, callback = std::move(callback)](const CallbackArgs& args) {
    const int result = callback(args);
    NoteParameterEdit(app, args);
    return result;
  };
}

}  // namespace

bool BindCallbacks(App& app, const CallbackRegistry& registry, std::string* missing) {
  Platform& ui = app.ui;
  for (const ControlSpec& entry : ControlTable()) {
    const std::string control(entry.name);
    const std::string name = ui.CtrlCallbackName(control);
    if (name.empty()) continue;
    const Callback* callback = registry.Find(name);
    if (callback == nullptr) {
      if (missing) *missing = name;
      return false;
    }
    Callback bound = AfterShowingPendingCycle(app, *callback);
    if (IsParameterControl(control)) bound = ThenNoteParameterEdit(app, std::move(bound));
    ui.SetCtrlCallback(control, std::move(bound));
  }
  for (const char* panelCallback : {"CC_PANEL", "CC_PANELpopup"}) {
    if (registry.Find(panelCallback) == nullptr) {
      if (missing) *missing = panelCallback;
      return false;
    }
  }
  ui.SetPanelCallback(app.panels.mainPanel,
                      AfterShowingPendingCycle(app, *registry.Find("CC_PANEL")));
  ui.SetPanelCallback(app.panels.helpPanel,
                      AfterShowingPendingCycle(app, *registry.Find("CC_PANELpopup")));
  return true;
}

bool LoadWindowPanels(App& app) {
  Platform& ui = app.ui;
  const std::string layout = (std::filesystem::path(ui.ProgramDir()) / kLayoutFile).string();
  app.panels.mainPanel = ui.LoadPanel(0, layout, kMainPanelResource);
  if (app.panels.mainPanel < 0) return false;
  app.panels.helpPanel = ui.LoadPanel(app.panels.mainPanel, layout, kHelpPanelResource);
  if (app.panels.helpPanel < 0) return false;
  FetchPageHandles(app);
  return true;
}

int StartUp(App& app, CallbackRegistry& registry, const StartOptions& options) {
  Platform& ui = app.ui;
  TraceStartup("start-up begins");
  if (!LoadWindowPanels(app)) return -1;
  TraceStartup("layout loaded");

  RegisterAllCallbacks(app, registry);
  std::string missing;
  if (!BindCallbacks(app, registry, &missing)) {
    std::fprintf(stderr, "layout names a callback that does not exist: %s\n", missing.c_str());
    return -1;
  }
  if (options.openRecording) BindRecordFileBox(app, options.openRecording);
  TraceStartup("callbacks bound");

  // Shared records start with their defaults in App; the window gets its texts.
  ui.SetPanelTitle(app.panels.mainPanel, kWindowTitle);
  ShowBrandLogo(app, kBrandVariant);

  const StoragePlaces places = ChooseStoragePlaces(ui);
  app.settings.path = SettingsPathFor(places.settingsDir);
  app.settingsFiles = {app.settings.path};
  app.settings.recordDir = places.recordDir;
  ReadSettingsFile(app, app.settings.path);
  TraceStartup("settings read");
  if (options.beforeConnect) options.beforeConnect(app);
  // Looking up the system's serial ports takes a good part of the start; a
  // TCP link keeps their drop-down hidden, so it is filled when the
  // transport is chosen anew.
  app.serialPorts.listDue = app.session.transportKind != kRs232;
  if (!app.serialPorts.listDue) RefreshSerialPortList(app);
  TraceStartup("serial ports listed");
  DescribeGraphs(app);
  TraceStartup("graphs described");

  ShowRecorderDefaults(app);
  // The video graph starts empty; drawings refresh it explicitly from now on.
  ui.DeleteGraphPlot("GRAPHVideo", -1, true);

  ui.SetCtrlAttr("statusLine", Attr::TextColor, 0x000000);
  ui.SetCtrlAttr("connectionLog", Attr::TextColor, 0x000000);

  // The window comes up at once: a sensor that is slow to answer, or an
  // address where nobody answers, must not keep it hidden for seconds. The
  // first page is chosen when the identification has ended.
  ShowVideoFullScale(app);
  RefreshDependentControls(app);
  ui.SetCtrlText("statusLine", kTextConnecting);
  TraceStartup("controls set");
  ui.DisplayPanel(app.panels.mainPanel);
  TraceStartup("window shown");
  ui.SetActivePanel(app.panels.mainPanel);
  ui.SetActiveCtrl("BTNStop");
  ShowConnecting(app, true);

  // The window is already up: the waits keep it alive, and Connect stays
  // dimmed until the identification has ended.
  ui.SetCtrlAttr(kConnectButton, Attr::Dimmed, 1);
  const bool identified = OpenStoredLink(app, app.closing).ok();
  ui.SetCtrlAttr(kConnectButton, Attr::Dimmed, 0);
  TraceStartup(identified ? "sensor identified" : "sensor not identified");
  // Closed meanwhile: the run ends without touching the window again.
  if (app.closing) return 0;
  ShowStartState(app, identified);
  app.startUpDone = true;
  TraceStartup("first page chosen");
  return 0;
}

void Shutdown(App& app) {
  Platform& ui = app.ui;
  CloseLinkAtShutdown(app);
  ui.DiscardPanel(app.panels.helpPanel);
  ui.DiscardPanel(app.panels.mainPanel);
}

int RunProgram(App& app, const StartOptions& options) {
  CallbackRegistry registry;
  if (StartUp(app, registry, options) < 0) return -1;
  app.ui.RunUserInterface();
  Shutdown(app);
  return 0;
}

}  // namespace torix
