/*
 * Keeps QSerialPort objects in a table keyed by port number and wraps them in calls that return a
 * count or 0 on success and an error code otherwise. A port has to be opened first: the calls that
 * work on an open one look it up in the table and report kPortNotOpen if it is missing or closed.
 * Errors that Qt signals while a port is open gather in its status bits until TakeStatus collects
 * them. The timeout is also kept per port and bounds how long Read may block.
 */
#include "platform/qt/serial_ports.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <algorithm>
#include <utility>

#include "platform/platform.h"

namespace torix {
namespace {

// How QSerialPort's errors reach the connection code (the open's result):
//   DeviceNotFoundError          -> -6  kNoSerialPort     "No serial port found"
//   PermissionError, OpenError   -> -7  kCannotOpenPort   (busy, locked, no rights)
//   UnsupportedOperationError    -> -13 kInvalidParameter (line setting refused)
//   NotOpenError                 -> -3  kPortNotOpen
//   TimeoutError                 -> -99 kTimeout
//   ReadError, WriteError,
//   ResourceError                -> -4  kUnknownIoError
//   UnknownError, anything else  -> -1  kUnknownSystemError
int OpenErrorCode(QSerialPort::SerialPortError error) {
  switch (error) {
    case QSerialPort::DeviceNotFoundError: return com_error::kNoSerialPort;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError: return com_error::kCannotOpenPort;
    case QSerialPort::UnsupportedOperationError: return com_error::kInvalidParameter;
    case QSerialPort::NotOpenError: return com_error::kPortNotOpen;
    case QSerialPort::TimeoutError: return com_error::kTimeout;
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError: return com_error::kUnknownIoError;
    default: return com_error::kUnknownSystemError;
  }
}

// Line errors for the line status. QSerialPort no longer reports parity, framing
// or break conditions; what it does report is a failed read or a vanished
// device, and either means received characters were lost.
int StatusBits(QSerialPort::SerialPortError error) {
  switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError: return com_status::kInputLost;
    default: return 0;
  }
}

}  // namespace

SerialPorts::SerialPorts() = default;
SerialPorts::~SerialPorts() = default;

// A device set for the port number wins; the system's usual name is only the fallback.
std::string SerialPorts::Device(int port) const {
  if (auto it = overrides_.find(port); it != overrides_.end()) return it->second;
#ifdef Q_OS_WIN
  return "COM" + std::to_string(port);
#else
  // These devices count from 0 and port numbers from 1, so port 3 is /dev/ttyS2.
  return "/dev/ttyS" + std::to_string(port - 1);
#endif
}

// The pointer leads into the table entry, so it must not be kept across an Open or Close of the
// same port.
SerialPorts::Port* SerialPorts::Find(int port) {
  auto it = ports_.find(port);
  if (it == ports_.end() || !it->second.serial->isOpen()) return nullptr;
  return &it->second;
}

// The queue sizes are ignored. The table gets its entry only after every line setting is accepted,
// so a failed open leaves none, and an earlier opening of the same port is gone as well.
int SerialPorts::Open(int port, int baud, int /*inQueue*/, int /*outQueue*/) {
  if (port < 1) return com_error::kInvalidPortNumber;
  if (baud <= 0) return com_error::kInvalidParameter;
  ports_.erase(port);  // opening an open port starts it afresh
  auto serial = std::make_unique<QSerialPort>();
  serial->setPortName(QString::fromStdString(Device(port)));
  if (!serial->open(QIODevice::ReadWrite)) return OpenErrorCode(serial->error());
  // The chain stops at the first refused setting, so the error read below belongs to that one.
  const bool configured = serial->setBaudRate(baud) && serial->setDataBits(QSerialPort::Data8) &&
                          serial->setParity(QSerialPort::NoParity) &&
                          serial->setStopBits(QSerialPort::OneStop) &&
                          serial->setFlowControl(QSerialPort::NoFlowControl);
  if (!configured) {
    const int code = OpenErrorCode(serial->error());
    serial->close();
    return code;
  }
  // The old entry was erased above, so this one is new and carries over neither status bits nor a
  // timeout.
  Port& entry = ports_[port];
  entry.serial = std::move(serial);
  QSerialPort* raw = entry.serial.get();
  // Connected only after the open succeeded, so errors from opening go to the caller and not into
  // the status. The bits are or-ed in, so an earlier error survives a later one.
  QObject::connect(raw, &QSerialPort::errorOccurred, raw, [this, port](QSerialPort::SerialPortError e) {
    if (auto it = ports_.find(port); it != ports_.end()) it->second.status |= StatusBits(e);
  });
  return 0;
}

