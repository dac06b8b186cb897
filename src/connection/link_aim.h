// Pointing the link somewhere else than the stored settings say, as
// torix-cli's options and the gateway's configuration do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace torix {

struct SensorSession;

struct LinkAim {
  std::string host;          // a TCP server when set (an IPv6 address without brackets)
  std::string portText;      // its port
  std::string serialDevice;  // otherwise a serial device by its path, when set
  std::optional<int> baud;   // its rate; unset or unknown keeps the stored one
};

// The COM number a serial device given by its path is opened under. Each
// session has a system side of its own (a gateway worker, a torix-cli run),
// so the number never clashes.
inline constexpr uint16_t kAimedComPort = 1;

// Sets the session's transport to what the aim names; an empty aim leaves
// the stored link as it is.
void AimLink(SensorSession& sensor, const LinkAim& aim);

}  // namespace torix
