// Buttons that need the link refuse at once, with the link's own words in
// the status line, instead of sending into a link that cannot answer.
#pragma once

#include "session/sensor_session.h"

namespace torix {

// A button pressed while another exchange waits for its reply (that wait
// runs the button's callback) would reuse the link's buffers under it: the
// text says so and the caller sends nothing. True when refused.
inline bool RefusedWhileLinkBusy(SensorSession& sensor, const char* text) {
  if (!sensor.link.Busy()) return false;
  ReportStatus(sensor, text);
  return true;
}

// A button that needs the sensor, pressed while no link is open, says so at
// once (in the link's own words) instead of waiting out a time-out on a port
// that is not there. True when refused.
inline bool RefusedWithoutLink(SensorSession& sensor) {
  if (LinkOpen(sensor.session)) return false;
  ReportStatus(sensor, ByTransport(sensor, "Port is not open", "NoConnectionEstablished"));
  return true;
}

}  // namespace torix