// Searches the table itself instead of using Find, so an entry whose device is no longer open is
// still removed.
int SerialPorts::Close(int port) {
  auto it = ports_.find(port);
  if (it == ports_.end()) return com_error::kPortNotOpen;
  ports_.erase(it);  // QSerialPort closes on destruction
  return 0;
}

// The result is the number of bytes taken into the port's buffer, not the number sent. The flush
// passes on what the driver accepts without blocking; OutQueueLength tells what is left.
int SerialPorts::Write(int port, const uint8_t* data, size_t count) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  const qint64 written = p->serial->write(reinterpret_cast<const char*>(data), static_cast<qint64>(count));
  if (written < 0) return com_error::kUnknownIoError;
  p->serial->flush();
  return static_cast<int>(written);
}

// Blocks until `count` bytes have come or the port's timeout is over, and then returns what it
// has; a short count is not an error. With count 8 and a timeout of 0.5 s, if 5 bytes come after
// 100 ms and no more follow, it waits the other 400 ms and returns 5.
int SerialPorts::Read(int port, uint8_t* dest, size_t count) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  QElapsedTimer clock;
  clock.start();
  // Cut to whole milliseconds: below 0.001 s the limit is 0, and Read takes only what is already
  // there.
  const qint64 limitMs = static_cast<qint64>(p->timeoutS * 1000.0);
  size_t got = 0;
  for (;;) {
    const qint64 n = p->serial->read(reinterpret_cast<char*>(dest) + got, static_cast<qint64>(count - got));
    if (n > 0) got += static_cast<size_t>(n);
    const qint64 left = limitMs - clock.elapsed();
    if (got >= count || n < 0 || left <= 0) break;
    // Waits only for the time left, so data that trickles in cannot stretch the call past its
    // limit.
    p->serial->waitForReadyRead(static_cast<int>(left));
  }
  return static_cast<int>(got);
}

int SerialPorts::InQueueLength(int port) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  // Pull in whatever the driver holds, so the count is current even when no
  // event processing ran since the bytes arrived.
  p->serial->waitForReadyRead(0);
  return static_cast<int>(p->serial->bytesAvailable());
}

int SerialPorts::OutQueueLength(int port) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  return static_cast<int>(p->serial->bytesToWrite());
}

int SerialPorts::FlushIn(int port) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  p->serial->clear(QSerialPort::Input);
  return 0;
}

// Discards the bytes not yet sent; it does not wait for them to go out.
int SerialPorts::FlushOut(int port) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  p->serial->clear(QSerialPort::Output);
  return 0;
}

// Reading the status also resets it: after two lost-input errors the first call returns kInputLost
// and the next returns 0.
int SerialPorts::TakeStatus(int port) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  return std::exchange(p->status, 0);
}

int SerialPorts::SetTimeout(int port, double seconds) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  if (seconds < 0.0) return com_error::kInvalidParameter;
  p->timeoutS = seconds;
  return 0;
}

// 0.0 can mean a port that is not open as well as a timeout of zero.
double SerialPorts::Timeout(int port) const {
  auto it = ports_.find(port);
  return it != ports_.end() && it->second.serial->isOpen() ? it->second.timeoutS : 0.0;
}

// Any mode other than 0 turns on RTS/CTS handshaking. Open always starts without flow control, so
// the mode must be set again after each Open.
int SerialPorts::SetCtsMode(int port, int mode) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  const auto flow = mode != 0 ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl;
  return p->serial->setFlowControl(flow) ? 0 : OpenErrorCode(p->serial->error());
}

}  // namespace torix
