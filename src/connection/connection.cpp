/*
 * Opens, connects and releases a sensor's link over RS-232 or TCP and keeps the session's flags
 * and texts in step with the outcome. OpenChosenLink picks the transport; OpenSerialLink and
 * ConnectTcpLink then record the result in serialOpen or tcpConnected, set statusText and
 * lastCause, and report them to the observers. The release functions act on the same flags and
 * close a transport only when its flag is above 0. The test is > 0 rather than nonzero because
 * serialOpen holds a negative error code after a failed open.
 */
#include "connection/connection.h"

#include <algorithm>
#include <limits>

#include "link/link_failure.h"
#include "platform/area_log.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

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

// N is deduced from the array, so a table can grow without a count to maintain. The first matching
// entry wins: -7 in kTcpErrors gives "ReadFailed", while -21 has no entry and gives the fallback.
template <size_t N>
const char* Lookup(const ErrorText (&table)[N], int code, const char* fallback) {
  for (const auto& e : table) {
    if (e.code == code) return e.text;
  }
  return fallback;
}

}  // namespace

const char* SerialErrorText(int code) { return Lookup(kSerialErrors, code, "RS-232 error!"); }
const char* TcpErrorText(int code) {
  return Lookup(kTcpErrors, code, "Connection to server failed");
}

uint32_t PortFromText(const std::string& text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Clamping after each digit keeps the product far inside 64 bits however long the text is:
    // "8080x" gives 8080, and "99999999999" stays at 4294967295 instead of wrapping.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'),
                               std::numeric_limits<uint32_t>::max());
  }
  return static_cast<uint32_t>(value);
}

void ShowLinkMessage(SensorSession& sensor, const std::string& text) {
  sensor.observers.status->StatusChanged(text);
  sensor.observers.link->LogLine(text);
}

void ReportLinkStatus(SensorSession& sensor) { ShowLinkMessage(sensor, sensor.session.statusText); }

LinkResult OpenSerialPort(SensorSession& sensor, uint16_t port, uint16_t baudIndex) {
  SerialTransport& serial = sensor.link.Serial();
  const int opened = serial.Open(port, cmd::BaudRate(baudIndex));
  // Bytes queued before this open must not be taken for replies; a port that failed to open is not
  // touched.
  if (opened >= 0) serial.Discard();
  sensor.link.ForgetStream();
  // A port that did not open keeps its error code, for whoever looks later.
  sensor.session.serialOpen = opened >= 0 ? 1 : opened;
  if (opened < 0) return {LinkError::PortNotOpened, SerialErrorText(opened)};
  return {};
}

LinkResult OpenSerialLink(SensorSession& sensor, uint16_t port, uint16_t baudIndex) {
  LinkSession& s = sensor.session;
  sensor.observers.link->SerialPortChosen(port);
  LinkResult opened = OpenSerialPort(sensor, port, baudIndex);
  s.statusText = opened ? "RS232 open-com-port: successful!" : opened.text();
  s.lastCause.clear();
  if (!opened) {
    const std::string device = sensor.system.ComPortDevice(port);
    // The cause names the device only when it adds something: COM3 mapped to /dev/ttyUSB0 gives
    // "COM3 = /dev/ttyUSB0", a device named "COM3" just "COM3".
    s.lastCause = "COM" + std::to_string(port);
    if (!device.empty() && device != s.lastCause) s.lastCause += " = " + device;
  }
  TORIX_LOG(Link) << "COM" << port << " (" << sensor.system.ComPortDevice(port) << ") at "
                  << cmd::BaudRate(baudIndex) << " baud: "
                  << (opened ? "opened" : "not opened, " + s.statusText);
  sensor.observers.status->StatusChanged(s.statusText);
  sensor.observers.link->LogLine(WithCause(s.statusText, s.lastCause));
  return opened;
}

