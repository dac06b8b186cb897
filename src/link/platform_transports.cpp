#include "link/platform_transports.h"

#include <algorithm>
#include <cstring>

namespace torix {

void SerialTransport::Close() {
  ui_.CloseCom(s_.comPort);
  s_.serialOpen = 0;
}

void SerialTransport::Discard() {
  ui_.FlushInQ(s_.comPort);
  ui_.FlushOutQ(s_.comPort);
}

void SerialTransport::DiscardInput() {
  if (IsOpen()) ui_.FlushInQ(s_.comPort);
}

void SerialTransport::Write(const uint8_t* data, size_t count) {
  ui_.ComWrt(s_.comPort, data, count);
}

size_t SerialTransport::BytesAvailable() {
  // A port that is not open is not asked: the count of the last look stands.
  if (!IsOpen()) return s_.bytesAvailable;
  return static_cast<size_t>(std::max(0, ui_.GetInQLen(s_.comPort)));
}

int SerialTransport::TakeLineStatus() { return IsOpen() ? ui_.GetComStat(s_.comPort) : 0; }

size_t SerialTransport::Read(uint8_t* dest, size_t count) {
  if (!IsOpen() || count == 0) return 0;
  return static_cast<size_t>(std::max(0, ui_.ComRd(s_.comPort, dest, count)));
}

void TcpTransport::Close() {
  ui_.DisconnectFromTCPServer(s_.tcpHandle);
  s_.tcpHandle = 0;
  s_.tcpConnected = 0;
}

void TcpTransport::Write(const uint8_t* data, size_t count) {
  ui_.ClientTCPWrite(s_.tcpHandle, data, count, kTcpTimeoutMs);
}

size_t TcpTransport::Read(uint8_t* dest, size_t count) {
  const size_t taken = std::min(count, held_);
  std::memcpy(dest, inbox_.data(), taken);
  std::memmove(inbox_.data(), inbox_.data() + taken, held_ - taken);
  held_ -= taken;
  return taken;
}

int TcpTransport::OnTcpEvent(unsigned handle, TcpEvent event) {
  switch (event) {
    case TcpEvent::Connect:
      break;
    case TcpEvent::Disconnect:
      s_.statusText = kTextServerClosed;
      s_.tcpHandle = 0;
      s_.tcpConnected = 0;
      break;
    case TcpEvent::DataReady: {
      const size_t room = inbox_.size() - held_;
      if (room == 0) break;
      const int got = ui_.ClientTCPRead(handle, inbox_.data() + held_, room, kTcpTimeoutMs);
      if (got > 0) held_ += static_cast<size_t>(got);
      break;
    }
  }
  return 0;
}

}  // namespace torix
