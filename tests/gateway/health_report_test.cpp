// The health counters as /health's verdict and /metrics' text: each fault
// named once, and a text every Prometheus scraper can read.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "gateway/health_report.h"
#include "gateway/health_rig.h"

namespace torix::gateway {
namespace {

// Fills health counters by hand and checks what the report functions make of them, with no
// gateway, broker or clock involved. Healthy() gives a sensor without faults; the verdict test
// breaks one thing at a time and compares the list of problems, the HTTP status and the JSON body.
// The metrics test parses the text back into numbers, so a malformed line fails it as surely as a
// wrong value.
SensorHealth Healthy(const std::string& name) {
  SensorHealth s;
  s.name = name;
  s.online = true;
  s.delivery.connected = true;
  return s;
}

TEST(HealthReportTest, HealthyOnlyWithTheBrokerConnectedAndEverySensorOnlineAndAlive) {
  struct Case {
    const char* what;
    // Applied to a gateway with two healthy sensors, a at index 0 and b at index 1.
    std::function<void(GatewayHealth&)> change;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"all well", [](GatewayHealth&) {}, {}},
      {"gateway's own connection down", [](GatewayHealth& h) { h.statusConnected = false; },
       {"gateway: not connected to the broker"}},
      {"one sensor's connection down", [](GatewayHealth& h) { h.sensors[1].delivery.connected = false; },
       {"sensor b: not connected to the broker"}},
      {"sensor lost", [](GatewayHealth& h) {
         // Offline with a reason reports that reason; the next case leaves it empty and must read
         // "not yet online" instead.
         h.sensors[0].online = false;
         h.sensors[0].offlineReason = "Connection closed by the sensor";
       },
       {"sensor a: offline: Connection closed by the sensor"}},
      {"before the first attempt ended", [](GatewayHealth& h) { h.sensors[0].online = false; },
       {"sensor a: not yet online"}},
      {"worker stuck", [](GatewayHealth& h) { h.sensors[1].workerAlive = false; },
       {"sensor b: worker stuck"}},
      {"broker stalled: as good as away", [](GatewayHealth& h) { h.sensors[1].delivery.stalled = true; },
       {"sensor b: the broker acknowledges nothing (stalled)"}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one fault does not carry over into the next.
    GatewayHealth h;
    h.statusConnected = true;
    h.sensors = {Healthy("a"), Healthy("b")};
    c.change(h);
    // Compares the whole list, so an extra or repeated problem fails as well as a missing one.
    EXPECT_EQ(HealthProblems(h), c.problems) << c.what;
    const HealthAnswer answer = HealthVerdict(h);
    EXPECT_EQ(answer.httpStatus, c.problems.empty() ? 200 : 503) << c.what;
    const QJsonObject body = QJsonDocument::fromJson(answer.json).object();
    EXPECT_EQ(body["status"], c.problems.empty() ? "ok" : "unhealthy") << c.what;
    EXPECT_EQ(static_cast<size_t>(body["reasons"].toArray().size()), c.problems.size()) << c.what;
    EXPECT_EQ(body["broker_connected"].toBool(), BrokerConnected(h)) << c.what;
  }
}

TEST(HealthReportTest, MetricsTextIsReadableAndLeavesOutWhatIsNotKnownYet) {
  GatewayHealth h;
  h.nowMs = 10'000;
  h.statusConnected = true;
  SensorHealth fresh = Healthy("fresh");  // no frame yet
  SensorHealth busy = Healthy("busy");
  busy.frames = 1234;
  // 10,000 - 9,750 = 250 ms, expected below as an age of 0.25 s.
  busy.lastFrameMs = 9'750;
  busy.delivery.queuedInMemory = 3;
  busy.delivery.queuedOnDisk = 20;
  busy.delivery.inFlight = 5;
  busy.delivery.acknowledged = 99;
  busy.delivery.droppedFrames = 7;
  busy.delivery.reconnects = 2;
  SensorHealth ahead = Healthy("ahead");
  // Lies 2,000 ms after nowMs; the age must come out as 0, not as -2 s.
  ahead.lastFrameMs = 12'000;  // the clock was set back since
  h.sensors = {fresh, busy, ahead};

  const auto m = testing::ParseMetrics(MetricsText(h).toStdString());
  ASSERT_TRUE(m) << MetricsText(h).toStdString();
  // A missing sample reads as -1, which no check here expects, so an absent metric cannot pass for
  // a zero.
  auto at = [&](const std::string& key) { return m->count(key) ? m->at(key) : -1.0; };
  EXPECT_EQ(at("torix_gateway_broker_connected"), 1);
  EXPECT_EQ(at("torix_gateway_frames_total{sensor=\"busy\"}"), 1234);
  EXPECT_EQ(at("torix_gateway_queue_messages{sensor=\"busy\"}"), 23) << "memory and disk";
  EXPECT_EQ(at("torix_gateway_in_flight_messages{sensor=\"busy\"}"), 5);
  EXPECT_EQ(at("torix_gateway_messages_published_total{sensor=\"busy\"}"), 99);
  EXPECT_EQ(at("torix_gateway_dropped_frames_total{sensor=\"busy\"}"), 7);
  EXPECT_EQ(at("torix_gateway_reconnects_total{sensor=\"busy\"}"), 2);
  EXPECT_DOUBLE_EQ(at("torix_gateway_last_frame_age_seconds{sensor=\"busy\"}"), 0.25);
  EXPECT_EQ(m->count("torix_gateway_last_frame_age_seconds{sensor=\"fresh\"}"), 0u)
      << "no age before the first frame, rather than a made-up one";
  EXPECT_EQ(at("torix_gateway_last_frame_age_seconds{sensor=\"ahead\"}"), 0);
  EXPECT_EQ(at("torix_gateway_sensor_online{sensor=\"fresh\"}"), 1);

  // One sensor's lost connection is enough to turn the overall value to 0, although the gateway's
  // own is still up.
  h.sensors[1].delivery.connected = false;
  EXPECT_EQ(testing::ParseMetrics(MetricsText(h).toStdString())->at("torix_gateway_broker_connected"), 0);
}

}  // namespace
}  // namespace torix::gateway
