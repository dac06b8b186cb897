#include "platform/qt/serial_ports.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/system_port.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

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

// Bytes the driver holds that the port has not taken in yet; -1 when the
// driver cannot say.
int DriverHolds(const QSerialPort& serial) {
#ifdef Q_OS_UNIX
  int held = 0;
  return ioctl(static_cast<int>(serial.handle()), FIONREAD, &held) == 0 ? held : -1;
#else
  (void)serial;
  return -1;
#endif
}

// Reads what the driver holds, up to `count`, without the port's read
// buffer; the count read, or -1 when the line failed.
qint64 ReadFromDriver(QSerialPort& serial, uint8_t* dest, size_t count) {
#ifdef Q_OS_UNIX
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(serial.handle()), dest, count);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
#else
  return serial.read(reinterpret_cast<char*>(dest), static_cast<qint64>(count));
#endif
}

// Writes what the driver takes at once, without the port's write queue;
// the count taken. Stops at the first refusal (a full driver queue or an
// error), so that the rest goes the queued way and reports as it always did.
size_t WriteToDriver(QSerialPort& serial, const uint8_t* data, size_t count) {
#ifdef Q_OS_UNIX
  const int fd = static_cast<int>(serial.handle());
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, data + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return done;
#else
  (void)serial;
  (void)data;
  (void)count;
  return 0;
#endif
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

int SerialPorts::Write(int port, const uint8_t* data, size_t count) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  // A frame goes straight to the driver while nothing waits in the port's
  // own queue: the queue and its write notifier cost two allocations a
  // frame. Whatever the driver does not take at once follows it queued.
  const size_t direct = p->serial->bytesToWrite() == 0 ? WriteToDriver(*p->serial, data, count) : 0;
  if (direct == count) return static_cast<int>(count);
  const qint64 written = p->serial->write(reinterpret_cast<const char*>(data + direct),
                                          static_cast<qint64>(count - direct));
  if (written < 0) return direct > 0 ? static_cast<int>(direct) : com_error::kUnknownIoError;
  p->serial->flush();
  return static_cast<int>(direct + static_cast<size_t>(written));
}

bool SerialPorts::Pull(Port& p) {
  const size_t before = p.held;
  // What the port's notifier took in came before what the driver still
  // holds; what the inbox holds came before both.
  if (p.serial->bytesAvailable() > 0 && p.held < p.inbox.size()) {
    const qint64 n = p.serial->read(reinterpret_cast<char*>(p.inbox.data() + p.held),
                                    static_cast<qint64>(p.inbox.size() - p.held));
    if (n > 0) p.held += static_cast<size_t>(n);
  }
  if (p.serial->bytesAvailable() == 0 && p.held < p.inbox.size()) {
    if (DriverHolds(*p.serial) >= 0) {
      // Straight from the driver, past the port's read buffer, which lets go
      // of its memory when emptied and takes it anew for every frame.
      const qint64 n = ReadFromDriver(*p.serial, p.inbox.data() + p.held, p.inbox.size() - p.held);
      if (n > 0) p.held += static_cast<size_t>(n);
      if (n < 0) p.status |= com_status::kInputLost;
    } else {
      p.serial->waitForReadyRead(0);
      const qint64 n = p.serial->read(reinterpret_cast<char*>(p.inbox.data() + p.held),
                                      static_cast<qint64>(p.inbox.size() - p.held));
      if (n > 0) p.held += static_cast<size_t>(n);
    }
  }
  return p.held > before;
}

int SerialPorts::Read(int port, uint8_t* dest, size_t count) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  QElapsedTimer clock;
  clock.start();
  const qint64 limitMs = static_cast<qint64>(p->timeoutS * 1000.0);
  size_t got = 0;
  for (;;) {
    Pull(*p);
    const size_t taken = std::min(count - got, p->held);
    std::memcpy(dest + got, p->inbox.data(), taken);
    std::memmove(p->inbox.data(), p->inbox.data() + taken, p->held - taken);
    p->held -= taken;
    got += taken;
    const qint64 left = limitMs - clock.elapsed();
    if (got >= count || left <= 0 || (p->status & com_status::kInputLost) != 0) break;
    p->serial->waitForReadyRead(static_cast<int>(left));
  }
  return static_cast<int>(got);
}

SerialPorts::PortWait SerialPorts::WaitInPort(int port, double seconds) {
#ifdef Q_OS_UNIX
  Port* p = Find(port);
  if (p == nullptr) return PortWait::Unusable;
  // The driver is emptied first, so that the sleep ends with the next byte.
  if (Pull(*p)) return PortWait::Input;
  // A full inbox leaves bytes in the driver: the dispatcher's wait, whose
  // notifier takes them, sleeps instead of finding them at once again.
  if (p->held == p->inbox.size()) return PortWait::Unusable;
  pollfd watch{static_cast<int>(p->serial->handle()), POLLIN, 0};
  const int ms = std::max(0, static_cast<int>(seconds * 1000.0));
  const int ready = ::poll(&watch, 1, ms);
  if (ready < 0) return errno == EINTR ? PortWait::Quiet : PortWait::Unusable;
  if (ready == 0) return PortWait::Quiet;
  // A hang-up or a fault is the port's own to report, through its notifier.
  if ((watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return PortWait::Unusable;
  return PortWait::Input;
#else
  (void)port;
  (void)seconds;
  return PortWait::Unusable;
#endif
}

int SerialPorts::InQueueLength(int port) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  // Takes in what came, so the count is current even when no event
  // processing ran since the bytes arrived; what the inbox has no room for
  // still counts where it waits.
  Pull(*p);
  const int more = p->held == p->inbox.size() ? std::max(0, DriverHolds(*p->serial)) : 0;
  return static_cast<int>(p->held + static_cast<size_t>(p->serial->bytesAvailable())) + more;
}

int SerialPorts::OutQueueLength(int port) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  return static_cast<int>(p->serial->bytesToWrite());
}

int SerialPorts::FlushIn(int port) {
  Port* p = Find(port);
  if (p == nullptr) return com_error::kPortNotOpen;
  p->held = 0;
  // Every exchange starts with this: while the port's read buffer is empty
  // only the driver's input goes, and the buffer keeps its memory.
#ifdef Q_OS_UNIX
  if (p->serial->bytesAvailable() == 0 && tcflush(static_cast<int>(p->serial->handle()), TCIFLUSH) == 0) {
    return 0;
  }
#endif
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
