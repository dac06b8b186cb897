// The Qt adapter's core part: the event loop and its waits, the clock,
// files and places, the serial port and the TCP client, on Qt Core,
// Network and SerialPort only. The window's platform adds its widgets to it;
// torix-cli adds the windowless view. Construct it after the
// QCoreApplication (or QApplication), on the thread that runs its loop.
#pragma once

#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/system_port.h"

class QEventLoop;
class QTimer;

namespace torix {

class SerialPorts;
class TcpClients;

class QtSystem : public virtual SystemPort {
 public:
  QtSystem();
  ~QtSystem() override;
  QtSystem(const QtSystem&) = delete;
  QtSystem& operator=(const QtSystem&) = delete;

  // Code handed to the last QuitUserInterface.
  int ExitCode() const { return exitCode_; }
  // Where the layout, settings and bitmaps are looked up; the program's own
  // directory unless set (tests run in a directory of their own).
  void SetProgramDir(const std::string& dir) { programDir_ = dir; }

  // ---- time and events
  double Timer() override;
  void ProcessSystemEvents(double maxBlockSeconds = 0.0) override;
  void Delay(double seconds) override;
  void DelayWithEventProcessing(double seconds) override;
  DateTime Now() override;

  // ---- serial port and TCP client
  OpenedTransport OpenSerial(int port, int baud, int queueSize, double timeoutS) override;
  void SetComPortDevice(int port, const std::string& device) override;
  std::string ComPortDevice(int port) override;
  std::map<int, std::string> ComPortDeviceOverrides() override;
  std::vector<SerialPortInfo> ListSerialPorts() override;
  // Starts listing the serial ports on another thread; the next
  // ListSerialPorts takes that list while it is fresh (the start's own
  // listing). Listing walks the whole device tree,
  // which the start-up need not wait for while it builds the window.
  void ListSerialPortsAhead();

  OpenedTransport ConnectTcp(const std::string& address, unsigned port, int timeoutMs,
                             double replyWaitS, std::function<void()> onClosed) override;

  std::string ProgramDir() override;
  bool IsDirWritable(const std::string& dir) override;
  std::string UserConfigDir() override;
  std::string UserDocumentsDir() override;

  // ---- event loop
  void RunUserInterface() override;
  void QuitUserInterface(int code) override;
  // Work put off until the program waits anyway: a delay with event
  // processing does it, one step at a time, while enough of the delay is
  // left. A step returns false when nothing is left to do.
  void SetIdleWork(std::function<bool()> step) { idleWork_ = std::move(step); }

 private:
  QElapsedTimer clock_;
  std::unique_ptr<QTimer> wakeTimer_;
  std::unique_ptr<SerialPorts> serial_;
  std::unique_ptr<TcpClients> tcp_;
  QEventLoop* runLoop_ = nullptr;
  int exitCode_ = 0;
  // A quit asked for before the event loop runs (the start-up's waits run
  // callbacks, the window's close among them) ends that loop at once.
  bool quitPending_ = false;
  // Counts QuitUserInterface calls, so a wait can tell that the program is
  // ending while it waits.
  unsigned long quits_ = 0;
  std::string programDir_;
  std::function<bool()> idleWork_;
  std::future<std::vector<SerialPortInfo>> portsAhead_;
  std::chrono::steady_clock::time_point portsAheadStarted_;
};

}  // namespace torix
