// The serial port and the TCP conversation of the link, on the platform's
// serial and TCP calls: the Qt platform's QSerialPort and QTcpSocket, or
// the headless platform's in-process sensors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/link_session.h"
#include "link/transport.h"
#include "platform/platform.h"

namespace torix {

// Status text of a sensor closing its TCP conversation.
inline constexpr const char* kTextServerClosed = "SERVER HAS CLOSED CONNECTION!";

// The COM port the session names, opened by the connection code.
class SerialTransport final : public Transport {
 public:
  SerialTransport(Platform& platform, LinkSession& session) : ui_(platform), s_(session) {}

  bool IsOpen() const override { return s_.serialOpen > 0; }
  bool Dropped() const override { return false; }
  void Close() override;
  void Discard() override;
  void DiscardInput() override;
  void Write(const uint8_t* data, size_t count) override;
  size_t BytesAvailable() override;
  int TakeLineStatus() override;
  // Waits up to the port's own time-out for `count` bytes.
  size_t Read(uint8_t* dest, size_t count) override;
  void WaitForInput(double maxBlockS) override { ui_.ProcessSystemEvents(maxBlockS); }
  double ReplyWaitS() const override { return kReplyTimeoutS; }

 private:
  Platform& ui_;
  LinkSession& s_;
};

// The conversation with the sensor's server. Its data callback keeps what
// arrives until the link reads it.
class TcpTransport final : public Transport {
 public:
  TcpTransport(Platform& platform, LinkSession& session) : ui_(platform), s_(session) {}

  bool IsOpen() const override { return s_.tcpConnected > 0; }
  bool Dropped() const override { return s_.tcpConnected <= 0; }
  void Close() override;
  void Discard() override { held_ = 0; }
  void DiscardInput() override { held_ = 0; }
  void Write(const uint8_t* data, size_t count) override;
  size_t BytesAvailable() override { return held_; }
  int TakeLineStatus() override { return 0; }
  size_t Read(uint8_t* dest, size_t count) override;
  void WaitForInput(double maxBlockS) override { ui_.ProcessSystemEvents(maxBlockS); }
  double ReplyWaitS() const override { return kTcpWaitS; }

  // The TCP library's client callback: data-ready takes what came, a
  // disconnect drops the link.
  int OnTcpEvent(unsigned handle, TcpEvent event);
  TcpCallback Callback() {
    return [this](unsigned handle, TcpEvent event) { return OnTcpEvent(handle, event); };
  }

 private:
  Platform& ui_;
  LinkSession& s_;
  std::array<uint8_t, kFrameBufferSize> inbox_{};
  size_t held_ = 0;
};

}  // namespace torix
