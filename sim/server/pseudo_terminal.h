// The serial path of the simulator: a pseudo-terminal in raw mode whose
// device is reachable through a symlink of the caller's choosing.
#pragma once

#include <string>

namespace torix::sim {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal() { Close(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Opens the pair and links `linkPath` to the device. A regular file at
  // linkPath is never replaced. False with `error` set on failure.
  bool Open(const std::string& linkPath, std::string& error);
  // Closes both ends and removes the link if it still points at our device.
  void Close();

  int MasterFd() const { return master_; }
  const std::string& Device() const { return device_; }
  const std::string& LinkPath() const { return link_; }

 private:
  int master_ = -1;
  // Held open by us so the master never sees a hang-up while no client has
  // the device open (poll would then report it without end).
  int slave_ = -1;
  std::string device_;
  std::string link_;
};

}  // namespace torix::sim
