// The user's folders and the serial ports the system offers, on the Qt platform.
#include <QDir>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "platform/qt/qt_system.h"
#include "platform/serial_device_files.h"

namespace torix {

bool QtSystem::IsDirWritable(const std::string& dir) {
  // Making a file is the only test that also sees read-only mounts and
  // access lists; the permission bits alone do not.
  QTemporaryFile probe(QDir(QString::fromStdString(dir)).filePath(QStringLiteral(".write-test-XXXXXX")));
  return probe.open();
}

std::string QtSystem::UserConfigDir() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(base).filePath(QStringLiteral("TORIX-LineView")).toStdString();
}

std::string QtSystem::UserDocumentsDir() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (dir.isEmpty()) dir = QDir::homePath();
  return dir.toStdString();
}

namespace {

std::vector<SerialPortInfo> SystemSerialPorts() {
  std::vector<SerialPortInfo> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    SerialPortInfo port;
    port.device = info.systemLocation().toStdString();
    port.description = info.description().toStdString();
    port.manufacturer = info.manufacturer().toStdString();
    if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
      port.usbId = QStringLiteral("%1:%2")
                       .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                       .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                       .toStdString();
    }
    ports.push_back(std::move(port));
  }
#ifdef Q_OS_UNIX
  // Without udev the system's list misses USB adapters, and it never names
  // their stable by-id links.
  AddMissingPorts(ports, SerialDeviceFiles("/dev"));
#endif
  return ports;
}

}  // namespace

std::vector<SerialPortInfo> QtSystem::ListSerialPorts() {
  // The look-up made ahead serves the start's own listing; a start that
  // lists none (a TCP link) leaves it to age, and a later call looks again.
  constexpr auto kAheadServesFor = std::chrono::seconds(5);
  if (portsAhead_.valid()) {
    std::vector<SerialPortInfo> ports = portsAhead_.get();
    if (std::chrono::steady_clock::now() - portsAheadStarted_ < kAheadServesFor) return ports;
  }
  return SystemSerialPorts();
}

void QtSystem::ListSerialPortsAhead() {
  if (portsAhead_.valid()) return;
  portsAheadStarted_ = std::chrono::steady_clock::now();
  portsAhead_ = std::async(std::launch::async, SystemSerialPorts);
}

}  // namespace torix
