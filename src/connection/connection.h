// Opening, connecting and releasing the link. Every operation reports one
// line: statusText as the status and, as a line of its own, in the
// connection log.
#pragma once

#include <cstdint>
#include <string>

#include "link/link_result.h"

namespace torix {

struct SensorSession;

// Texts of a failed serial open / TCP connect, by the negative result.
const char* SerialErrorText(int code);
const char* TcpErrorText(int code);

// The TCP port number of the port text: its leading decimal digits, 0 when
// it does not begin with a digit.
uint32_t PortFromText(const std::string& text);

// Shows statusText as the status and adds it to the connection log.
void ReportLinkStatus(SensorSession& sensor);
// Shows a text in both places without touching statusText.
void ShowLinkMessage(SensorSession& sensor, const std::string& text);

// Opens the serial port as OpenSerialPort does, and reports it.
LinkResult OpenSerialLink(SensorSession& sensor, uint16_t port, uint16_t baudIndex);
// Opens the link's serial port with the fixed line settings and forgets what
// the queues held, reporting nothing. serialOpen becomes 1, or the open's
// negative error code; the result is then PortNotOpened with the code's text.
LinkResult OpenSerialPort(SensorSession& sensor, uint16_t port, uint16_t baudIndex);
// Connects to serverAddress:tcpPort (dropping a standing conversation
// first) and reports it. Sets tcpConnected to 1 or 0; NotConnected with the
// error's text when the server could not be reached.
LinkResult ConnectTcpLink(SensorSession& sensor);
// The link the session names, opened or connected as its transportKind says
// (the TCP port taken from tcpPortText).
LinkResult OpenChosenLink(SensorSession& sensor);

// Empties the serial port's queues where they hold bytes (at program end).
void FlushSerialQueues(SensorSession& sensor);
// Release before a new connection: queues flushed only where they hold bytes.
void ReleaseLink(SensorSession& sensor);
// Release by the disconnect button: `port` is the port the COM field shows
// now; both queues are flushed unconditionally and abortRequested ends at 0.
void DisconnectLink(SensorSession& sensor, uint16_t port);
// Release at program end: close and disconnect only.
void CloseLinkAtShutdown(SensorSession& sensor);

}  // namespace torix
