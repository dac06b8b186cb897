#include "app/link/connection_tab.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "app/app.h"
#include "app/context_help.h"
#include "app/link/connection_page.h"
#include "app/link/serial_port_list.h"
#include "app/params/parameter_transfer_buttons.h"
#include "app/settings_file.h"
#include "app/startup.h"
#include "calib/hw_info_file.h"
#include "connection/connection.h"
#include "connection/identification.h"
#include "link/host_address.h"
#include "params/parameter_transfer.h"
#include "protocol/commands.h"

namespace torix {
namespace {

constexpr const char* kStatusLine = "statusLine";
constexpr const char* kConnectionLog = "connectionLog";
constexpr const char* kComType = "DROPComType";
constexpr const char* kComPort = "NUMrs232comport";
constexpr const char* kBaudRate = "DROPBaudRate";
constexpr const char* kIpAddress = "STRINGipAddress";
constexpr const char* kPortNumber = "StringPortNumber";
constexpr const char* kAccept = "CBTNAcceptComSetting";

constexpr const char* kSensorButtons[] = {"BTNRun",      "BTNStop",         "BTNVideo",
                                          "BTNSend",     "BTNGet",          "ButtonTeach",
                                          "CBTNStartRecord", kAccept};

constexpr uint32_t kBlack = 0x000000;


void SetDimmed(Platform& ui, const char* control, bool dimmed) {
  ui.SetCtrlAttr(control, Attr::Dimmed, dimmed ? 1 : 0);
}

void SetSensorButtonsDimmed(Platform& ui, bool dimmed) {
  for (const char* name : kSensorButtons) SetDimmed(ui, name, dimmed);
}

void SetVisible(Platform& ui, const char* control, bool visible) {
  ui.SetCtrlAttr(control, Attr::Visible, visible ? 1 : 0);
}

constexpr const char* kConnect = "CBTNTryToConnect";
constexpr const char* kTextConnectBusy = "Link busy - connection not started!";

// What the tab shows for the next connection.
struct LinkChoice {
  uint16_t transportKind;
  uint16_t comPort;
  uint16_t baudIndex;
  std::string serverAddress;
  std::string tcpPortText;
};

LinkChoice ReadLinkChoice(Platform& ui) {
  return {static_cast<uint16_t>(ui.GetCtrlInt(kComType)),
          static_cast<uint16_t>(ui.GetCtrlInt(kComPort)),
          static_cast<uint16_t>(ui.GetCtrlInt(kBaudRate)), ui.GetCtrlText(kIpAddress),
          ui.GetCtrlText(kPortNumber)};
}

// Releases the old link, opens the chosen one and identifies its sensor.
// Returns the identification's outcome; a link that did not open identifies
// nothing.
Identification OpenAndIdentify(App& app) {
  Platform& ui = app.ui;
  LinkSession& s = app.session;
  // Nothing else talks to the sensor until the identification has ended,
  // and Connect cannot be pressed into the middle of it.
  Link::ConnectingScope connecting(app.link);
  SetDimmed(ui, kConnect, true);
  StopTransfer(app.transfer);
  // A Disconnect pressed but released off its button left the abort set:
  // it must not end the waits of this new connection.
  s.abortRequested = 0;
  ui.SetCtrlAttr(kStatusLine, Attr::TextColor, kBlack);
  ui.SetCtrlAttr(kConnectionLog, Attr::TextColor, kBlack);
  ShowLinkMessage(app, "TRY TO CONNECT! ...");
  const LinkChoice choice = ReadLinkChoice(ui);

  // Gives a transfer loop stopped by the button press time to end. The
  // link keeps its own settings until it has been released, or its port
  // would stay open unseen.
  ui.DelayWithEventProcessing(0.2);
  ReleaseLink(app);
  s.transportKind = choice.transportKind;
  s.comPort = choice.comPort;
  s.baudIndex = choice.baudIndex;
  s.serverAddress = choice.serverAddress;
  s.tcpPortText = choice.tcpPortText;

  ShowTransportControls(app, s.transportKind, false);
  if (const LinkResult opened = OpenChosenLink(app); !opened) {
    SetDimmed(ui, kConnect, false);
    SetDimmed(ui, kAccept, true);
    app.identity.sensorUnusable = 1;
    // A link that did not open is a failure like a refused sensor: red,
    // and the sensor buttons dimmed.
    ShowLinkFault(app, 1);
    return {IdentifyError::LinkNotOpened, opened.text()};
  }
  // A refused sensor has been reported and marked by the identification. A
  // window closed meanwhile wants none: its abort ends every wait anyway.
  const Identification identified =
      app.closing ? Identification(IdentifyError::NotAsked) : IdentifySensor(app);
  SetDimmed(ui, kConnect, false);
  return identified;
}

void Connect(App& app) {
  // A second connection inside the wait of the first (or of a loop's
  // exchange) would release the link under it and fail its identification:
  // it is refused, and no sensor is blamed for it.
  if (RefusedWhileLinkBusy(app, kTextConnectBusy)) return;
  if (!OpenAndIdentify(app)) return;
  SetSensorButtonsDimmed(app.ui, false);
  RefreshDependentControls(app);
  app.identity.sensorUnusable = 0;
  app.transfer.linkLost = false;  // found again: Run need not reconnect
  ReturnFromConnectionPage(app);
}

void Disconnect(App& app) {
  Platform& ui = app.ui;
  ui.DelayWithEventProcessing(0.1);
  DisconnectLink(app, static_cast<uint16_t>(ui.GetCtrlInt(kComPort)));
  ShowLinkMessage(app, "SENSOR DISCONNECTED!");
  SetSensorButtonsDimmed(ui, true);
}

void Accept(App& app) {
  Platform& ui = app.ui;
  LinkSession& s = app.session;
  // Only the file takes the settings: an open link keeps the port,
  // transport and baud rate it was opened with until the next Connect, or
  // Get would talk to a port that is not open and Disconnect close the
  // wrong one.
  if (!WriteSettingsFile(app, app.settings.path)) {
    // A settings file that could not be written must not pass unnoticed:
    // the next start would come up with the old settings.
    s.statusText = "Settings file could not be written!";
    ui.SetCtrlText(kStatusLine, s.statusText);
  }
  ui.SetActiveTabPage(kMainTab, kTabEvaluation);
}

}  // namespace

std::span<const char* const> SensorButtons() { return kSensorButtons; }

void ShowTransportControls(App& app, uint16_t transportKind, bool withTcpOnlyItem) {
  Platform& ui = app.ui;
  const bool tcp = transportKind != kRs232;
  SetVisible(ui, kIpAddress, tcp);
  SetVisible(ui, kPortNumber, tcp);
  if (withTcpOnlyItem) SetVisible(ui, "tcpOnlyItem", tcp);
  SetVisible(ui, kBaudRate, !tcp);
  SetVisible(ui, kComPort, !tcp);
  SetVisible(ui, "CBTNChangeBaudRate", !tcp);
  SetVisible(ui, kSerialPortList, !tcp);
  SetVisible(ui, "ipAddressIndicator", tcp);
  SetVisible(ui, "comPortIndicator", !tcp);
}

void PushRecentAddress(App& app, const std::string& address) {
  Platform& ui = app.ui;
  for (int i = ui.GetNumListItems(kIpAddress) - 1; i >= 0; --i) {
    if (ui.GetListItemLabel(kIpAddress, i) == address) ui.DeleteListItem(kIpAddress, i, 1);
  }
  ui.InsertListItem(kIpAddress, 0, address, 0);
  const int count = ui.GetNumListItems(kIpAddress);
  if (count > kMaxIpAddresses) {
    ui.DeleteListItem(kIpAddress, kMaxIpAddresses, count - kMaxIpAddresses);
  }
}

int CC_DROPComType(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event != Event::Commit) return 0;
  // Only the view and the choice change; an open link stays open and keeps
  // talking over its own transport until the next Connect.
  const auto kind = static_cast<uint16_t>(app.ui.GetCtrlInt(kComType));
  // Choosing the transport is what shows the port drop-down of a TCP start.
  ListSerialPortsIfDue(app);
  ShowTransportControls(app, kind, true);
  if (!LinkOpen(app.session)) app.session.transportKind = kind;
  return 0;
}

