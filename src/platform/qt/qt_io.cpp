// Serial port and TCP client of the Qt platform, as the link's transports.
#include <QTcpSocket>
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/qt/qt_system.h"
#include "platform/qt/serial_ports.h"
#include "platform/qt/tcp_clients.h"
#include "platform/tcp_inbox_transport.h"

namespace torix {
namespace {

// A wait that keeps finding reply bytes without the event dispatcher still
// gives the user's events a pass once a screen frame: a loop on a sensor
// that always answers at once must still see Stop or a close.
constexpr double kEventsPassEveryS = 1.0 / 60.0;

// A serial port of the platform's table, by its number: opening the number
// again starts the port afresh, as the driver sees it.
class QtSerialTransport final : public Transport {
 public:
  QtSerialTransport(QtSystem& system, SerialPorts& ports, int port)
      : system_(system), ports_(ports), port_(port) {}

  bool IsOpen() const override { return ports_.IsOpen(port_); }
  bool Dropped() const override { return false; }
  void Close() override { ports_.Close(port_); }
  void Discard() override {
    ports_.FlushIn(port_);
    ports_.FlushOut(port_);
  }
  void DiscardInput() override { ports_.FlushIn(port_); }
  void DiscardOutput() override { ports_.FlushOut(port_); }
  size_t PendingOutput() override {
    return static_cast<size_t>(std::max(0, ports_.OutQueueLength(port_)));
  }
  void Write(const uint8_t* data, size_t count) override { ports_.Write(port_, data, count); }
  size_t BytesAvailable() override {
    return static_cast<size_t>(std::max(0, ports_.InQueueLength(port_)));
  }
  int TakeLineStatus() override { return std::max(0, ports_.TakeStatus(port_)); }
  size_t Read(uint8_t* dest, size_t count) override {
    return static_cast<size_t>(std::max(0, ports_.Read(port_, dest, count)));
  }
  void WaitForInput(double maxBlockS) override {
    // Reply bytes come every few tens of microseconds once the reply runs:
    // the wait first sleeps in the port itself for a short while, so that a
    // byte costs no pass of the dispatcher (nor the timer and events each
    // pass allocates). What the user does meanwhile is seen at most that
    // short while later.
    if (maxBlockS >= SerialPorts::kPortWaitS) {
      const double start = system_.Timer();
      const SerialPorts::PortWait wait = ports_.WaitInPort(port_, SerialPorts::kPortWaitS);
      if (wait == SerialPorts::PortWait::Input) {
        if (system_.Timer() - lastEventsPass_ >= kEventsPassEveryS) PassEvents(0.0);
        return;
      }
      if (wait == SerialPorts::PortWait::Quiet) {
        maxBlockS = std::max(0.0, maxBlockS - (system_.Timer() - start));
      }
    }
    PassEvents(maxBlockS);
  }
  double ReplyWaitS() const override { return ports_.Timeout(port_); }

 private:
  void PassEvents(double maxBlockS) {
    system_.ProcessSystemEvents(maxBlockS);
    lastEventsPass_ = system_.Timer();
  }

  QtSystem& system_;
  SerialPorts& ports_;
  int port_;
  double lastEventsPass_ = 0.0;
};

class QtTcpTransport final : public TcpInboxTransport {
 public:
  QtTcpTransport(QtSystem& system, TcpClients& clients, double replyWaitS,
                 std::function<void()> onClosed)
      : TcpInboxTransport(replyWaitS, std::move(onClosed)), system_(system), clients_(clients) {}
  // The conversation may outlive its transport (the platform ends it at its
  // own end): its events must not reach a transport that is gone.
  ~QtTcpTransport() override { clients_.Forget(handle_); }

  void SetHandle(unsigned handle) { handle_ = handle; }
  void WaitForInput(double maxBlockS) override {
    // A reply comes within microseconds to a few milliseconds: the wait first
    // sleeps in the socket's own read for a short while, and only a reply
    // still missing then costs a pass of the dispatcher. Whatever the user
    // does meanwhile is seen at most that short while later.
    if (maxBlockS >= TcpClients::kSocketWaitS && clients_.CanWaitInSocket(handle_)) {
      const double start = system_.Timer();
      const size_t held = BytesAvailable();
      readsWait_ = true;
      OnTcpEvent(handle_, TcpEvent::DataReady);
      readsWait_ = false;
      clients_.ReportIfClosed(handle_);
      if (BytesAvailable() > held || Dropped()) {
        // A sensor that always answers at once would otherwise keep every
        // wait out of the dispatcher, and a loop would never see Stop or a
        // close: the user's events still get a pass once a screen frame.
        if (system_.Timer() - lastEventsPass_ >= kEventsPassEveryS) PassEvents(0.0);
        return;
      }
      maxBlockS = std::max(0.0, maxBlockS - (system_.Timer() - start));
    }
    PassEvents(maxBlockS);
  }

 protected:
  int ReadFromPeer(unsigned handle, uint8_t* dest, size_t room) override {
    // From the data-ready event whatever has arrived is read at once; from
    // a wait, the read may sleep for the reply.
    return readsWait_ ? clients_.ReadWaiting(handle, dest, room) : clients_.Read(handle, dest, room);
  }
  void WriteToPeer(const uint8_t* data, size_t count) override {
    clients_.Write(handle_, data, count);
  }
  void CloseConversation() override { clients_.Disconnect(handle_); }

 private:
  void PassEvents(double maxBlockS) {
    system_.ProcessSystemEvents(maxBlockS);
    lastEventsPass_ = system_.Timer();
  }

  QtSystem& system_;
  TcpClients& clients_;
  unsigned handle_ = 0;
  bool readsWait_ = false;
  double lastEventsPass_ = 0.0;
};

}  // namespace

OpenedTransport QtSystem::OpenSerial(int port, int baud, int queueSize, double timeoutS) {
  OpenedTransport opened;
  opened.error = serial_->Open(port, baud, queueSize, queueSize);
  if (opened.error < 0) return opened;
  serial_->SetTimeout(port, timeoutS);
  serial_->SetCtsMode(port, 0);
  opened.transport = std::make_unique<QtSerialTransport>(*this, *serial_, port);
  return opened;
}

void QtSystem::SetComPortDevice(int port, const std::string& device) {
  serial_->SetDevice(port, device);
}
std::string QtSystem::ComPortDevice(int port) { return serial_->Device(port); }
std::map<int, std::string> QtSystem::ComPortDeviceOverrides() { return serial_->Overrides(); }

OpenedTransport QtSystem::ConnectTcp(const std::string& address, unsigned port, int timeoutMs,
                                     double replyWaitS, std::function<void()> onClosed) {
  OpenedTransport opened;
  if (port == 0 || port > 65535 || timeoutMs < 0) {
    opened.error = tcp_error::kInvalidParameter;
    return opened;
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
  auto transport = std::make_unique<QtTcpTransport>(*this, *tcp_, replyWaitS, std::move(onClosed));
  opened.error = tcp_->FinishConnect(std::move(socket), &opened.handle, transport->Callback());
  if (opened.error < 0) return opened;
  transport->SetHandle(opened.handle);
  opened.transport = std::move(transport);
  return opened;
}

}  // namespace torix
