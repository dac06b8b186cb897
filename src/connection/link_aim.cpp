/*
 * Writes an aim into the session's link settings without opening anything; a host takes precedence
 * over a serial device, and the baud rate counts only for the latter.
 */
#include "connection/link_aim.h"

#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {

void AimLink(SensorSession& sensor, const LinkAim& aim) {
  LinkSession& s = sensor.session;
  if (!aim.host.empty()) {
    s.transportKind = kTcp;
    s.serverAddress = aim.host;
    s.tcpPortText = aim.portText;
    return;
  }
  if (aim.serialDevice.empty()) return;
  s.transportKind = kRs232;
  s.comPort = kAimedComPort;
  sensor.system.SetComPortDevice(kAimedComPort, aim.serialDevice);
  if (!aim.baud) return;
  // A rate matching none of these indexes leaves baudIndex unchanged.
  for (int index = 0; index <= 4; ++index) {
    if (cmd::BaudRate(index) == *aim.baud) s.baudIndex = static_cast<uint16_t>(index);
  }
}

}  // namespace torix
