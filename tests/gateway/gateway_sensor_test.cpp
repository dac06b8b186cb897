// torix-gateway against real torix-sim sensors over loopback TCP (and one on
// a pseudo-terminal) and a real broker: what it publishes is what the
// sensors sent, frame for frame; a lost sensor comes back by itself without
// disturbing the others; a refused one is reported in the window's words and
// left alone; video on request and on its interval; a broker restart loses
// nothing; SIGHUP restarts only a changed sensor; a stop ends a sensor's
// wait at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <algorithm>
#include <map>

#include "gateway/gateway_process_fixture.h"
#include "gateway/sensor_rig.h"

namespace torix::gateway {
namespace {

using namespace testing;
using std::chrono::milliseconds;

// Runs a real gateway process end to end and judges it by three sources: what a subscriber
// received, what the simulated sensors logged and what the gateway printed. Each test starts the
// broker, the sensors and the subscriber before the gateway, so the watcher can see messages from
// the first one on. The helpers turn a sensor's topics into frames and status words, and the waits
// poll them until a condition holds or a limit passes. Comparisons that need a finished set of
// messages come after End(), when the gateway publishes nothing more.
class GatewaySensorTest : public GatewayProcessTest {
 protected:
  // The reload test calls this a second time and ignores the returned path, so it relies on the
  // same file being written again.
  fs::path WriteConfig(int brokerPort, const std::string& sensors) {
    return ConfigFile(StateSection() + BrokerSection(brokerPort) + sensors);
  }
  void Start(const fs::path& config) { StartGateway(config); }
  // Call it once the gateway is started. The exit code is checked with EXPECT, so a bad exit marks
  // the test failed but the caller still gets the output to examine.
  std::string End() {
    const std::string said = StopGateway();
    EXPECT_EQ(gateway_.exitCode(), 0);
    return said;
  }

