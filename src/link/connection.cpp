#include "link/connection.h"

#include "app/app.h"
#include "app/context_help.h"
#include "protocol/commands.h"

namespace torix {
namespace {

constexpr const char* kStatusLine = "statusLine";
constexpr const char* kConnectionLog = "connectionLog";

struct ErrorText {
  int code;
  const char* text;
};

constexpr ErrorText kSerialErrors[] = {
    {com_error::kUnknownSystemError, "Unknown system error"},
    {com_error::kInvalidPortNumber, "Invalid port number"},
    {com_error::kPortNotOpen, "Port is not open"},
    {com_error::kUnknownIoError, "Unknown I/0 error"},
    {com_error::kNoSerialPort, "No serial port found"},
    {com_error::kCannotOpenPort, "Cannot open port"},
    {com_error::kInvalidParameter, "Invalid parameter"},
    {com_error::kTimeout, "Timeout"},
};

constexpr ErrorText kTcpErrors[] = {
    {-1, "UnableToRegisterService"},  {-2, "UnableToEstablishConnection"},
    {-3, "ExistingServer"},           {-4, "FailedToConnect"},
    {-5, "ServerNotRegistered"},      {-6, "TooManyConversations"},
    {-7, "ReadFailed"},               {-8, "WriteFailed"},
    {-9, "InvalidParameter"},         {-10, "OutOfMemory"},
    {-11, "TimeOutError"},            {-12, "NoConnectionEstablished"},
    {-13, "GeneralIOErr"},            {-14, "ConnectionClosed"},
    {-15, "UnableToLoadWinsockDLL"},  {-16, "IncorrectWinsockDLLVersion"},
    {-17, "NetworkSubsystemNotReady"}, {-18, "ConnectionsStillOpen"},
    {-19, "DisconnectPending"},       {-20, "InfoNotAvailable"},
};

template <size_t N>
const char* Lookup(const ErrorText (&table)[N], int code, const char* fallback) {
  for (const auto& e : table) {
    if (e.code == code) return e.text;
  }
  return fallback;
}

// Opens the link's serial port with the fixed line settings and forgets
// what the queues held. Returns the open's result (0 or a com_error).
int OpenSerialPort(App& app, uint16_t port, uint16_t baudIndex) {
  SerialTransport& serial = app.link.Serial();
  const int opened = serial.Open(port, cmd::BaudRate(baudIndex));
  if (opened >= 0) serial.Discard();
  return opened;
}

}  // namespace

const char* SerialErrorText(int code) { return Lookup(kSerialErrors, code, "RS-232 error!"); }
const char* TcpErrorText(int code) {
  return Lookup(kTcpErrors, code, "Connection to server failed");
}

void ShowLinkMessage(App& app, const std::string& text) {
  app.ui.SetCtrlText(kStatusLine, text);
  app.ui.AppendTextBox(kConnectionLog, text + "\n");
}

void ReportLinkStatus(App& app) { ShowLinkMessage(app, app.session.statusText); }

int32_t OpenSerialLink(App& app, uint16_t port, uint16_t baudIndex) {
  LinkSession& s = app.session;
  app.ui.SetCtrlInt("comPortIndicator", port);
  const int opened = OpenSerialPort(app, port, baudIndex);
  int32_t result;
  if (opened >= 0) {
    s.statusText = "RS232 open-com-port: successful!";
    s.serialOpen = 1;
    result = 1;
  } else {
    s.statusText = SerialErrorText(opened);
    s.serialOpen = 0;
    result = opened;
  }
  ReportLinkStatus(app);
  return result;
}

int32_t ConnectTcpLink(App& app) {
  Platform& ui = app.ui;
  LinkSession& s = app.session;
  ui.SetWaitCursor(true);
  unsigned handle = 0;
  // A standing conversation is ended first.
  const int connected = app.link.Tcp().Connect(kTcpConnectTimeoutMs, &handle);
  ui.SetWaitCursor(false);
  if (connected >= 0) {
    s.tcpHandle = handle;
    s.statusText = "TCP-server-connect successful!";
    s.tcpConnected = 1;
  } else {
    // The old conversation (if any) is gone too: no stale handle survives.
    s.tcpHandle = 0;
    s.statusText = TcpErrorText(connected);
    s.tcpConnected = 0;
  }
  ReportLinkStatus(app);
  return s.tcpConnected;
}

void FlushSerialQueues(App& app) {
  if (app.session.serialOpen <= 0) return;
  SerialTransport& serial = app.link.Serial();
  if (serial.PendingOutput() > 0) serial.DiscardOutput();
  if (serial.BytesAvailable() > 0) serial.DiscardInput();
}

void ReleaseLink(App& app) {
  LinkSession& s = app.session;
  if (s.serialOpen > 0) {
    FlushSerialQueues(app);
    app.link.Serial().Close();
  }
  if (s.tcpConnected > 0) app.link.Tcp().Close();
}

void DisconnectLink(App& app, uint16_t port) {
  LinkSession& s = app.session;
  if (s.serialOpen > 0) {
    // The user may have typed another port number since connecting: the
    // port the link really uses is the one closed, or it would stay open
    // unseen.
    SerialTransport& serial = app.link.Serial();
    serial.Discard();
    serial.Close();
    s.comPort = port;
    s.abortRequested = 0;
  }
  if (s.tcpConnected > 0) {
    app.link.Tcp().Close();
    s.abortRequested = 0;
  }
}

void CloseLinkAtShutdown(App& app) {
  LinkSession& s = app.session;
  if (s.tcpConnected > 0) app.link.Tcp().Close();
  if (s.serialOpen > 0) app.link.Serial().Close();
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
  OpenSerialLink(app, s.comPort, s.baudIndex);
  app.link.Serial().Discard();
  app.link.Serial().Close();
  const int reopened = OpenSerialPort(app, s.comPort, s.baudIndex);
  if (reopened >= 0) {
    ui.SetCtrlAttr("CBTNTryToConnect", Attr::Dimmed, 0);
    s.serialOpen = 1;
  } else {
    s.statusText = SerialErrorText(reopened);
    // The port is closed now; saying otherwise would let exchanges and the
    // release act on a port that is not there.
    s.serialOpen = reopened;
  }
  ReportLinkStatus(app);
  return 0;
}

}  // namespace torix
