/*
 * Turns the gateway's records into the topics and JSON texts that go to the broker. A payload
 * function fills one QJsonObject from its record, with the small helpers bringing times, counts,
 * optional numbers and sample lists into JSON form, and Compact prints it without white space.
 * LatePayload works the other way round first: it parses a finished payload, adds a flag and
 * prints it again. Nothing is kept between calls.
 */
#include "gateway/payloads.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cstdio>
#include <ctime>

namespace torix::gateway {
namespace {

QByteArray Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString Time(int64_t timeMs) { return QString::fromStdString(IsoTimeUtc(timeMs)); }

// JSON numbers are doubles: a count stays exact up to 2^53, far beyond any run.
QJsonValue Count(uint64_t n) { return QJsonValue(static_cast<qint64>(n)); }

// A missing value becomes JSON null instead of a missing key, so cp and cpk stand in every
// statistics message and a reader tells "not known" from 0.
QJsonValue Optional(const std::optional<double>& value) {
  return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonArray Samples(const std::vector<int>& samples) {
  QJsonArray array;
  for (int s : samples) array.append(s);
  return array;
}

}  // namespace

std::string SensorTopic(const std::string& prefix, const std::string& sensor, const char* kind) {
  return prefix + "/" + sensor + "/" + kind;
}

std::string IsoTimeUtc(int64_t timeMs) {
  // Every message carries one: the C library's calendar is far cheaper than
  // a QDateTime format parsed for each. Qt's stays for what gmtime_r or four
  // year digits cannot say the same way.
  constexpr int64_t kYear10000Ms = 253402300800000;
  const int64_t seconds = timeMs / 1000;
  const time_t t = static_cast<time_t>(seconds);
  tm utc{};
  // Negative times go to Qt because / and % round towards zero: -1 ms would give second 0 and a
  // remainder of -1, not 999 ms of the second before. For 1500 this branch gives
  // 1970-01-01T00:00:01.500Z.
  if (timeMs >= 0 && timeMs < kYear10000Ms && gmtime_r(&t, &utc) != nullptr) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                                utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                utc.tm_min, utc.tm_sec, static_cast<int>(timeMs % 1000));
    // The range check above keeps the year at four digits, so n is 24 and the text fits the
    // buffer.
    return std::string(text, static_cast<size_t>(n));
  }
  return QDateTime::fromMSecsSinceEpoch(timeMs, QTimeZone::utc())
      .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
      .toStdString();
}

QByteArray MeasurementPayload(const MeasurementMessage& message, const std::string& run) {
  const MeasurementRecord& m = message.latest;
  QJsonObject o{
      {"time", Time(m.timeMs)},
      {"seq", Count(m.seq)},
      {"value_px", m.valuePx},
      {"value_mm", m.valueMm},
      {"left_edge", m.leftEdge},
      {"right_edge", m.rightEdge},
      {"edges", m.edges},
      {"setpoint", m.setpoint},
      {"verdict", m.inTolerance ? "in" : "out"},
      {"scan_rate_hz", m.scanRateHz},
      {"inputs", static_cast<int>(m.inputs)},
  };
  if (!run.empty()) o["run"] = QString::fromStdString(run);
  // The fields above describe the latest frame alone; these four cover all the frames the message
  // stands for, and are left out when it carries no summary.
  if (message.summary) {
    o["count"] = Count(message.summary->count);
    o["min_px"] = message.summary->minPx;
    o["max_px"] = message.summary->maxPx;
    o["mean_px"] = message.summary->meanPx;
  }
  return Compact(o);
}

QByteArray StatusPayload(const StatusRecord& status) {
  QJsonObject o{{"status", status.online ? "online" : "offline"}, {"time", Time(status.timeMs)}};
  // The reason goes out only with "offline"; an online status has no such key, whatever the record
  // holds.
  if (!status.online) o["reason"] = QString::fromStdString(status.reason);
  return Compact(o);
}

QByteArray IdentityPayload(const IdentityRecord& id) {
  return Compact(QJsonObject{
      {"firmware", QString::fromStdString(id.firmware)},
      {"serial_number", id.serialNumber},
      {"type", id.type},
      {"article_code", id.articleCode},
      {"pixel_count", id.pixelCount},
      {"slope_um_per_px", id.slopeUmPerPx},
      {"field_size_mm", id.fieldSizeMm},
      {"objective", QString::fromStdString(id.objective)},
  });
}

QByteArray StatisticsPayload(const StatisticsRecord& s) {
  return Compact(QJsonObject{
      {"time", Time(s.timeMs)},
      {"interval_s", s.intervalS},
      {"count", Count(s.count)},
      {"mean_px", s.meanPx},
      {"sigma_px", s.sigmaPx},
      {"min_px", s.minPx},
      {"max_px", s.maxPx},
      {"cp", Optional(s.cp)},
      {"cpk", Optional(s.cpk)},
  });
}

QByteArray VideoPayload(const VideoRecord& v) {
  return Compact(QJsonObject{
      {"time", Time(v.timeMs)},
      {"profile", Samples(v.profile)},
      {"threshold", Samples(v.threshold)},
  });
}

QByteArray DropPayload(const DropRecord& d) {
  return Compact(QJsonObject{
      {"time", Time(d.timeMs)},
      {"dropped_messages", Count(d.messages)},
      {"dropped_frames", Count(d.frames)},
  });
}

QByteArray LatePayload(const QByteArray& payload) {
  QJsonParseError error;
  QJsonDocument document = QJsonDocument::fromJson(payload, &error);
  // Valid JSON that is not an object, such as [1,2], also comes back byte for byte, since a key
  // has nowhere to go. Marking a payload twice gives the same object, because the assignment below
  // overwrites the key.
  if (error.error != QJsonParseError::NoError || !document.isObject()) return payload;
  QJsonObject o = document.object();
  o["late"] = true;
  return Compact(o);
}

}  // namespace torix::gateway
