// The system side of the platform: clock and waits, the event loop, the
// serial port and the TCP client, files and places. The core (the link, the
// sensor session and every feature on it) works with this port alone and so
// never sees a panel or a control; the faces take `Platform` (platform.h),
// which adds the view.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/transport.h"

namespace torix {

// A serial port the system offers, as its driver names it. The USB fields
// are empty for built-in ports.
struct SerialPortInfo {
  std::string device;        // what opens it: "/dev/ttyUSB0", "COM3"
  std::string description;   // the driver's or adapter's own name
  std::string manufacturer;  // maker of a USB adapter
  std::string usbId;         // "vvvv:pppp" vendor and product number of a USB adapter
};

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

  // ---- serial port and TCP client ------------------------------------------
  // Opens COM port `port` (numbered from 1) at `baud` (9600 .. 115200), 8N1,
  // no handshake, queues of `queueSize` bytes; a read waits at most
  // `timeoutS` for its bytes. Opening a port that is open starts it afresh.
  virtual OpenedTransport OpenSerial(int port, int baud, int queueSize, double timeoutS) = 0;
  // COM port number -> device name ("/dev/ttyS0", "COM1", a pseudo-terminal).
  virtual void SetComPortDevice(int port, const std::string& device) = 0;
  virtual std::string ComPortDevice(int port) = 0;
  virtual std::map<int, std::string> ComPortDeviceOverrides() = 0;
  // The serial ports the system has now, looked up afresh on each call.
  virtual std::vector<SerialPortInfo> ListSerialPorts() = 0;

  // Connects to address:port, waiting at most timeoutMs (running callbacks,
  // ended early by a quit). A whole reply may take `replyWaitS` to come.
  // `onClosed` runs once, in an event pass, when the peer ends the
  // conversation; never for a Close of our own.
  virtual OpenedTransport ConnectTcp(const std::string& address, unsigned port, int timeoutMs,
                                     double replyWaitS, std::function<void()> onClosed) = 0;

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

}  // namespace torix
