// torix-gateway delivering under broker and gateway faults, against a real
// broker and real torix-sim sensors: a broker killed and restarted under
// load never makes a sensor's messages arrive out of order; a frozen broker
// counts as away and what was measured meanwhile arrives afterwards, marked
// late; seq goes on across a reload and a restart while run tells the
// restart; a gateway killed while the broker is away delivers its disk
// backlog at the next start, in order, before new frames.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <map>
#include <set>

#include "gateway/gateway_process_fixture.h"
#include "gateway/sensor_rig.h"

namespace torix::gateway {
namespace {

using namespace testing;
using std::chrono::milliseconds;

// One measurement message as a consumer reads it.
struct Seen {
  uint64_t seq = 0;
  std::string run;
  bool late = false;
  int64_t timeMs = 0;
};

class GatewayDeliveryTest : public GatewayProcessTest {
 protected:
  fs::path WriteConfig(int brokerPort, const std::string& brokerMore, const std::string& sensors) {
    return ConfigFile(StateSection() + BrokerSection(brokerPort) + brokerMore + sensors);
  }
  std::string End() {
    const std::string said = StopGateway();
    EXPECT_EQ(gateway_.exitCode(), 0);
    return log_ += said;
  }
  // kill -9: nothing flushed, nothing said.
  void KillGateway() {
    gateway_.kill();
    gateway_.waitForFinished();
    log_ += gateway_.readAllStandardError().toStdString();
  }

  static std::vector<Seen> Measurements(Subscriber& s, const std::string& sensor) {
    std::vector<Seen> out;
    for (const std::string& p : s.Payloads("torix/" + sensor + "/measurement")) {
      const QJsonObject o = Json(p);
      out.push_back({static_cast<uint64_t>(o["seq"].toInteger()), o["run"].toString().toStdString(),
                     o["late"].toBool(), IsoMs(o["time"].toString().toStdString().c_str())});
    }
    return out;
  }
  static std::vector<Seen> All(const std::vector<std::unique_ptr<Subscriber>>& subscribers,
                               const std::string& sensor) {
    std::vector<Seen> out;
    for (const auto& s : subscribers) {
      for (const Seen& m : Measurements(*s, sensor)) out.push_back(m);
    }
    return out;
  }
  // What a consumer must never meet: a frame it has not seen, older than
  // one it has. New messages and the late ones of the backlog are two
  // streams, each in seq order; a repeat of a frame already seen is QoS 1's
  // at-least-once and allowed.
  static void ExpectInOrder(const std::vector<Seen>& messages, const std::string& sensor) {
    for (const bool late : {false, true}) {
      std::set<std::pair<std::string, uint64_t>> seen;
      uint64_t newest = 0;
      std::string run;
      for (size_t i = 0; i < messages.size(); ++i) {
        const Seen& m = messages[i];
        if (m.late != late) continue;
        if (m.run != run) newest = 0;  // another run counts on from its own start
        run = m.run;
        if (!seen.insert({m.run, m.seq}).second) continue;
        EXPECT_GT(m.seq, newest) << sensor << (late ? " late" : "") << ": seq " << m.seq
                                 << " after " << newest << " (message " << i << ")";
        newest = std::max(newest, m.seq);
      }
    }
  }
  // Every frame of `run` from 1 to the highest seen, at least once.
  static void ExpectNoGap(const std::vector<Seen>& messages, const std::string& run,
                          const std::string& sensor) {
    std::set<uint64_t> seqs;
    for (const Seen& m : messages) {
      if (m.run == run) seqs.insert(m.seq);
    }
    ASSERT_FALSE(seqs.empty()) << sensor;
    EXPECT_EQ(*seqs.begin(), 1u) << sensor;
    EXPECT_EQ(seqs.size(), *seqs.rbegin()) << sensor << ": a frame is missing";
  }
  static bool MoreThan(Subscriber& s, const std::string& sensor, size_t count,
                       milliseconds limit = std::chrono::seconds(10)) {
    return Eventually([&] { return Measurements(s, sensor).size() > count; }, limit);
  }

