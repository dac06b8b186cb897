// The boundary between the feature code and the outside world, in two
// ports: the system side (clock and waits, the event loop, serial port, TCP
// client, files and places) here, and the view side (panels, controls,
// lists, text boxes, pop-ups, graphs, strip charts) in view_port.h.
// `Platform` is both; feature code takes it and includes no Qt header.
// The Qt adapter's core part (platform/qt, QtSystem) is the system side of
// the window and of torix-cli; the window draws the view with Qt widgets,
// torix-cli and the tests keep it in memory (platform/windowless). The
// headless adapter (platform/headless) runs tests on a virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/view_port.h"

namespace torix {

// ---------------------------------------------------------------- serial
// Negative results of OpenComConfig, as the connection code reports them.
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

// Error bits of GetComStat.
namespace com_status {
constexpr int kInputLost = 0x01;
constexpr int kParity = 0x10;
constexpr int kBreak = 0x20;
constexpr int kFraming = 0x40;
}  // namespace com_status

// A serial port the system offers, as its driver names it. The USB fields
// are empty for built-in ports.
struct SerialPortInfo {
  std::string device;        // what opens it: "/dev/ttyUSB0", "COM3"
  std::string description;   // the driver's or adapter's own name
  std::string manufacturer;  // maker of a USB adapter
  std::string usbId;         // "vvvv:pppp" vendor and product number of a USB adapter
};

// ---------------------------------------------------------------- tcp
enum class TcpEvent { Connect, Disconnect, DataReady };
using TcpCallback = std::function<int(unsigned handle, TcpEvent event)>;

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

class SystemPort {
 public:
  virtual ~SystemPort() = default;

  // ---- time and events -------------------------------------------------
  // Seconds since an arbitrary start; monotonic.
  virtual double Timer() = 0;
  // Runs pending callbacks (user interface, TCP), then returns. When nothing
  // is pending it blocks on the event source for at most maxBlockSeconds, so
  // polling loops never spin a core. 0 = never block.
  virtual void ProcessSystemEvents(double maxBlockSeconds = 0.0) = 0;
  // Waits without running callbacks.
  virtual void Delay(double seconds) = 0;
  // Waits while running callbacks.
  virtual void DelayWithEventProcessing(double seconds) = 0;
  // "DD.MM.YYYY"-free helpers: the caller formats; these give the local date
  // and time as numbers so the headless platform can fix them.
  struct DateTime { int year, month, day, hour, minute, second; };
  virtual DateTime Now() = 0;

  // ---- serial port (ports numbered from 1) ----------------------------------
  // Returns 0 on success or a com_error code. baud: 9600 .. 115200.
  virtual int OpenComConfig(int port, int baud, int inQueue, int outQueue) = 0;
  virtual int CloseCom(int port) = 0;
  virtual int ComWrt(int port, const uint8_t* data, size_t count) = 0;
  // Reads count bytes, waiting at most the port's time-out; returns bytes read.
  virtual int ComRd(int port, uint8_t* dest, size_t count) = 0;
  virtual int GetInQLen(int port) = 0;
  virtual int GetOutQLen(int port) = 0;
  virtual int FlushInQ(int port) = 0;
  virtual int FlushOutQ(int port) = 0;
  // Error bits (com_status) pending on the port, cleared by reading them.
  virtual int GetComStat(int port) = 0;
  virtual int SetComTime(int port, double seconds) = 0;
  virtual int SetCTSMode(int port, int mode) = 0;
  // COM port number -> device name ("/dev/ttyS0", "COM1", a pseudo-terminal).
  virtual void SetComPortDevice(int port, const std::string& device) = 0;
  virtual std::string ComPortDevice(int port) = 0;
  virtual std::map<int, std::string> ComPortDeviceOverrides() = 0;
  // The serial ports the system has now, looked up afresh on each call.
  virtual std::vector<SerialPortInfo> ListSerialPorts() = 0;

  // ---- TCP client -----------------------------------------------------------
  // Returns 0 and fills *handle on success, a tcp_error code otherwise.
  virtual int ConnectToTCPServer(unsigned* handle, unsigned port, const std::string& address,
                                 TcpCallback callback, int timeoutMs) = 0;
  // Returns bytes read (0 when nothing is waiting) or a negative tcp_error.
  virtual int ClientTCPRead(unsigned handle, uint8_t* dest, size_t maxBytes, int timeoutMs) = 0;
  virtual int ClientTCPWrite(unsigned handle, const uint8_t* data, size_t count, int timeoutMs) = 0;
  virtual int DisconnectFromTCPServer(unsigned handle) = 0;

  // ---- files -------------------------------------------------------------------
  // Directory of the program (settings, layout, bitmaps live there).
  virtual std::string ProgramDir() = 0;
  // Whether files can be made in dir; an installed program's folder is not.
  virtual bool IsDirWritable(const std::string& dir) = 0;
  // The user's configuration folder for this program (~/.config/TORIX-LineView)
  // and the user's documents folder.
  virtual std::string UserConfigDir() = 0;
  virtual std::string UserDocumentsDir() = 0;

  // ---- event loop -------------------------------------------------------------
  // Runs callbacks until QuitUserInterface.
  virtual void RunUserInterface() = 0;
  virtual void QuitUserInterface(int code) = 0;
};

// Both ports: what the feature code works with.
class Platform : public virtual SystemPort, public virtual ViewPort {
 public:
  ~Platform() override = default;
};

}  // namespace torix