  static std::vector<Taken> Measurements(Subscriber& s, const std::string& sensor) {
    return Published(s.Payloads("torix/" + sensor + "/measurement"));
  }
  // The count covers everything the subscriber has received since it connected, not just new
  // frames. To wait for fresh ones, add to an earlier count, as the lost-sensor test does with
  // before + 20.
  static bool Measured(Subscriber& s, const std::string& sensor, size_t count) {
    return Eventually([&] { return Measurements(s, sensor).size() >= count; });
  }
  // The status messages of a sensor, oldest first, as "online" or the reason.
  static std::vector<std::string> Statuses(Subscriber& s, const std::string& sensor) {
    std::vector<std::string> out;
    for (const auto& p : s.Payloads("torix/" + sensor + "/status")) {
      const QJsonObject o = Json(p);
      // A status other than "online" that carries no reason becomes an empty string here, so a
      // test can tell a missing reason from a given one.
      out.push_back(o["status"] == "online" ? "online" : o["reason"].toString().toStdString());
    }
    return out;
  }
  static bool StatusIs(Subscriber& s, const std::string& sensor, const std::string& status,
                       milliseconds limit = std::chrono::seconds(10)) {
    return Eventually(
        [&] {
          const auto all = Statuses(s, sensor);
          // Only the newest status counts. An "online" from before a loss would satisfy this at
          // once, so a test waiting for a sensor's return must first wait until the loss itself
          // was reported.
          return !all.empty() && all.back() == status;
        },
        limit);
  }
  // Every frame from 1 to the last one published, each once.
  static void ExpectNoGap(const std::vector<Taken>& taken, const std::string& sensor) {
    // Keying by sequence number lets the same frame arrive twice, or be seen by two subscribers,
    // without counting as an error.
    std::map<uint64_t, Taken> bySeq;
    for (const Taken& t : taken) bySeq[t.seq] = t;
    // Must come before the next two checks: begin() and rbegin() of an empty map must not be
    // dereferenced.
    ASSERT_FALSE(bySeq.empty()) << sensor;
    EXPECT_EQ(bySeq.begin()->first, 1u) << sensor;
    // With numbering from 1, as many distinct frames as the highest number means no hole. Frames
    // 1, 2, 2, 4 leave three keys against a last number of 4, and the check fails.
    EXPECT_EQ(bySeq.size(), bySeq.rbegin()->first) << sensor << ": a frame is missing";
  }
};

TEST_F(GatewaySensorTest, PublishesEveryFrameTheSensorSentWithItsIdentityRetained) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "sim");
  ASSERT_TRUE(sim.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  Start(WriteConfig(broker.port, Sensor("line1", sim, "STATISTICS INTERVAL = 1\n")));
  // The text after << is evaluated only when the assertion fails, so standard error is left unread
  // on success.
  ASSERT_TRUE(Measured(watcher, "line1", 300)) << gateway_.readAllStandardError().toStdString();
  ASSERT_TRUE(watcher.WaitForText("torix/line1/statistics", "\"count\":"));
  const std::string log = End();
  EXPECT_EQ(Statuses(watcher, "line1"), (std::vector<std::string>{"online", "gateway stopped"}));

  // Frame for frame what the sensor answered, in order, none left out: the
  // sensor may have answered a last request the stop cut short.
  const std::vector<Taken> published = Measurements(watcher, "line1");
  const std::vector<Taken> sent = SentBySensor(sim);
  // Also keeps the loop below within bounds, since it indexes sent by the positions of published.
  ASSERT_GE(sent.size(), published.size());
  // With 300 frames published, 300 or 301 sent are accepted; 302 would mean that a frame was
  // answered and never published.
  EXPECT_LE(sent.size(), published.size() + 1);
  for (size_t i = 0; i < published.size(); ++i) ASSERT_EQ(published[i], sent[i]) << "frame " << i;

  const QJsonObject frame = Json(watcher.Payloads("torix/line1/measurement").back());
  EXPECT_TRUE(frame["verdict"] == "in" || frame["verdict"] == "out");
  EXPECT_GT(frame["value_mm"].toDouble(), 0.0);
  EXPECT_GT(frame["scan_rate_hz"].toDouble(), 0.0);

  Subscriber later(broker.port);  // comes afterwards: gets what is retained
  ASSERT_TRUE(later.WaitForText("torix/line1/identity", "\"serial_number\":1234"));
  const QJsonObject identity = Json(later.Payloads("torix/line1/identity").back());
  // rfind with position 0 matches only at the start, so this asks for a prefix and leaves the rest
  // of the firmware text open.
  EXPECT_EQ(identity["firmware"].toString().toStdString().rfind("TORIX-CAM.V4", 0), 0u);
  EXPECT_EQ(identity["pixel_count"].toInt(), 1024);
  EXPECT_EQ(identity["type"].toInt(), 356121);
  EXPECT_EQ(identity["article_code"].toInt(), 571745);
  // The retained status has to be the last one. A leftover "online" would tell late subscribers
  // that a stopped gateway still measures.
  EXPECT_TRUE(later.WaitForText("torix/line1/status", "gateway stopped"));
  // The gateway has ended before this subscriber connects, so nothing live can reach it and each
  // message must carry the retained flag.
  for (const auto& m : later.Messages()) EXPECT_TRUE(m.retained) << m.topic;
}

TEST_F(GatewaySensorTest, ASerialSensorIsMeasuredAlike) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  const std::string tty = (dir_.path / "tty").string();
  SimProcess sim(dir_.path, "sim", {"--pty", tty});
  ASSERT_TRUE(sim.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  // The section is written out by hand because the sensor is reached by the simulator's
  // pseudo-terminal path instead of a TCP port.
  Start(WriteConfig(broker.port,
                    "[SENSOR line1]\nSERIAL = \"" + tty + "\"\nBAUD = 115200\n"));
  ASSERT_TRUE(Measured(watcher, "line1", 20)) << gateway_.readAllStandardError().toStdString();
  End();
  const std::vector<Taken> published = Measurements(watcher, "line1");
  const std::vector<Taken> sent = SentBySensor(sim);
  ASSERT_GE(sent.size(), published.size());
  for (size_t i = 0; i < published.size(); ++i) ASSERT_EQ(published[i], sent[i]) << "frame " << i;
}

TEST_F(GatewaySensorTest, ALostSensorComesBackAndAChangedOneRestartsWithoutDisturbingTheOther) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess first(dir_.path, "first");
  SimProcess second(dir_.path, "second");
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  const std::string line2 = Sensor("line2", second);
  const fs::path config = WriteConfig(broker.port, Sensor("line1", first) + line2);
  Start(config);
  ASSERT_TRUE(Measured(watcher, "line1", 20));
  ASSERT_TRUE(Measured(watcher, "line2", 20));

  // SIGKILL cannot be caught, so the simulator gets no chance to end the connection in an orderly
  // way.
  first.Stop(SIGKILL);
  ASSERT_TRUE(Eventually([&] {
    const auto all = Statuses(watcher, "line1");
    return all.size() >= 2 && all.back() != "online";
  })) << gateway_.readAllStandardError().toStdString();
  const std::string reason = Statuses(watcher, "line1").back();
  // Requires only that some reason is given; its wording is left open.
  EXPECT_FALSE(reason.empty());
  ASSERT_TRUE(first.Start());  // same port: found again on a later attempt
  ASSERT_TRUE(StatusIs(watcher, "line1", "online"));
  // The watcher still holds the frames from before the loss, so the wait below asks for 20 beyond
  // this count.
  const size_t before = Measurements(watcher, "line1").size();
  ASSERT_TRUE(Measured(watcher, "line1", before + 20));

