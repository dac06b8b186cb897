// Opening, connecting and releasing the link, and changing the baud rate of
// sensor and PC together. Every operation reports one line: statusText into
// statusLine and, with a line break, into connectionLog.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace torix {

struct App;

// Serial line settings shared by every open.
constexpr int kSerialQueueSize = 4096;

// Texts of a failed serial open / TCP connect, by the negative result.
const char* SerialErrorText(int code);
const char* TcpErrorText(int code);

// Shows statusText in statusLine and appends it, with a line break, to
// connectionLog.
void ReportLinkStatus(App& app);
// Shows a text in both places without touching statusText.
void ShowLinkMessage(App& app, const std::string& text);

// 1 when the port is open, otherwise the negative error of the open. Sets
// serialOpen to 1 or 0; callers store the result itself in serialOpen.
int32_t OpenSerialLink(App& app, uint16_t port, uint16_t baudIndex);
// Connects to serverAddress:tcpPort (dropping a standing conversation
// first); returns tcpConnected, 1 or 0.
int32_t ConnectTcpLink(App& app);

// Empties the serial port's queues where they hold bytes (at program end).
void FlushSerialQueues(App& app);
// Release before a new connection: queues flushed only where they hold bytes.
void ReleaseLink(App& app);
// Release by the disconnect button: `port` is the port the COM field shows
// now; both queues are flushed unconditionally and abortRequested ends at 0.
void DisconnectLink(App& app, uint16_t port);
// Release at program end: close and disconnect only.
void CloseLinkAtShutdown(App& app);

// Callback of the change-baud-rate button on TabConnection.
int CC_CBTNChangeBaudRate(App& app, const CallbackArgs& args);

}  // namespace torix