  std::string log_;
};

TEST_F(GatewayDeliveryTest, ABrokerKilledUnderLoadFiveTimesNeverReordersASensorsMessages) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim1(dir_.path, "sim1");
  SimProcess sim2(dir_.path, "sim2");
  ASSERT_TRUE(sim1.Start() && sim2.Start());
  std::vector<std::unique_ptr<Subscriber>> subscribers;
  subscribers.push_back(std::make_unique<Subscriber>(broker.port));
  ASSERT_TRUE(subscribers.back()->connected);
  StartGateway(WriteConfig(broker.port, "", Sensor("line1", sim1) + Sensor("line2", sim2)));
  for (int restart = 0; restart < 5; ++restart) {
    for (const char* sensor : {"line1", "line2"}) {
      ASSERT_TRUE(MoreThan(*subscribers.back(), sensor, 100)) << "restart " << restart;
    }
    broker.Kill();
    std::this_thread::sleep_for(milliseconds(300));  // measured meanwhile: to the disk queue
    ASSERT_TRUE(broker.Start());
    subscribers.push_back(std::make_unique<Subscriber>(broker.port));  // before the 1 s retry
    ASSERT_TRUE(subscribers.back()->connected);
  }
  for (const char* sensor : {"line1", "line2"}) {
    ASSERT_TRUE(MoreThan(*subscribers.back(), sensor, 300)) << log_;
  }
  End();
  for (const char* sensor : {"line1", "line2"}) {
    const std::vector<Seen> all = All(subscribers, sensor);
    ExpectInOrder(all, sensor);
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Seen& m) { return m.late; }))
        << sensor << ": what was measured while the broker was away comes marked late";
  }
}

TEST_F(GatewayDeliveryTest, AFrozenBrokerIsABrokerAwayAndWhatWasMeasuredMeanwhileArrivesAfter) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "sim");
  ASSERT_TRUE(sim.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  StartGateway(WriteConfig(broker.port, "STALL TIMEOUT = 1\n", Sensor("line1", sim)));
  ASSERT_TRUE(MoreThan(watcher, "line1", 100));

  broker.Signal(SIGSTOP);
  const auto frozen = std::chrono::system_clock::now();
  std::this_thread::sleep_for(milliseconds(4000));
  broker.Signal(SIGCONT);
  const int64_t thawedMs = std::chrono::duration_cast<milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const int64_t frozenMs =
      std::chrono::duration_cast<milliseconds>(frozen.time_since_epoch()).count();
  ASSERT_TRUE(Eventually([&] {
    const auto all = Measurements(watcher, "line1");
    return !all.empty() && !all.back().late && all.back().timeMs > thawedMs + 500;
  })) << gateway_.readAllStandardError().toStdString();
  const std::string log = End();
  EXPECT_NE(log.find("has acknowledged nothing for 1 s: counted as away"), std::string::npos)
      << log;
  EXPECT_NE(log.find("acknowledges again after"), std::string::npos) << log;

  const std::vector<Seen> all = Measurements(watcher, "line1");
  ExpectInOrder(all, "line1");
  ExpectNoGap(all, all.front().run, "line1");
  // Measurement went on while the broker was frozen: after the stall time
  // the frames were taken as usual, and arrived late.
  size_t lateInTheFreeze = 0;
  std::map<uint64_t, int64_t> timeBySeq;
  for (const Seen& m : all) {
    timeBySeq[m.seq] = m.timeMs;
    lateInTheFreeze += m.late && m.timeMs > frozenMs + 2000 && m.timeMs < thawedMs ? 1 : 0;
  }
  EXPECT_GT(lateInTheFreeze, 100u);
  int64_t longestHole = 0;
  for (auto it = std::next(timeBySeq.begin()); it != timeBySeq.end(); ++it) {
    longestHole = std::max(longestHole, it->second - std::prev(it)->second);
  }
  EXPECT_LT(longestHole, 3000) << "the workers paused for the whole freeze";
}

TEST_F(GatewayDeliveryTest, SeqGoesOnAcrossAReloadAndARestartAndRunTellsTheRestart) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "sim");
  ASSERT_TRUE(sim.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  const fs::path config = WriteConfig(broker.port, "", Sensor("line1", sim));
  StartGateway(config);
  ASSERT_TRUE(MoreThan(watcher, "line1", 50));
  // A changed section restarts that sensor's publisher and worker.
  WriteConfig(broker.port, "", Sensor("line1", sim, "STATISTICS INTERVAL = 30\n"));
  const size_t beforeReload = Measurements(watcher, "line1").size();
  Signal(SIGHUP);
  ASSERT_TRUE(watcher.WaitForText("torix/line1/status", "configuration reloaded"));
  ASSERT_TRUE(MoreThan(watcher, "line1", beforeReload + 50));
  End();
  const size_t firstRunEnd = Measurements(watcher, "line1").size();
  StartGateway(config);  // after a clean end
  ASSERT_TRUE(MoreThan(watcher, "line1", firstRunEnd + 50));
  KillGateway();
  const size_t secondRunEnd = Measurements(watcher, "line1").size();
  StartGateway(config);  // after a crash
  ASSERT_TRUE(MoreThan(watcher, "line1", secondRunEnd + 50));
  End();

  const std::vector<Seen> all = Measurements(watcher, "line1");
  std::vector<std::string> runs;
  std::map<std::string, std::pair<uint64_t, uint64_t>> range;  // first and last seq per run
  for (const Seen& m : all) {
    ASSERT_FALSE(m.run.empty());
    if (runs.empty() || runs.back() != m.run) runs.push_back(m.run);
    auto [it, added] = range.try_emplace(m.run, m.seq, m.seq);
    it->second.first = std::min(it->second.first, m.seq);
    it->second.second = std::max(it->second.second, m.seq);
  }
  ASSERT_EQ(runs.size(), 3u) << "one run per process start, the reload within the first";
  ExpectInOrder(all, "line1");
  ExpectNoGap(all, runs[0], "line1");  // across the reload: no restart at 1, no gap
  EXPECT_EQ(range[runs[1]].first, range[runs[0]].second + 1) << "a clean end keeps the exact count";
  EXPECT_GT(range[runs[2]].first, range[runs[1]].second) << "never a number twice after a crash";
}