  // Only line1's section changes: line1 restarts, line2 goes on.
  WriteConfig(broker.port, Sensor("line1", first, "RATE = 50\n") + line2);
  Signal(SIGHUP);
  ASSERT_TRUE(Eventually([&] {
    const auto all = Statuses(watcher, "line1");
    // The history already holds an online, a loss and a return, so only the last two entries are
    // compared. The size test comes first because size() - 2 would wrap around on a shorter list.
    return all.size() >= 2 && all[all.size() - 2] == "configuration reloaded" &&
           all.back() == "online";
  })) << gateway_.readAllStandardError().toStdString();
  ASSERT_TRUE(watcher.WaitForText("torix/line1/measurement", "\"count\":"))
      << "the new rate is in use";
  const std::string log = End();
  EXPECT_NE(log.find("configuration changed: restarting sensors line1\n"), std::string::npos) << log;

  // Exactly two statuses show that neither line1's loss nor the reload made line2 go offline and
  // return.
  EXPECT_EQ(Statuses(watcher, "line2"), (std::vector<std::string>{"online", "gateway stopped"}))
      << "line2 was never disturbed";
  ExpectNoGap(Measurements(watcher, "line2"), "line2");
}

TEST_F(GatewaySensorTest, ARefusedSensorIsReportedInTheWindowsWordsAndNotTriedAgain) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  struct Case {
    std::vector<std::string> options;
    const char* text;  // what the window's status line says
  };
  const Case cases[] = {
      {{"--firmware", "TORIX-RL.V3.01 17.03.2016 SIM"},
       "Please use TORIX-RL-Scope software version!"},
      {{"--fw-version", "398"}, "Please use TORIX-RL-Scope Version 3.xx !"},
      {{"--fw-version", "410"}, "Please use TORIX-LineView Version V4.1 or higher !"},
  };
  std::vector<std::unique_ptr<SimProcess>> sims;
  std::string sensors;
  for (const Case& c : cases) {
    // The name is built before the push, so the simulators are sim0, sim1 and sim2. The section
    // name below uses the size after it, which gives line1, line2 and line3, hence the i + 1 in
    // the checks.
    sims.push_back(std::make_unique<SimProcess>(dir_.path, "sim" + std::to_string(sims.size()),
                                                c.options));
    ASSERT_TRUE(sims.back()->Start());
    sensors += Sensor("line" + std::to_string(sims.size()), *sims.back());
  }
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  Start(WriteConfig(broker.port, sensors));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(StatusIs(watcher, "line" + std::to_string(i + 1), cases[i].text)) << cases[i].text;
  }
  // Longer than the first two waits of the back-off: no second attempt came.
  std::this_thread::sleep_for(milliseconds(3500));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // One echo request in the simulator's log stands for one connection attempt; a retry would
    // have added a second.
    EXPECT_EQ(sims[i]->LogLines(" echo ").size(), 1u) << cases[i].text;
    // A single status also shows that the sensor was never announced as online before the refusal.
    EXPECT_EQ(Statuses(watcher, "line" + std::to_string(i + 1)).size(), 1u) << cases[i].text;
  }
  const std::string log = End();
  EXPECT_NE(log.find("sensor line1: refused: Please use TORIX-RL-Scope software version! "),
            std::string::npos)
      << log;
}

TEST_F(GatewaySensorTest, AVideoProfileOnRequestButNotForARetainedOne) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "sim");
  ASSERT_TRUE(sim.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  // A request left retained on the broker is stale, not a request.
  ASSERT_EQ(std::system(("mosquitto_pub -p " + std::to_string(broker.port) +
                         " -t torix/line1/video/request -r -m stale")
                            .c_str()),
            0);
  Start(WriteConfig(broker.port, Sensor("line1", sim)));
  // 200 frames give the gateway time to act on the stale request, so the empty video topic below
  // means something.
  ASSERT_TRUE(Measured(watcher, "line1", 200));
  EXPECT_TRUE(watcher.Payloads("torix/line1/video").empty());

  ASSERT_EQ(std::system(("mosquitto_pub -p " + std::to_string(broker.port) +
                         " -t torix/line1/video/request -m now")
                            .c_str()),
            0);
  ASSERT_TRUE(watcher.WaitForText("torix/line1/video", "\"profile\":["));
  const QJsonObject video = Json(watcher.Payloads("torix/line1/video").front());
  EXPECT_EQ(video["profile"].toArray().size(), 256);
  EXPECT_EQ(video["threshold"].toArray().size(), 256);
  int brightest = 0;
  for (const auto& v : video["profile"].toArray()) brightest = std::max(brightest, v.toInt());
  EXPECT_GT(brightest, 0) << "a real profile, not an empty one";
  End();
  // Counted after the stop: one exchange in the sensor's log and one profile published, both owed
  // to the second request, so the stale one was not served late either.
  EXPECT_EQ(sim.LogLines(" video ").size(), 1u);
  EXPECT_EQ(watcher.Payloads("torix/line1/video").size(), 1u);
}

