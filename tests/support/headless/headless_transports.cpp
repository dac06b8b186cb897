// Serial ports and TCP conversations of the headless platform, wired to
// in-process simulated sensors, and the transports the link reaches them by.
#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

#include "support/headless/headless_platform.h"
#include "protocol/commands.h"
#include "sim/model/sensor_model.h"

namespace torix {

using headless::SerialPortState;
using headless::TcpConversation;

// A port of the table by its number, as strict as the real one: a port not
// open takes no write and has nothing to read.
class HeadlessSerialTransport final : public Transport {
 public:
  // Holds only a reference to the platform and a port number, and looks the port up on each call.
  // The platform must outlive the transport, and a port closed elsewhere at once counts as not
  // open here.
  HeadlessSerialTransport(HeadlessPlatform& platform, int port) : p_(platform), port_(port) {}

  bool IsOpen() const override { return p_.OpenPort(port_) != nullptr; }
  bool Dropped() const override { return false; }
  void Close() override { p_.CloseCom(port_); }
  void Discard() override {
    p_.FlushInQ(port_);
    p_.FlushOutQ(port_);
  }
  void DiscardInput() override { p_.FlushInQ(port_); }
  void DiscardOutput() override { p_.FlushOutQ(port_); }
  size_t PendingOutput() override { return Count(p_.GetOutQLen(port_)); }
  void Write(const uint8_t* data, size_t count) override { p_.ComWrt(port_, data, count); }
  size_t BytesAvailable() override { return Count(p_.GetInQLen(port_)); }
  int TakeLineStatus() override { return std::max(0, p_.GetComStat(port_)); }
  size_t Read(uint8_t* dest, size_t count) override { return Count(p_.ComRd(port_, dest, count)); }
  // Moves the virtual clock and runs posted events and TCP callbacks, so other code may run inside
  // this wait. Read waits too, but through WaitQuietly, which runs no callbacks.
  void WaitForInput(double maxBlockS) override { p_.ProcessSystemEvents(maxBlockS); }
  double ReplyWaitS() const override {
    const SerialPortState* p = p_.OpenPort(port_);
    return p != nullptr ? p->timeoutS : 0.0;
  }

 private:
  // The port functions report failure as a negative code, while Transport counts in size_t.
  // Without the clamp, an error would turn into a huge byte count; with it, a port that is not
  // open looks like one with 0 bytes.
  static size_t Count(int result) { return static_cast<size_t>(std::max(0, result)); }
  HeadlessPlatform& p_;
  int port_;
};

// A conversation of the platform, seen through the inbox of TcpInboxTransport. ConnectTcp builds
// it before the handle is known, so handle_ stays 0 until SetHandle; handles start at 1, and a
// call made with 0 finds no conversation.
class HeadlessTcpTransport final : public TcpInboxTransport {
 public:
  HeadlessTcpTransport(HeadlessPlatform& platform, double replyWaitS,
                       std::function<void()> onClosed)
      : TcpInboxTransport(replyWaitS, std::move(onClosed)), p_(platform) {}
  // The platform keeps the conversation's record after the transport is gone. Clearing its
  // callback here stops a later DeliverTcpEvents pass from calling into a destroyed object.
  ~HeadlessTcpTransport() override { p_.ForgetTcpCallback(handle_); }

  void SetHandle(unsigned handle) { handle_ = handle; }
  void WaitForInput(double maxBlockS) override { p_.ProcessSystemEvents(maxBlockS); }

 protected:
  int ReadFromPeer(unsigned handle, uint8_t* dest, size_t room) override {
    // ClientTCPRead does not wait: it hands over what has already arrived, possibly 0 bytes, or a
    // negative code.
    return p_.ClientTCPRead(handle, dest, room, 0);
  }
  void WriteToPeer(const uint8_t* data, size_t count) override {
    p_.ClientTCPWrite(handle_, data, count, 0);
  }
  void CloseConversation() override { p_.DisconnectFromTCPServer(handle_); }