int CC_NUMrs232comport(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  // The port list beside it shows what the new number opens.
  if (args.event == Event::Commit) RefreshSerialPortList(app);
  return 0;
}

int CC_DROPBaudRate(App& app, const CallbackArgs& args) {
  // The value takes effect with the next connection or baud change.
  ShowHelpOnRightClick(app, args);
  return 0;
}

int CC_STRINGipAddress(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event != Event::Commit) return 0;
  SetDimmed(app.ui, kAccept, true);
  const std::string typed = app.ui.GetCtrlText(kIpAddress);
  const std::optional<std::string> address = CanonicalHostAddress(typed);
  if (!address) {
    // The box goes back to the address in use, so that neither Connect nor
    // the settings file (which read the box) take the mistyped one.
    ShowLinkMessage(app, "Invalid IP address \"" + typed +
                             "\"! - Enter four numbers 0...255 (e.g. 192.168.2.153) or a host name.");
    app.ui.SetCtrlText(kIpAddress, app.session.serverAddress);
    return 0;
  }
  app.session.serverAddress = *address;
  app.ui.SetCtrlText(kIpAddress, *address);
  PushRecentAddress(app, *address);
  return 0;
}

int CBF_StringPortNumber(App& app, const CallbackArgs& args) {
  if (args.event == Event::Commit) SetDimmed(app.ui, kAccept, true);
  return 0;
}

