#include "monitor/link_loss.h"

#include "link/link_failure.h"
#include "monitor/record_file.h"
#include "session/sensor_session.h"

namespace torix {

std::string DescribeLinkLoss(uint16_t transportKind, int32_t tcpConnected,
                             const std::string& exchangeText) {
  // Tested first, so a closed conversation is reported as such even when the text says time-out.
  if (transportKind == kTcp && tcpConnected <= 0) return "Connection closed by the sensor";
  const std::string timeout = kTextTimeout;
  // A prefix test: rfind with position 0 can match only at the beginning of the text.
  if (exchangeText.rfind(timeout, 0) == 0) {
    std::string text = transportKind == kTcp ? "No answer from the sensor for 2 s"
                                             : "No answer from the sensor for 1.5 s";
    // Line errors the port reported come after the time-out's own word.
    const std::string rest = exchangeText.substr(timeout.size());
    if (!rest.empty()) text += " -" + rest;
    return text;
  }
  if (exchangeText.empty()) return "The sensor's reply was refused";
  return "Bad reply from the sensor: " + exchangeText;
}

std::string DescribeLinkLoss(const SensorSession& sensor) {
  const LinkSession& s = sensor.session;
  return DescribeLinkLoss(s.transportKind, s.tcpConnected, s.statusText);
}

void ReportLinkLoss(SensorSession& sensor, const std::string& what) {
  // A silent or closed link is told by `what` already; the log adds where it
  // went, and for a broken reply what was wrong with it.
  const LinkSession& s = sensor.session;
  const bool told = s.lastDropped || s.lastError == LinkError::Timeout || s.lastCause.empty();
  const std::string line = WithCause(what, told ? LinkPlace(s) : s.lastCause);
  sensor.observers.monitor->LinkLossLogged(FormatRecordTime(sensor.system.Now()) + " " + line + "\n");
  sensor.transfer.linkLost = true;
  MarkReadoutsStale(sensor, true);
}

void MarkReadoutsStale(SensorSession& sensor, bool stale) {
  if (sensor.monitor.readoutsStale == stale) return;
  sensor.monitor.readoutsStale = stale;
  sensor.observers.monitor->ReadoutsStale(stale);
}

}  // namespace torix