 private:
  HeadlessPlatform& p_;
  unsigned handle_ = 0;
};

OpenedTransport HeadlessPlatform::OpenSerial(int port, int baud, int queueSize, double timeoutS) {
  OpenedTransport opened;
  opened.error = OpenComConfig(port, baud, queueSize, queueSize);
  // On failure the caller gets the error and an empty transport. The two settings below need an
  // open port, so they can only come after this check.
  if (opened.error < 0) return opened;
  SetComTime(port, timeoutS);
  SetCTSMode(port, 0);
  opened.transport = std::make_unique<HeadlessSerialTransport>(*this, port);
  return opened;
}

OpenedTransport HeadlessPlatform::ConnectTcp(const std::string& address, unsigned port,
                                             int timeoutMs, double replyWaitS,
                                             std::function<void()> onClosed) {
  OpenedTransport opened;
  // Made before the connect because the conversation takes its callback from it. If the connect
  // fails, the transport is destroyed on return with handle_ still 0, and its destructor finds
  // nothing to detach.
  auto transport = std::make_unique<HeadlessTcpTransport>(*this, replyWaitS, std::move(onClosed));
  opened.error = ConnectToTCPServer(&opened.handle, port, address, transport->Callback(), timeoutMs);
  if (opened.error < 0) return opened;
  transport->SetHandle(opened.handle);
  opened.transport = std::move(transport);
  return opened;
}

void HeadlessPlatform::ForgetTcpCallback(unsigned handle) {
  if (auto it = conversations_.find(handle); it != conversations_.end()) it->second.callback = nullptr;
}

// ---------------------------------------------------------------- sensors

HeadlessPlatform::SensorRoute& HeadlessPlatform::RouteOf(sim::SensorModel& sensor) {
  // One route per sensor, matched by address. Routes are not removed, so an attached sensor must
  // live as long as the platform can still pump it. A push_back may move the vector: the returned
  // reference holds only until the next call that adds a sensor.
  for (auto& r : routes_) {
    if (r.sensor == &sensor) return r;
  }
  routes_.push_back(SensorRoute{&sensor});
  return routes_.back();
}

// Steps each attached sensor to the current time and moves its finished output into the transport
// that last spoke to it. Nothing is called back from here: TCP bytes only set dataReadyPending,
// which DeliverTcpEvents acts on later, so WaitQuietly can use this as well.
void HeadlessPlatform::PumpSensors() {
  for (auto& r : routes_) {
    r.sensor->Advance(nowS_);
    // The rate the bytes go out at: a baud-change reply still leaves at the
    // old rate.
    const int baudIndex = r.sensor->BaudIndex();
    // Taken even when the sensor has no open transport; those bytes are then lost, like a reply
    // sent to nobody.
    const std::vector<uint8_t> out = r.sensor->TakeOutput(nowS_);
    if (!out.empty()) {
      if (r.serialPort > 0) {
        DeliverToSerial(serial_[r.serialPort], out, baudIndex);
      } else if (TcpConversation* c = OpenConversation(r.tcpHandle)) {
        c->input.insert(c->input.end(), out.begin(), out.end());
        c->dataReadyPending = true;
      }
    }
    // A serial line cannot be dropped: the sensor just stays silent.
    if (r.sensor->TakeDropRequest() && r.tcpHandle > 0) DropTcp(r.tcpHandle);
  }
}

void HeadlessPlatform::DeliverToSerial(SerialPortState& port, const std::vector<uint8_t>& bytes,
                                       int sensorBaudIndex) {
  if (!port.open) return;
  // Two ends at different rates: the receiver sees framing errors, no data.
  if (cmd::BaudRate(sensorBaudIndex) != port.baud) {
    port.statusBits |= com_status::kFraming;
    return;
  }
  AppendToInput(port, bytes);
}

void HeadlessPlatform::AppendToInput(SerialPortState& port, const std::vector<uint8_t>& bytes) {
  // The driver's queue holds what the open asked for; the rest is lost.
  size_t room = bytes.size();
  // With a queue of 512 holding 500 bytes, room is 12: of 20 arriving bytes 12 are kept, 8 are
  // lost and kInputLost is set. The inner min keeps the unsigned subtraction from wrapping if a
  // test put more into input than the queue holds. A queue size of 0 means no limit.
  if (port.inQueueSize > 0) {
    room = static_cast<size_t>(port.inQueueSize) - std::min(port.input.size(),
                                                            static_cast<size_t>(port.inQueueSize));
  }
  const size_t taken = std::min(room, bytes.size());
  port.input.insert(port.input.end(), bytes.begin(), bytes.begin() + static_cast<long>(taken));
  if (taken < bytes.size()) port.statusBits |= com_status::kInputLost;
}

// ---------------------------------------------------------------- serial

SerialPortState& HeadlessPlatform::Serial(int port) { return serial_[port]; }

// The common check behind the port calls: nullptr for a closed port as well as for an unknown
// number. It uses find, so asking about a port does not create it, as Serial would.
SerialPortState* HeadlessPlatform::OpenPort(int port) {
  auto it = serial_.find(port);
  return it != serial_.end() && it->second.open ? &it->second : nullptr;
}

// Adding the route now lets PumpSensors advance the sensor before the port is opened.
void HeadlessPlatform::AttachSerialSensor(int port, sim::SensorModel& sensor) {
  serial_[port].sensor = &sensor;
  RouteOf(sensor);
}

void HeadlessPlatform::SetComOpenResult(int port, int result) {
  serial_[port].openResult = result;
  // The flag is needed because 0 is itself a valid result: it lets a port open without a sensor,
  // where missingPortResult_ would otherwise apply.
  serial_[port].openResultSet = true;
}

void HeadlessPlatform::InjectComStatus(int port, int bits) { serial_[port].statusBits |= bits; }

// Bypasses the sensor and the baud check, and does nothing while the port is closed.
void HeadlessPlatform::FeedSerial(int port, const std::vector<uint8_t>& bytes) {
  if (SerialPortState* p = OpenPort(port)) AppendToInput(*p, bytes);
}

int HeadlessPlatform::OpenComConfig(int port, int baud, int inQueue, int outQueue) {
  if (port < 1) return com_error::kInvalidPortNumber;
  SerialPortState& p = serial_[port];
  // A result set by the test wins over an attached sensor, so a port with a sensor can still be
  // made to fail. Without one, the sensor decides between 0 and missingPortResult_.
  const int result = p.openResultSet ? p.openResult : (p.sensor ? 0 : missingPortResult_);
  if (result < 0) {
    // A failed open also closes a port that was open before.
    p.open = false;
    return result;
  }
  p.open = true;
  p.baud = baud;
  p.inQueueSize = inQueue;
  p.outQueueSize = outQueue;
  // A fresh open starts with empty queues, while the written bytes, the counters and any pending
  // status bits carry over from earlier use.
  p.input.clear();
  p.outQueueLen = 0;
  ++p.opens;
  // Opening already claims the sensor's replies for this port, before the first write, so output a
  // sensor produces on its own arrives here.
  if (p.sensor) {
    SensorRoute& r = RouteOf(*p.sensor);
    r.serialPort = port;
    r.tcpHandle = 0;
  }
  return result;
}

// The record stays for the test to inspect. The sensor's route still names this port, but
// DeliverToSerial discards what arrives while it is closed. A second close returns kPortNotOpen
// and is not counted.
int HeadlessPlatform::CloseCom(int port) {
  SerialPortState* p = OpenPort(port);
  if (!p) return com_error::kPortNotOpen;
  p->open = false;
  p->input.clear();
  p->outQueueLen = 0;
  ++p->closes;
  return 0;
}

int HeadlessPlatform::ComWrt(int port, const uint8_t* data, size_t count) {
  SerialPortState* p = OpenPort(port);
  if (!p) return com_error::kPortNotOpen;
  // Recorded before the baud check below, so a test sees what was sent even when the sensor could
  // not understand it.
  p->written.insert(p->written.end(), data, data + count);
  p->writes.emplace_back(data, data + count);
  if (p->sensor) {
    SensorRoute& r = RouteOf(*p->sensor);
    r.serialPort = port;
    r.tcpHandle = 0;
    // At another rate the sensor hears only noise.
    if (cmd::BaudRate(p->sensor->BaudIndex()) == p->baud) p->sensor->Receive(data, count, nowS_);
  }
  return static_cast<int>(count);
}

int HeadlessPlatform::ComRd(int port, uint8_t* dest, size_t count) {
  SerialPortState* p = OpenPort(port);
  if (!p) return com_error::kPortNotOpen;
  // Returns as soon as count bytes are there, without moving the clock if they already are.
  // Otherwise virtual time runs until the time-out: asking for 10 bytes when only 6 come, with a
  // time-out of 2 s, costs 2 virtual seconds and returns 6. The pointer p stays valid meanwhile,
  // since a map does not move its entries.
  WaitQuietly(nowS_ + p->timeoutS, [p, count] { return p->input.size() >= count; });
  const size_t n = std::min(count, p->input.size());
  std::copy_n(p->input.begin(), n, dest);
  p->input.erase(p->input.begin(), p->input.begin() + static_cast<long>(n));
  return static_cast<int>(n);
}

int HeadlessPlatform::GetInQLen(int port) {
  SerialPortState* p = OpenPort(port);
  return p ? static_cast<int>(p->input.size()) : com_error::kPortNotOpen;
}

int HeadlessPlatform::GetOutQLen(int port) {
  SerialPortState* p = OpenPort(port);
  return p ? p->outQueueLen : com_error::kPortNotOpen;
}

int HeadlessPlatform::FlushInQ(int port) {
  SerialPortState* p = OpenPort(port);
  if (!p) return com_error::kPortNotOpen;
  p->input.clear();
  ++p->inFlushes;
  return 0;
}

int HeadlessPlatform::FlushOutQ(int port) {
  SerialPortState* p = OpenPort(port);
  if (!p) return com_error::kPortNotOpen;
  p->outQueueLen = 0;
  ++p->outFlushes;
  return 0;
}

int HeadlessPlatform::GetComStat(int port) {
  SerialPortState* p = OpenPort(port);
  if (!p) return com_error::kPortNotOpen;
  // Reading takes the bits: each injected or detected error is reported once, and a second call
  // returns 0 until a new one occurs.
  const int bits = p->statusBits;
  p->statusBits = 0;
  return bits;
}

int HeadlessPlatform::SetComTime(int port, double seconds) {
  SerialPortState* p = OpenPort(port);
  if (!p) return com_error::kPortNotOpen;
  p->timeoutS = seconds;
  return 0;
}

int HeadlessPlatform::SetCTSMode(int port, int mode) {
  SerialPortState* p = OpenPort(port);
  if (!p) return com_error::kPortNotOpen;
  p->ctsMode = mode;
  return 0;
}

// An empty name removes the override, after which ComPortDevice answers with the default again,
// such as "COM3" for port 3.
void HeadlessPlatform::SetComPortDevice(int port, const std::string& device) {
  if (device.empty()) {
    comDevices_.erase(port);
  } else {
    comDevices_[port] = device;
  }
}

std::string HeadlessPlatform::ComPortDevice(int port) {
  auto it = comDevices_.find(port);
  return it != comDevices_.end() ? it->second : "COM" + std::to_string(port);
}

std::map<int, std::string> HeadlessPlatform::ComPortDeviceOverrides() { return comDevices_; }

std::vector<SerialPortInfo> HeadlessPlatform::ListSerialPorts() {
  ++serialPortListings_;
  return serialPortList_;
}

// ---------------------------------------------------------------- tcp

TcpConversation* HeadlessPlatform::OpenConversation(unsigned handle) {
  auto it = conversations_.find(handle);
  return it != conversations_.end() && it->second.open ? &it->second : nullptr;
}

void HeadlessPlatform::AttachTcpSensor(const std::string& address, unsigned port,
                                       sim::SensorModel& sensor) {
  endpoints_[{address, port}].sensor = &sensor;
  RouteOf(sensor);
}

void HeadlessPlatform::SetTcpConnectResult(const std::string& address, unsigned port,
                                           int result) {
  endpoints_[{address, port}].connectResult = result;
}

// Three outcomes: a negative connectResult refuses at once, an endpoint without a sensor uses up
// the time-out, and one with a sensor connects without moving the clock.
int HeadlessPlatform::ConnectToTCPServer(unsigned* handle, unsigned port,
                                         const std::string& address, TcpCallback callback,
                                         int timeoutMs) {
  // As the real socket layer: no port 0, nothing above 65535.
  if (handle == nullptr || port == 0 || port > 65535 || timeoutMs < 0) {
    return tcp_error::kInvalidParameter;
  }
  auto it = endpoints_.find({address, port});
  if (it != endpoints_.end() && it->second.connectResult < 0) return it->second.connectResult;
  if (it == endpoints_.end() || it->second.sensor == nullptr) {
    // Nobody answers: the connect gives up after its time-out. It waits like
    // every other wait, running callbacks, and a quit ends it early.
    const double deadline = nowS_ + timeoutMs / 1000.0;
    // Compared as a count because quitRequested_ can still be set from an earlier quit. Only a
    // quit made during this wait changes quits_; one still waiting for the loop to start is caught
    // by quitBeforeLoop_, and then the wait is skipped altogether.
    const unsigned long quitsAtStart = quits_;
    while (deadline - nowS_ > 1e-9 && quits_ == quitsAtStart && !quitBeforeLoop_) {
      // One pass may end well before the deadline, when a posted event or sensor output falls due,
      // hence the loop.
      ProcessSystemEvents(deadline - nowS_);
    }
    return unknownEndpointResult_;
  }
  const unsigned h = nextTcpHandle_++;
  TcpConversation& c = conversations_[h];
  c.address = address;
  c.port = port;
  c.callback = std::move(callback);
  // A new connection starts the sensor's side afresh.
  it->second.sensor->ResetLink();
  // The newest connection takes over the sensor's replies. An older conversation with the same
  // sensor stays open and gets them back with its next write.
  SensorRoute& r = RouteOf(*it->second.sensor);
  r.tcpHandle = h;
  r.serialPort = 0;
  *handle = h;
  return 0;
}

int HeadlessPlatform::ClientTCPRead(unsigned handle, uint8_t* dest, size_t maxBytes,
                                    int /*timeoutMs*/) {
  auto it = conversations_.find(handle);
  if (it == conversations_.end()) return tcp_error::kInvalidParameter;
  TcpConversation& c = it->second;
  const size_t n = std::min(maxBytes, c.input.size());
  // Bytes that came before a drop can still be read; kConnectionClosed is reported only once the
  // input is empty. An open conversation with nothing to read gives 0.
  if (n == 0 && !c.open) return tcp_error::kConnectionClosed;
  std::copy_n(c.input.begin(), n, dest);
  c.input.erase(c.input.begin(), c.input.begin() + static_cast<long>(n));
  return static_cast<int>(n);
}

int HeadlessPlatform::ClientTCPWrite(unsigned handle, const uint8_t* data, size_t count,
                                     int /*timeoutMs*/) {
  auto it = conversations_.find(handle);
  if (it == conversations_.end()) return tcp_error::kInvalidParameter;
  TcpConversation& c = it->second;
  if (!c.open) return tcp_error::kConnectionClosed;
  c.written.insert(c.written.end(), data, data + count);
  c.writes.emplace_back(data, data + count);
  // The sensor is found by the conversation's address and port, so the bytes reach whichever
  // sensor is attached there now. Its reply is not delivered here but by a later PumpSensors.
  auto endpoint = endpoints_.find({c.address, c.port});
  if (endpoint != endpoints_.end() && endpoint->second.sensor) {
    sim::SensorModel& sensor = *endpoint->second.sensor;
    SensorRoute& r = RouteOf(sensor);
    r.tcpHandle = handle;
    r.serialPort = 0;
    sensor.Receive(data, count, nowS_);
  }
  return static_cast<int>(count);
}

// The client's own close: unread input and pending callbacks are discarded, so no Disconnect event
// follows. The record stays, and repeating the call does no harm and returns 0.
int HeadlessPlatform::DisconnectFromTCPServer(unsigned handle) {
  auto it = conversations_.find(handle);
  if (it == conversations_.end()) return tcp_error::kInvalidParameter;
  TcpConversation& c = it->second;
  const bool wasOpen = c.open;
  c.open = false;
  c.input.clear();
  c.dataReadyPending = false;
  c.disconnectPending = false;
  for (auto& r : routes_) {
    if (r.tcpHandle != handle) continue;
    r.tcpHandle = 0;
    // A conversation the server dropped had its link reset by DropTcp already.
    if (wasOpen) r.sensor->ResetLink();
  }
  return 0;
}

// Unlike a disconnect by the client, this keeps the input and dataReadyPending. DeliverTcpEvents
// then reports DataReady before Disconnect, so the last bytes can be read first.
void HeadlessPlatform::DropTcp(unsigned handle) {
  for (auto& [h, c] : conversations_) {
    if ((handle != 0 && h != handle) || !c.open) continue;
    c.open = false;
    c.closedByServer = true;
    c.disconnectPending = true;
    for (auto& r : routes_) {
      if (r.tcpHandle != h) continue;
      r.tcpHandle = 0;
      r.sensor->ResetLink();
    }
  }
}

void HeadlessPlatform::FeedTcp(unsigned handle, const std::vector<uint8_t>& bytes) {
  if (TcpConversation* c = OpenConversation(handle)) {
    c->input.insert(c->input.end(), bytes.begin(), bytes.end());
    c->dataReadyPending = true;
  }
}

// The pointer stays valid until ForgetTransportHistory erases the conversation, so fetch it again
// after that call.
const TcpConversation* HeadlessPlatform::Tcp(unsigned handle) const {
  auto it = conversations_.find(handle);
  return it != conversations_.end() ? &it->second : nullptr;
}

// In ascending order of handle, which is the order of connecting.
std::vector<unsigned> HeadlessPlatform::OpenTcpHandles() const {
  std::vector<unsigned> handles;
  for (const auto& [h, c] : conversations_) {
    if (c.open) handles.push_back(h);
  }
  return handles;
}

void HeadlessPlatform::ForgetTransportHistory() {
  // Swapped out, not cleared: a cleared vector keeps its capacity, and each
  // conversation of a long run would keep its peak.
  auto forget = [](auto& written, auto& writes) {
    // The parameters deduce to references, so the reference is stripped to make an empty
    // temporary. It swaps in the old storage and frees it at the end of the statement.
    std::remove_reference_t<decltype(written)>().swap(written);
    std::remove_reference_t<decltype(writes)>().swap(writes);
  };
  for (auto& [port, state] : serial_) forget(state.written, state.writes);
  // A closed conversation with a callback still pending is kept, or its Disconnect would never be
  // delivered. Once erased, a read on its handle gives kInvalidParameter instead of
  // kConnectionClosed.
  std::erase_if(conversations_, [](const auto& entry) {
    const TcpConversation& c = entry.second;
    return !c.open && !c.dataReadyPending && !c.disconnectPending;
  });
  // Only the record of writes goes; received bytes not yet read stay in input.
  for (auto& [handle, conversation] : conversations_) forget(conversation.written, conversation.writes);
}

}  // namespace torix
