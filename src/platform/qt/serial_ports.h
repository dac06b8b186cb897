// Serial ports by number, on QSerialPort.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class QSerialPort;

namespace torix {

class SerialPorts {
 public:
  SerialPorts();
  ~SerialPorts();

  int Open(int port, int baud, int inQueue, int outQueue);
  int Close(int port);
  int Write(int port, const uint8_t* data, size_t count);
  int Read(int port, uint8_t* dest, size_t count);
  int InQueueLength(int port);
  int OutQueueLength(int port);
  int FlushIn(int port);
  int FlushOut(int port);
  int TakeStatus(int port);
  int SetTimeout(int port, double seconds);
  int SetCtsMode(int port, int mode);

  // How long a wait sleeps in the port itself before it passes the event
  // dispatcher; the same short while as a TCP reply wait.
  static constexpr double kPortWaitS = 0.004;
  enum class PortWait { Input, Quiet, Unusable };
  // Sleeps up to `seconds` until the port's driver holds input, without the
  // event dispatcher. Unusable: the port is not open, or it hung up or
  // failed; the dispatcher's wait takes that up as it always did.
  PortWait WaitInPort(int port, double seconds);
  bool IsOpen(int port) { return Find(port) != nullptr; }
  // The read time-out of an open port, 0 for one that is not.
  double Timeout(int port) const;

  void SetDevice(int port, const std::string& device) { overrides_[port] = device; }
  std::string Device(int port) const;
  std::map<int, std::string> Overrides() const { return overrides_; }

 private:
  struct Port {
    std::unique_ptr<QSerialPort> serial;
    double timeoutS = 10.0;  // until the open sets the read time-out
    int status = 0;          // com_status bits gathered since they were last taken
    // Input taken off the port, oldest first: a wait that left the bytes in
    // the driver would find them there again at once and never sleep.
    std::array<uint8_t, 4096> inbox{};
    size_t held = 0;
  };
  // The open port, or nullptr.
  Port* Find(int port);
  // Moves what the port's read buffer and then the driver hold into the
  // inbox, in the order it came, as far as there is room; true when
  // anything came.
  static bool Pull(Port& p);

  std::map<int, Port> ports_;
  std::map<int, std::string> overrides_;
};

}  // namespace torix
