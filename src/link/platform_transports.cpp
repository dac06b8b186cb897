#include "link/platform_transports.h"

#include <utility>


namespace torix {

int SerialTransport::Open(uint16_t port, int baud) {
  OpenedTransport opened = ui_.OpenSerial(port, baud, kSerialQueueSize, kReplyTimeoutS);
  // A failed open leaves no port behind: the platform has closed one of the
  // same number, and one of another number is no longer the link's.
  port_ = std::move(opened.transport);
  portNumber_ = port;
  return port_ ? 0 : opened.error;
}

Transport* SerialTransport::Port() {
  return port_ && portNumber_ == s_.comPort ? port_.get() : nullptr;
}

void SerialTransport::Close() {
  if (port_) port_->Close();
  s_.serialOpen = 0;
}

void SerialTransport::Discard() {
  if (Port()) Port()->Discard();
}

void SerialTransport::DiscardInput() {
  if (IsOpen() && Port()) Port()->DiscardInput();
}

void SerialTransport::DiscardOutput() {
  if (IsOpen() && Port()) Port()->DiscardOutput();
}

size_t SerialTransport::PendingOutput() { return IsOpen() && Port() ? Port()->PendingOutput() : 0; }

void SerialTransport::Write(const uint8_t* data, size_t count) {
  if (Port()) Port()->Write(data, count);
}

size_t SerialTransport::BytesAvailable() {
  // A port that is not open is not asked: the count of the last look stands.
  if (!IsOpen()) return s_.bytesAvailable;
  return Port() ? Port()->BytesAvailable() : 0;
}

int SerialTransport::TakeLineStatus() { return IsOpen() && Port() ? Port()->TakeLineStatus() : 0; }

size_t SerialTransport::Read(uint8_t* dest, size_t count) {
  if (!IsOpen() || !Port() || count == 0) return 0;
  return Port()->Read(dest, count);
}

void SerialTransport::WaitForInput(double maxBlockS) {
  if (Port()) {
    Port()->WaitForInput(maxBlockS);
  } else {
    ui_.ProcessSystemEvents(maxBlockS);
  }
}

int TcpTransport::Connect(int timeoutMs, unsigned* handle) {
  if (s_.tcpConnected > 0 && conversation_) conversation_->Close();
  // The old conversation goes before the connect waits: its events must not
  // reach the session any more.
  conversation_.reset();
  OpenedTransport opened = ui_.ConnectTcp(s_.serverAddress, s_.tcpPort, timeoutMs, kTcpWaitS,
                                          [this] { OnClosed(); });
  conversation_ = std::move(opened.transport);
  if (!conversation_) return opened.error;
  *handle = opened.handle;
  return 0;
}

void TcpTransport::OnClosed() {
  s_.statusText = kTextServerClosed;
  s_.tcpHandle = 0;
  s_.tcpConnected = 0;
}

void TcpTransport::Close() {
  if (conversation_) conversation_->Close();
  s_.tcpHandle = 0;
  s_.tcpConnected = 0;
}

void TcpTransport::DiscardInput() {
  if (conversation_) conversation_->DiscardInput();
}

void TcpTransport::Write(const uint8_t* data, size_t count) {
  if (conversation_) conversation_->Write(data, count);
}

size_t TcpTransport::BytesAvailable() { return conversation_ ? conversation_->BytesAvailable() : 0; }

size_t TcpTransport::Read(uint8_t* dest, size_t count) {
  return conversation_ ? conversation_->Read(dest, count) : 0;
}

void TcpTransport::WaitForInput(double maxBlockS) {
  if (conversation_) {
    conversation_->WaitForInput(maxBlockS);
  } else {
    ui_.ProcessSystemEvents(maxBlockS);
  }
}

}  // namespace torix