int CC_CBTNTryToConnect(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::LeftButtonDown) StopTransfer(app.transfer);
  if (args.event == Event::Commit) Connect(app);
  return 0;
}

int CC_CBTNDisconnect(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::LeftButtonDown) {
    app.ui.SetCtrlText(kStatusLine, "DISCONNECTION ...");
    // Ends a running loop and any exchange waiting inside it.
    if (LinkOpen(app.session)) {
      StopTransfer(app.transfer);
      app.session.abortRequested = 1;
    }
  }
  if (args.event == Event::Commit) Disconnect(app);
  return 0;
}

int CC_CBTNAcceptComSetting(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::LeftButtonDown) StopTransfer(app.transfer);
  if (args.event == Event::Commit) Accept(app);
  return 0;
}

int CC_CBTNGenerateHWInfoFile(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::LeftButtonDown) StopTransfer(app.transfer);
  if (args.event == Event::Commit && !RefusedWithoutLink(app) &&
      !RefusedWhileLinkBusy(app, "Link busy - HW-info-file not read!")) {
    GenerateHwInfoFile(app);
  }
  return 0;
}

int CC_CBTNChangeBaudRate(App& app, const CallbackArgs& args) {
  Platform& ui = app.ui;
  LinkSession& s = app.session;
  switch (args.event) {
    case Event::LeftButtonDown:
      StopTransfer(app.transfer);
      ShowLinkMessage(app, "Try to change baudrate...");
      return 0;
    case Event::RightClick:
      ShowContextHelp(app, args);
      return 0;
    case Event::Commit:
      break;
    default:
      return 0;
  }
  // Inside another exchange's wait (or a connection's) the command would be
  // refused by the link and read as a sensor that does not answer.
  if (app.link.Busy()) {
    s.statusText = "Link busy - baudrate not changed!";
    ReportLinkStatus(app);
    return 0;
  }
  const uint16_t linkPort = s.comPort;
  const uint16_t linkBaud = s.baudIndex;
  s.baudIndex = static_cast<uint16_t>(ui.GetCtrlInt("DROPBaudRate"));
  s.comPort = static_cast<uint16_t>(ui.GetCtrlInt("NUMrs232comport"));
  // The sensor answers still at the old rate, then switches.
  if (!app.link.Request(cmd::kChangeBaud, s.baudIndex)) {
    // The link stays on the port and at the rate it was opened with, still
    // usable.
    s.comPort = linkPort;
    s.baudIndex = linkBaud;
    s.statusText = "Timeout: changing RS-232-baudrate...";
    ReportLinkStatus(app);
    return 0;
  }
  ShowLinkMessage(app, "Baudrate-change OK!");
  (void)OpenSerialLink(app, s.comPort, s.baudIndex);
  app.link.Serial().Discard();
  app.link.Serial().Close();
  const LinkResult reopened = OpenSerialPort(app, s.comPort, s.baudIndex);
  // A port that did not reopen is closed now, and serialOpen says so: saying
  // otherwise would let exchanges and the release act on a port that is not
  // there.
  if (reopened) {
    ui.SetCtrlAttr("CBTNTryToConnect", Attr::Dimmed, 0);
  } else {
    s.statusText = reopened.text();
  }
  ReportLinkStatus(app);
  return 0;
}

void RegisterConnectionCallbacks(App& app, CallbackRegistry& registry) {
  using Fn = int (*)(App&, const CallbackArgs&);
  const std::pair<const char*, Fn> callbacks[] = {
      {"CC_DROPComType", CC_DROPComType},
      {"CC_NUMrs232comport", CC_NUMrs232comport},
      {"CC_DROPBaudRate", CC_DROPBaudRate},
      {"CC_STRINGipAddress", CC_STRINGipAddress},
      {"CBF_StringPortNumber", CBF_StringPortNumber},
      {"CC_CBTNTryToConnect", CC_CBTNTryToConnect},
      {"CC_CBTNDisconnect", CC_CBTNDisconnect},
      {"CC_CBTNAcceptComSetting", CC_CBTNAcceptComSetting},
      {"CC_CBTNChangeBaudRate", CC_CBTNChangeBaudRate},
      {"CC_CBTNGenerateHWInfoFile", CC_CBTNGenerateHWInfoFile},
      {"CC_DROPserialPort", CC_DROPserialPort},
  };
  for (const auto& entry : callbacks) {
    const Fn fn = entry.second;  // a structured binding cannot be captured before clang 16
    registry.Add(entry.first, [&app, fn](const CallbackArgs& args) { return fn(app, args); });
  }
}

}  // namespace torix