TEST_F(GatewayDeliveryTest, AGatewayKilledWhileTheBrokerIsAwayDeliversItsDiskBacklogFirst) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "sim");
  ASSERT_TRUE(sim.Start());
  auto before = std::make_unique<Subscriber>(broker.port);
  ASSERT_TRUE(before->connected);
  const fs::path config = WriteConfig(broker.port, "", Sensor("line1", sim));
  StartGateway(config);
  ASSERT_TRUE(MoreThan(*before, "line1", 50));
  broker.Stop();
  std::this_thread::sleep_for(milliseconds(1500));  // frames go to the disk queue meanwhile
  KillGateway();
  EXPECT_TRUE(fs::exists(dir_.path / "state" / "sensor-line1" / "queue"));

  ASSERT_TRUE(broker.Start());
  Subscriber after(broker.port);
  ASSERT_TRUE(after.connected);
  StartGateway(config);
  const std::string oldRun = Measurements(*before, "line1").front().run;
  ASSERT_TRUE(Eventually([&] {
    const auto now = Measurements(after, "line1");
    const size_t fresh = std::count_if(now.begin(), now.end(), [&](const Seen& m) {
      return m.run != oldRun;
    });
    return fresh > 200;
  })) << log_ << gateway_.readAllStandardError().toStdString();
  End();
  EXPECT_NE(log_.find("messages of an earlier run wait in"), std::string::npos) << log_;

  const std::vector<Seen> late = Measurements(after, "line1");
  ASSERT_FALSE(late.empty());
  EXPECT_TRUE(late.front().late && late.front().run == oldRun)
      << "the backlog starts before the new frames";
  size_t backlog = 0;
  for (const Seen& m : late) {
    EXPECT_EQ(m.late, m.run == oldRun) << "seq " << m.seq << ": late exactly when from the backlog";
    backlog += m.late ? 1 : 0;
  }
  EXPECT_GT(backlog, 200u) << "about 1.5 s of frames waited on disk";
  std::vector<Seen> all = Measurements(*before, "line1");
  all.insert(all.end(), late.begin(), late.end());
  ExpectInOrder(all, "line1");
  ExpectNoGap(all, oldRun, "line1");  // what was taken before the kill, all of it
}

TEST_F(GatewayDeliveryTest, AReloadWhileTheBrokerIsAwayHandsTheDiskQueueToTheRestartedSensor) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "sim");
  ASSERT_TRUE(sim.Start());
  auto before = std::make_unique<Subscriber>(broker.port);
  ASSERT_TRUE(before->connected);
  StartGateway(WriteConfig(broker.port, "", Sensor("line1", sim)));
  ASSERT_TRUE(MoreThan(*before, "line1", 50));
  broker.Stop();
  std::this_thread::sleep_for(milliseconds(500));
  // The ending publisher waits for the broker (5 s at most), then leaves
  // what it holds on disk for the one that follows it.
  WriteConfig(broker.port, "", Sensor("line1", sim, "STATISTICS INTERVAL = 30\n"));
  Signal(SIGHUP);
  std::this_thread::sleep_for(milliseconds(6000));
  ASSERT_TRUE(broker.Start());
  Subscriber after(broker.port);
  ASSERT_TRUE(after.connected);
  const std::string run = Measurements(*before, "line1").front().run;
  ASSERT_TRUE(Eventually([&] {
    const auto now = Measurements(after, "line1");
    return std::count_if(now.begin(), now.end(), [](const Seen& m) { return !m.late; }) > 100;
  })) << log_ << gateway_.readAllStandardError().toStdString();
  End();
  std::vector<Seen> all = Measurements(*before, "line1");
  for (const Seen& m : Measurements(after, "line1")) all.push_back(m);
  ExpectInOrder(all, "line1");
  ExpectNoGap(all, run, "line1");  // one run: the reload kept the count and the queue
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Seen& m) { return m.late; }));
}

}  // namespace
}  // namespace torix::gateway
