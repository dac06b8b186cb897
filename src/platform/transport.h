// The byte stream the link exchanges its frames over, whatever carries it:
// a serial port or a TCP conversation. The platform opens them
// (SystemPort::OpenSerial, SystemPort::ConnectTcp) and the link asks only
// these questions; what a serial port or a TCP conversation does
// differently lives behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace torix {

// ---------------------------------------------------------------- serial
// Negative results of opening a serial port, as the connection code reports them.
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

// Error bits of a serial line (Transport::TakeLineStatus).
namespace com_status {
constexpr int kInputLost = 0x01;
constexpr int kParity = 0x10;
constexpr int kBreak = 0x20;
constexpr int kFraming = 0x40;
}  // namespace com_status

// ---------------------------------------------------------------- tcp
// Negative results of connecting a TCP conversation.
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

class Transport {
 public:
  virtual ~Transport() = default;

  // The port is open / the conversation stands.
  virtual bool IsOpen() const = 0;
  // The other side ended the link (a closed TCP conversation); a serial line
  // is never ended from the far side.
  virtual bool Dropped() const = 0;
  virtual void Close() = 0;

  // Forgets what an earlier exchange left behind, in and out.
  virtual void Discard() = 0;
  // Forgets what has been received and not read.
  virtual void DiscardInput() = 0;
  // Forgets what has been written and not sent yet.
  virtual void DiscardOutput() = 0;
  // Bytes written and not sent yet.
  virtual size_t PendingOutput() = 0;
  // Writes a whole frame; a link that is not open takes it silently.
  virtual void Write(const uint8_t* data, size_t count) = 0;
  // Bytes received and not read yet.
  virtual size_t BytesAvailable() = 0;
  // Error bits of the line gathered since the last call (com_status), 0
  // when there is no line to have them.
  virtual int TakeLineStatus() = 0;
  // Moves up to `count` received bytes to `dest`; returns how many. A serial
  // port waits up to its own time-out for them.
  virtual size_t Read(uint8_t* dest, size_t count) = 0;
  // One pass of a wait: runs what is pending (user interface, incoming
  // bytes) and sleeps at most `maxBlockS` when nothing is.
  virtual void WaitForInput(double maxBlockS) = 0;

  // How long a reply may take to come in full.
  virtual double ReplyWaitS() const = 0;
};

// What opening a serial port or connecting a TCP conversation gave: the
// transport, or a com_error / tcp_error code and no transport.
struct OpenedTransport {
  std::unique_ptr<Transport> transport;
  int error = 0;
  // The conversation's number (TCP): logs and the tests find it by that.
  unsigned handle = 0;
};

}  // namespace torix
