#include "connection/stored_link.h"

#include "connection/connection.h"
#include "connection/identification.h"
#include "session/sensor_session.h"

namespace torix {

bool OpenStoredLink(SensorSession& sensor, const bool& closing) {
  LinkSession& s = sensor.session;
  Link::ConnectingScope connecting(sensor.link);
  int result = 0;
  if (s.transportKind == kRs232) {
    result = OpenSerialLink(sensor, s.comPort, s.baudIndex);
    s.serialOpen = result;
  } else {
    s.tcpPort = PortFromText(s.tcpPortText);
    result = ConnectTcpLink(sensor);
    s.tcpConnected = result;
  }
  sensor.observers.link->StoredLinkOpened(result == 1);
  bool identified = false;
  // No link, no sensor: the refresh shows it as the link fault, as after a
  // failed Connect.
  if (result != 1) sensor.identity.sensorUnusable = 1;
  if (result == 1 && !closing) {
    s.abortRequested = 0;
    identified = IdentifySensor(sensor) == Identification::Identified;
  }
  return identified;
}

}  // namespace torix
