// What the program does when a loop or the recorder loses the sensor: one
// line in the connection log saying what happened and when, and the
// measurement read-outs greyed until a good frame comes again.
#pragma once

#include <cstdint>
#include <string>

namespace torix {

struct SensorSession;

// What the failed exchange tells about the sensor, in the user's words.
// `exchangeText` is the exchange's own status text ("TIMEOUT!" ...).
std::string DescribeLinkLoss(uint16_t transportKind, int32_t tcpConnected,
                             const std::string& exchangeText);
// The same, for the exchange that just failed.
std::string DescribeLinkLoss(const SensorSession& sensor);

// Logs "HH:MM:SS <what>" for the connection log, greys the read-outs and
// remembers that the next Run or Video has to find the sensor again.
void ReportLinkLoss(SensorSession& sensor, const std::string& what);

// Greys (or restores) the measurement read-outs; cheap when nothing changes,
// so a loop may call it every cycle.
void MarkReadoutsStale(SensorSession& sensor, bool stale);

}  // namespace torix
