#include "monitor/reconnect.h"

#include "connection/connection.h"
#include "connection/identification.h"
#include "monitor/record_file.h"
#include "session/sensor_session.h"

namespace torix {

bool NeedsReconnect(const SensorSession& sensor) {
  const LinkSession& s = sensor.session;
  return sensor.transfer.linkLost || (s.transportKind == kTcp && s.tcpConnected <= 0);
}

Identification ReconnectLostSensor(SensorSession& sensor, const bool& closing) {
  LinkSession& s = sensor.session;
  MonitorObserver& view = *sensor.observers.monitor;
  // Open and identify are one sequence: no button may talk to the sensor in
  // between (they see a busy link and say so).
  Link::ConnectingScope connecting(sensor.link);
  StopTransfer(sensor.transfer);
  sensor.observers.link->LogLine(FormatRecordTime(sensor.system.Now()) +
                                 " Connecting again with the stored settings ...");
  ReleaseLink(sensor);
  const LinkResult opened = OpenChosenLink(sensor);
  if (!opened || closing) {
    view.ReconnectFailed();
    return {opened ? IdentifyError::NotAsked : IdentifyError::LinkNotOpened, s.statusText};
  }
  if (Identification identified = IdentifySensor(sensor); !identified) {
    // The identification has said why and marked a refused sensor itself.
    view.ReconnectFailed();
    return identified;
  }
  sensor.identity.sensorUnusable = 0;
  view.SensorFoundAgain();
  sensor.transfer.linkLost = false;
  return {};
}

}  // namespace torix