LinkResult ConnectTcpLink(SensorSession& sensor) {
  LinkSession& s = sensor.session;
  sensor.observers.link->LongWait(true);
  unsigned handle = 0;
  // A standing conversation is ended first.
  const int connected = sensor.link.Tcp().Connect(kTcpConnectTimeoutMs, &handle);
  sensor.link.ForgetStream();
  // Ends the wait begun above before the outcome is examined, so success and failure both leave
  // the observer out of its waiting state.
  sensor.observers.link->LongWait(false);
  if (connected >= 0) {
    s.tcpHandle = handle;
    s.statusText = "TCP-server-connect successful!";
    s.tcpConnected = 1;
    s.lastCause.clear();
  } else {
    // The old conversation (if any) is gone too: no stale handle survives.
    s.tcpHandle = 0;
    s.statusText = TcpErrorText(connected);
    s.tcpConnected = 0;
    s.lastCause = TcpConnectCause(s, connected);
  }
  TORIX_LOG(Link) << LinkPlace(s) << ": "
                  << (connected >= 0 ? "connected" : "not connected, " + s.statusText);
  // The log says where the program tried to connect and what became of it.
  sensor.observers.status->StatusChanged(s.statusText);
  sensor.observers.link->LogLine(WithCause(s.statusText, connected >= 0 ? std::string() : s.lastCause));
  if (connected < 0) return {LinkError::NotConnected, s.statusText};
  return {};
}

LinkResult OpenChosenLink(SensorSession& sensor) {
  LinkSession& s = sensor.session;
  // Any transportKind other than kRs232 is handled as TCP. The port text is parsed here because
  // ConnectTcpLink does not do it; a direct caller must have set tcpPort already.
  if (s.transportKind == kRs232) return OpenSerialLink(sensor, s.comPort, s.baudIndex);
  s.tcpPort = PortFromText(s.tcpPortText);
  return ConnectTcpLink(sensor);
}

void FlushSerialQueues(SensorSession& sensor) {
  // Covers a port never opened as well as a stored error code, so the queues are queried only on
  // an open port.
  if (sensor.session.serialOpen <= 0) return;
  SerialTransport& serial = sensor.link.Serial();
  if (serial.PendingOutput() > 0) serial.DiscardOutput();
  if (serial.BytesAvailable() > 0) serial.DiscardInput();
}

void ReleaseLink(SensorSession& sensor) {
  LinkSession& s = sensor.session;
  if (s.serialOpen > 0 || s.tcpConnected > 0) {
    TORIX_LOG(Link) << LinkPlace(s) << ": released";
  }
  if (s.serialOpen > 0) {
    // Has to come before Close, since the queues belong to the open port.
    FlushSerialQueues(sensor);
    sensor.link.Serial().Close();
  }
  if (s.tcpConnected > 0) sensor.link.Tcp().Close();
}

void DisconnectLink(SensorSession& sensor, uint16_t port) {
  LinkSession& s = sensor.session;
  if (s.serialOpen > 0 || s.tcpConnected > 0) {
    TORIX_LOG(Link) << LinkPlace(s) << ": disconnected";
  }
  if (s.serialOpen > 0) {
    // The user may have typed another port number since connecting: the
    // port the link really uses is the one closed, or it would stay open
    // unseen.
    SerialTransport& serial = sensor.link.Serial();
    serial.Discard();
    serial.Close();
    // Stored only after the close and after the log line, where LinkPlace still sees the session
    // as it was connected. The next OpenChosenLink over RS-232 uses this port. With only TCP
    // connected, comPort keeps its value.
    s.comPort = port;
    s.abortRequested = 0;
  }
  if (s.tcpConnected > 0) {
    sensor.link.Tcp().Close();
    s.abortRequested = 0;
  }
}

// Writes no log line, notifies no observer and leaves the queues alone, unlike ReleaseLink.
void CloseLinkAtShutdown(SensorSession& sensor) {
  LinkSession& s = sensor.session;
  if (s.tcpConnected > 0) sensor.link.Tcp().Close();
  if (s.serialOpen > 0) sensor.link.Serial().Close();
}

}  // namespace torix
