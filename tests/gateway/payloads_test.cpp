// The published JSON: field names, the time format and the summary that a
// thinned message carries.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <QJsonDocument>
#include <QJsonObject>

#include "gateway/payloads.h"

namespace torix::gateway {
namespace {

// Text that does not parse gives an empty object, so a malformed payload shows up as missing
// fields in the checks that read them.
QJsonObject Parse(const QByteArray& payload) { return QJsonDocument::fromJson(payload).object(); }

TEST(PayloadsTest, MeasurementCarriesTheFrameAndWhenThinnedItsSummary) {
  MeasurementRecord m;
  m.timeMs = 1'797'380'046'123;  // 2026-12-16 00:14:06.123 UTC
  m.seq = 42;
  // This and the other fractions used here are exact in binary, so they can be compared for
  // equality after the trip through JSON text.
  m.valuePx = 512.5;
  m.valueMm = 3.125;
  m.leftEdge = 300;
  m.rightEdge = 725;
  m.edges = 2;
  m.setpoint = 510;
  m.inTolerance = true;
  m.scanRateHz = 250;
  m.inputs = 5;
  const QJsonObject every = Parse(MeasurementPayload({m, std::nullopt}));
  EXPECT_EQ(every["time"].toString().toStdString(), "2026-12-16T00:14:06.123Z");
  EXPECT_EQ(every["seq"].toInteger(), 42);
  EXPECT_EQ(every["value_px"].toDouble(), 512.5);
  EXPECT_EQ(every["value_mm"].toDouble(), 3.125);
  EXPECT_EQ(every["left_edge"].toInt(), 300);
  EXPECT_EQ(every["right_edge"].toInt(), 725);
  EXPECT_EQ(every["edges"].toInt(), 2);
  EXPECT_EQ(every["setpoint"].toInt(), 510);
  EXPECT_EQ(every["verdict"].toString(), "in");
  EXPECT_EQ(every["scan_rate_hz"].toDouble(), 250.0);
  EXPECT_EQ(every["inputs"].toInt(), 5);
  // A message for a single frame has no count; the key comes only with a summary.
  EXPECT_FALSE(every.contains("count"));

  m.inTolerance = false;
  // The summary holds count, least, greatest and mean, and is added beside the frame's own fields
  // rather than replacing them.
  const QJsonObject thinned = Parse(MeasurementPayload({m, FrameSummary{7, 500, 520, 511.5}}));
  EXPECT_EQ(thinned["verdict"].toString(), "out");
  EXPECT_EQ(thinned["count"].toInteger(), 7);
  EXPECT_EQ(thinned["min_px"].toDouble(), 500.0);
  EXPECT_EQ(thinned["max_px"].toDouble(), 520.0);
  EXPECT_EQ(thinned["mean_px"].toDouble(), 511.5);
}

TEST(PayloadsTest, RunAndLateAreAddedToTheMessageAsItStands) {
  MeasurementRecord m;
  m.seq = 7;
  // The run is an optional second argument, and without it the key is left out altogether.
  const QByteArray withRun = MeasurementPayload({m, std::nullopt}, "5f0c-run");
  EXPECT_EQ(Parse(withRun)["run"].toString(), "5f0c-run");
  EXPECT_FALSE(Parse(MeasurementPayload({m, std::nullopt})).contains("run"));

  const QJsonObject late = Parse(LatePayload(withRun));
  EXPECT_TRUE(late["late"].toBool());
  // With the added key taken out, the whole objects are compared, so a field that was lost,
  // altered or added would show. The order of keys does not matter to this comparison.
  QJsonObject rest = late;
  rest.remove("late");
  EXPECT_EQ(rest, Parse(withRun)) << "nothing else changes";
  // Not a JSON object (a payload of another kind): delivered as it was.
  for (const QByteArray& other : {QByteArray("[1,2]"), QByteArray("not json"), QByteArray()}) {
    EXPECT_EQ(LatePayload(other), other);
  }
}

// Every message's time, against Qt's own calendar: the ends of months, of
// leap years and of the four-digit years, and the start of the epoch.
TEST(PayloadsTest, TimesAreQtsIsoFormInUtc) {
  const auto qt = [](int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
        .toStdString();
  };
  // The last millisecond of a leap day; one more must give 1 March.
  const int64_t leapDay =
      QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59, 999), QTimeZone::utc()).toMSecsSinceEpoch();
  const int64_t lastMs =
      QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()).toMSecsSinceEpoch();
  // The negative times catch division that rounds towards zero: -1 is 1969-12-31T23:59:59.999Z,
  // and -86400001 is the last millisecond of 30 December. For lastMs + 1, in the year 10000,
  // whatever Qt writes is what is expected.
  for (const int64_t ms : {int64_t{0}, int64_t{1}, int64_t{999}, int64_t{1798416846123}, leapDay,
                           leapDay + 1, lastMs, lastMs + 1, int64_t{-1}, int64_t{-86400001}}) {
    EXPECT_EQ(IsoTimeUtc(ms), qt(ms)) << ms;
  }
  // A fixed text as well, so that the format does not rest on the pattern given to Qt alone.
  EXPECT_EQ(IsoTimeUtc(1798416846123), "2026-12-28T00:14:06.123Z");
}

TEST(PayloadsTest, StatusAndStatisticsSayWhatIsMissing) {
  const QJsonObject offline = Parse(StatusPayload({false, "Connection closed by the sensor", 0}));
  EXPECT_EQ(offline["status"].toString(), "offline");
  EXPECT_EQ(offline["reason"].toString(), "Connection closed by the sensor");
  EXPECT_EQ(offline["time"].toString(), "1970-01-01T00:00:00.000Z");
  // The reason is left out when online, not sent as an empty string.
  const QJsonObject online = Parse(StatusPayload({true, "", 0}));
  EXPECT_EQ(online["status"].toString(), "online");
  EXPECT_FALSE(online.contains("reason"));

  StatisticsRecord s;
  s.count = 1;
  const QJsonObject statistics = Parse(StatisticsPayload(s));
  // isNull is false for a key that is absent, so this asks for the key to be present with a null
  // value.
  EXPECT_TRUE(statistics["cp"].isNull()) << "no capability without spread";
  EXPECT_TRUE(statistics["cpk"].isNull());
  // The prefix may have levels of its own; its slash is kept.
  EXPECT_EQ(SensorTopic("plant/hall3", "line1", "measurement"), "plant/hall3/line1/measurement");
}

}  // namespace
}  // namespace torix::gateway
