// Topics under the prefix and the JSON payloads published on them.
#pragma once

#include <QByteArray>
#include <string>

#include "gateway/gateway_records.h"

namespace torix::gateway {

// "<prefix>/<sensor>/<kind>"; kind is measurement, status, identity,
// statistics, video or dropped.
std::string SensorTopic(const std::string& prefix, const std::string& sensor,
                        const char* kind);

// ISO 8601 in UTC with milliseconds: 2026-12-16T00:34:06.123Z.
std::string IsoTimeUtc(int64_t timeMs);

// `run` names the gateway process that took the frame; empty: left out.
QByteArray MeasurementPayload(const MeasurementMessage& message, const std::string& run = {});
QByteArray StatusPayload(const StatusRecord& status);
QByteArray IdentityPayload(const IdentityRecord& identity);
QByteArray StatisticsPayload(const StatisticsRecord& statistics);
QByteArray VideoPayload(const VideoRecord& video);
QByteArray DropPayload(const DropRecord& drop);
// The same JSON object with "late": true, for a message delivered from the
// backlog after the broker was away; anything else unchanged.
QByteArray LatePayload(const QByteArray& payload);

}  // namespace torix::gateway
