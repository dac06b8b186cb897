#include "connection/stored_link.h"

#include "connection/connection.h"
#include "session/sensor_session.h"

namespace torix {

Identification OpenStoredLink(SensorSession& sensor, const bool& closing) {
  LinkSession& s = sensor.session;
  Link::ConnectingScope connecting(sensor.link);
  const LinkResult opened = OpenChosenLink(sensor);
  sensor.observers.link->StoredLinkOpened(opened.ok());
  if (!opened) {
    // No link, no sensor: the refresh shows it as the link fault, as after a
    // failed Connect.
    sensor.identity.sensorUnusable = 1;
    return {IdentifyError::LinkNotOpened, opened.text()};
  }
  if (closing) return {IdentifyError::NotAsked, s.statusText};
  s.abortRequested = 0;
  return IdentifySensor(sensor);
}

}  // namespace torix
