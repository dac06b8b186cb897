#include "monitor/reconnect.h"

#include "connection/connection.h"
#include "connection/identification.h"
#include "monitor/record_file.h"
#include "platform/area_log.h"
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
  TORIX_LOG(Loop) << "refind: connecting again with the stored settings";
  ReleaseLink(sensor);
  const LinkResult opened = OpenChosenLink(sensor);
  if (!opened || closing) {
    TORIX_LOG(Loop) << "refind failed: " << (closing ? "closing" : "link not opened");
    view.ReconnectFailed();
    return {opened ? IdentifyError::NotAsked : IdentifyError::LinkNotOpened, s.statusText};
  }
  if (Identification identified = IdentifySensor(sensor); !identified) {
    // The identification has said why and marked a refused sensor itself.
    TORIX_LOG(Loop) << "refind failed: not identified";
    view.ReconnectFailed();
    return identified;
  }
  sensor.identity.sensorUnusable = 0;
  TORIX_LOG(Loop) << "refind: sensor found again";
  view.SensorFoundAgain();
  sensor.transfer.linkLost = false;
  return {};
}

}  // namespace torix
