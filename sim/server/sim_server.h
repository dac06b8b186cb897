// Serves one SensorModel to real clients: a TCP server on 127.0.0.1 that
// serves every connection on its own (each with its own receiver, so a
// noisy or stalled client never holds up another) and, optionally, a
// pseudo-terminal for the serial path. Everything runs on one
// background thread around poll(), so the program's demo mode and the tests
// can start and stop it in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/model/sensor_config.h"
#include "sim/model/sensor_model.h"

namespace torix::sim {

struct SimServerOptions {
  int port = 0;             // TCP port on 127.0.0.1; 0 picks a free one
  std::string ptyPath;      // non-empty: serve a pseudo-terminal, symlinked here
  bool pace = false;        // deliver bytes at the wire rate of the baud rate
  std::string statePath;    // non-empty: EEPROM and XFLASH kept in this file
  bool verbose = false;     // one log line per request and per connection
  // Where log lines go; stderr when empty. Called on the server thread.
  std::function<void(const std::string&)> log;
};

class SimServer {
 public:
  explicit SimServer(SensorConfig config = {}, SimServerOptions options = {});
  ~SimServer();  // stops the server
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Opens the listening socket (and the pseudo-terminal), loads the state
  // file and starts the thread. False with Error() set when something failed;
  // nothing stays open then.
  bool Start();
  // Joins the thread, closes every descriptor, removes the pty link and
  // saves the state file. Safe to call twice.
  void Stop();
  bool Running() const;

  uint16_t Port() const;          // the bound TCP port (after Start)
  std::string PtyPath() const;    // the symlink given in the options
  std::string PtyDevice() const;  // the pseudo-terminal's own device (/dev/pts/N)
  std::string Error() const;

  // Runs fn on the model while the server thread keeps off it (scripted
  // faults, inspecting RAM ...). The thread wakes afterwards, so a changed
  // configuration takes effect at once.
  void WithModel(const std::function<void(SensorModel&)>& fn);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace torix::sim
