// Serial port and TCP client of the Qt platform.
#include "platform/qt/qt_system.h"

#include <QTcpSocket>

#include "platform/qt/serial_ports.h"
#include "platform/qt/tcp_clients.h"

namespace torix {

int QtSystem::OpenComConfig(int port, int baud, int inQueue, int outQueue) {
  return serial_->Open(port, baud, inQueue, outQueue);
}
int QtSystem::CloseCom(int port) { return serial_->Close(port); }
int QtSystem::ComWrt(int port, const uint8_t* data, size_t count) {
  return serial_->Write(port, data, count);
}
int QtSystem::ComRd(int port, uint8_t* dest, size_t count) { return serial_->Read(port, dest, count); }
int QtSystem::GetInQLen(int port) { return serial_->InQueueLength(port); }
int QtSystem::GetOutQLen(int port) { return serial_->OutQueueLength(port); }
int QtSystem::FlushInQ(int port) { return serial_->FlushIn(port); }
int QtSystem::FlushOutQ(int port) { return serial_->FlushOut(port); }
int QtSystem::GetComStat(int port) { return serial_->TakeStatus(port); }
int QtSystem::SetComTime(int port, double seconds) { return serial_->SetTimeout(port, seconds); }
int QtSystem::SetCTSMode(int port, int mode) { return serial_->SetCtsMode(port, mode); }
void QtSystem::SetComPortDevice(int port, const std::string& device) {
  serial_->SetDevice(port, device);
}
std::string QtSystem::ComPortDevice(int port) { return serial_->Device(port); }
std::map<int, std::string> QtSystem::ComPortDeviceOverrides() { return serial_->Overrides(); }

int QtSystem::ConnectToTCPServer(unsigned* handle, unsigned port, const std::string& address,
                                   TcpCallback callback, int timeoutMs) {
  if (handle == nullptr || port == 0 || port > 65535 || timeoutMs < 0) {
    return tcp_error::kInvalidParameter;
  }
  // The connect waits like every other wait: the window stays alive (tabs,
  // resizes, a close) while an address takes its time to answer. A quit
  // ends the wait, so a closed window does not linger for the time-out.
  auto socket = tcp_->StartConnect(port, address);
  const double deadline = Timer() + timeoutMs / 1000.0;
  const unsigned long quitsAtStart = quits_;
  for (double now = Timer(); TcpClients::Connecting(*socket) && now < deadline; now = Timer()) {
    if (quits_ != quitsAtStart || quitPending_) break;
    ProcessSystemEvents(deadline - now);
  }
  return tcp_->FinishConnect(std::move(socket), handle, std::move(callback));
}
int QtSystem::ClientTCPRead(unsigned handle, uint8_t* dest, size_t maxBytes, int /*timeoutMs*/) {
  // Called from the data-ready event: whatever has arrived is read at once.
  return tcp_->Read(handle, dest, maxBytes);
}
int QtSystem::ClientTCPWrite(unsigned handle, const uint8_t* data, size_t count, int /*timeoutMs*/) {
  return tcp_->Write(handle, data, count);
}
int QtSystem::DisconnectFromTCPServer(unsigned handle) { return tcp_->Disconnect(handle); }

}  // namespace torix
