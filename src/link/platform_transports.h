// The link's serial port and TCP conversation: each holds the transport the
// platform opened (the Qt platform's QSerialPort and QTcpSocket, or the
// headless platform's in-process sensors) and answers by the session's
// state, which says whether the link stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/link_session.h"
#include "platform/system_port.h"
#include "platform/transport.h"

namespace torix {

// Serial line settings shared by every open.
constexpr int kSerialQueueSize = 4096;

// Status text of a sensor closing its TCP conversation.
inline constexpr const char* kTextServerClosed = "SERVER HAS CLOSED CONNECTION!";

// The COM port the session names, opened by the connection code. While the
// session names another number than the one opened (a baud change aimed at
// another port), the link talks to that number, which is not open.
class SerialTransport final : public Transport {
 public:
  SerialTransport(SystemPort& platform, LinkSession& session) : ui_(platform), s_(session) {}

  // Opens `port` with the fixed line settings: 8N1, no handshake, queues of
  // kSerialQueueSize bytes, reads waiting up to the reply time-out. 0, or a
  // com_error and no port.
  int Open(uint16_t port, int baud);

  bool IsOpen() const override { return s_.serialOpen > 0; }
  bool Dropped() const override { return false; }
  // Closes the port opened, whatever number the session names now.
  void Close() override;
  void Discard() override;
  void DiscardInput() override;
  void DiscardOutput() override;
  size_t PendingOutput() override;
  void Write(const uint8_t* data, size_t count) override;
  size_t BytesAvailable() override;
  int TakeLineStatus() override;
  // Waits up to the port's own time-out for `count` bytes.
  size_t Read(uint8_t* dest, size_t count) override;
  void WaitForInput(double maxBlockS) override;
  double ReplyWaitS() const override { return kReplyTimeoutS; }

 private:
  // The port opened, when the session still names its number.
  Transport* Port();

  SystemPort& ui_;
  LinkSession& s_;
  std::unique_ptr<Transport> port_;
  uint16_t portNumber_ = 0;
};

// The conversation with the sensor's server.
class TcpTransport final : public Transport {
 public:
  TcpTransport(SystemPort& platform, LinkSession& session) : ui_(platform), s_(session) {}

  // Connects to the session's server, ending a standing conversation first:
  // 0 and the conversation's number, or a tcp_error.
  int Connect(int timeoutMs, unsigned* handle);

  bool IsOpen() const override { return s_.tcpConnected > 0; }
  bool Dropped() const override { return s_.tcpConnected <= 0; }
  void Close() override;
  void Discard() override { DiscardInput(); }
  void DiscardInput() override;
  void DiscardOutput() override {}
  size_t PendingOutput() override { return 0; }
  void Write(const uint8_t* data, size_t count) override;
  size_t BytesAvailable() override;
  int TakeLineStatus() override { return 0; }
  size_t Read(uint8_t* dest, size_t count) override;
  void WaitForInput(double maxBlockS) override;
  double ReplyWaitS() const override { return kTcpWaitS; }

 private:
  // The sensor closed the conversation.
  void OnClosed();

  SystemPort& ui_;
  LinkSession& s_;
  std::unique_ptr<Transport> conversation_;
};

}  // namespace torix