TEST_F(GatewaySensorTest, AVideoProfileEveryVideoInterval) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "sim");
  ASSERT_TRUE(sim.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  Start(WriteConfig(broker.port, Sensor("line1", sim, "VIDEO INTERVAL = 1\n")));
  ASSERT_TRUE(Eventually([&] { return watcher.Payloads("torix/line1/video").size() >= 2; }))
      << gateway_.readAllStandardError().toStdString();
  const std::vector<std::string> videos = watcher.Payloads("torix/line1/video");
  const int64_t apart = IsoMs(Json(videos[1])["time"].toString().toStdString().c_str()) -
                        IsoMs(Json(videos[0])["time"].toString().toStdString().c_str());
  // The times are the wall clock's, in whole milliseconds, of when each
  // profile came; the interval runs on the steady clock. A millisecond or
  // two of rounding between the two clocks is no early profile.
  EXPECT_GE(apart, 990) << "not before the interval has passed";
  EXPECT_LT(apart, 3000) << "one a second, not one per frame";
  End();
}

TEST_F(GatewaySensorTest, ABrokerRestartLosesNoFrame) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "sim");
  ASSERT_TRUE(sim.Start());
  // Held by pointer so that it can be dropped midway, once its frames have been copied.
  auto before = std::make_unique<Subscriber>(broker.port);
  ASSERT_TRUE(before->connected);
  Start(WriteConfig(broker.port, Sensor("line1", sim)));
  ASSERT_TRUE(Measured(*before, "line1", 100));

  broker.Stop();
  std::this_thread::sleep_for(milliseconds(700));  // the gateway queues meanwhile
  ASSERT_TRUE(broker.Start());
  Subscriber after(broker.port);  // before the gateway's first retry (1 s)
  ASSERT_TRUE(after.connected);
  // Copied before the subscriber goes away; these frames are the first half of the sequence
  // checked at the end.
  const std::vector<Taken> early = Measurements(*before, "line1");
  before.reset();
  ASSERT_TRUE(Eventually([&] {
    const auto late = Measurements(after, "line1");
    // Waits until the frames queued during the outage are through and live ones follow. If the
    // first subscriber ended at frame 140, this needs one beyond 640.
    return !late.empty() && late.back().seq > early.back().seq + 500;
  })) << gateway_.readAllStandardError().toStdString();
  const std::string log = End();
  std::vector<Taken> all = early;
  // The two lists may overlap where a frame was delivered again after the restart; ExpectNoGap
  // accepts repeats and fails only on holes.
  for (const Taken& t : Measurements(after, "line1")) all.push_back(t);
  ExpectNoGap(all, "line1");
  EXPECT_EQ(log.find("dropped"), std::string::npos) << log;
}

TEST_F(GatewaySensorTest, AStopEndsASensorsWaitAtOnce) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  // Swallows every request: each of the gateway's exchanges waits its 2 s.
  SimProcess sim(dir_.path, "sim", {"--fault", "no-reply:1"});
  ASSERT_TRUE(sim.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  Start(WriteConfig(broker.port, Sensor("line1", sim)));
  // Once the echo is in the simulator's log, the gateway has sent its request and is waiting for a
  // reply that never comes.
  ASSERT_TRUE(Eventually([&] { return !sim.LogLines(" echo ").empty(); }));
  std::this_thread::sleep_for(milliseconds(200));  // well inside the echo's wait
  const auto stopped = std::chrono::steady_clock::now();
  End();
  // At least 200 ms of the 2 s wait are gone by now. A stop that sat out the rest would take up to
  // about 1800 ms, so a limit of 1500 ms tells the two apart.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, milliseconds(1500))
      << "the stop waited for the sensor's time-out";
  EXPECT_TRUE(StatusIs(watcher, "line1", "gateway stopped"));
}

}  // namespace
}  // namespace torix::gateway
