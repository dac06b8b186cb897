/*
 * Turns the guard and alarm records into one-line JSON, with times written by the shared
 * IsoTimeUtc so that both topics agree on the format.
 */
#include "gateway/fleet_payloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "gateway/payloads.h"

namespace torix::gateway {

QByteArray GuardPayload(const GuardRecord& guard) {
  QJsonArray fields;
  for (const GuardRecord::Field& f : guard.fields) {
    // The casts choose QJsonValue's qint64 constructor; a plain int64_t can be a different type
    // there and make the call ambiguous. With no differing fields the array is still sent, as [].
    fields.append(QJsonObject{{"key", QString::fromStdString(f.key)},
                              {"reference", static_cast<qint64>(f.reference)},
                              {"ram", static_cast<qint64>(f.ram)},
                              {"eeprom", static_cast<qint64>(f.eeprom)}});
  }
  const QJsonObject o{{"status", QString::fromStdString(guard.status)},
                      {"fields", fields},
                      {"time", QString::fromStdString(IsoTimeUtc(guard.timeMs))}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray AlarmPayload(const AlarmRecord& alarm) {
  const QJsonObject o{{"rule", alarm.rule},
                      {"seq", static_cast<qint64>(alarm.seq)},
                      {"value_mm", alarm.valueMm},
                      {"time", QString::fromStdString(IsoTimeUtc(alarm.timeMs))}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace torix::gateway
