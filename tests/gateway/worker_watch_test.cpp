// The gateway's watch over its sensors' workers, in this process against a
// real broker, with the service manager's notification socket the test
// binds: a worker whose step overruns is logged and replaced, and the
// watchdog goes quiet until the hung one has ended. The worker here is one
// the test can freeze, as no sensor can make the real one hang.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "gateway/gateway.h"
#include "gateway/health_rig.h"
#include "gateway/sensor_rig.h"
#include "gateway/service_notifier.h"

namespace torix::gateway {
namespace {

using namespace testing;

// Promises each step within 200 ms; frozen, it stays inside one and does
// not even hear a stop until thawed.
class FreezableSide : public SensorSide {
 public:
  explicit FreezableSide(SensorFeed& feed) {
    feed.SensorOnline(IdentityRecord{});
    thread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      while (!stop_ || frozen_) {
        heartbeat_.Expect(std::chrono::milliseconds(200), "measuring");
        changed_.wait_for(lock, std::chrono::milliseconds(10));
        while (frozen_) changed_.wait(lock);
      }
      ended_ = true;
    });
  }
  ~FreezableSide() override {
    RequestStop();
    thread_.join();
  }
  void RequestVideo() override {}
  void RequestStop() override {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  const WorkerHeartbeat* Heartbeat() const override { return &heartbeat_; }
  bool Ended() const override {
    std::lock_guard lock(mutex_);
    return ended_;
  }
  void Freeze(bool frozen) {
    {
      std::lock_guard lock(mutex_);
      frozen_ = frozen;
    }
    changed_.notify_all();
  }

 private:
  WorkerHeartbeat heartbeat_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  bool frozen_ = false;
  bool ended_ = false;
  std::thread thread_;
};

class WorkerWatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "worker_watch_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
  }
  void SetUp() override {
    if (!HaveBroker()) GTEST_SKIP() << kBrokerProgram << " is not installed";
  }
  void TearDown() override {
    for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC"}) unsetenv(name);
  }
  // Runs the loop's events until `done` holds, at most 10 s.
  bool PumpUntil(const std::function<bool()>& done) {
    return Eventually([&] {
      QCoreApplication::processEvents();
      notify_->Read();
      return done();
    });
  }
  bool Logged(const std::string& text) const {
    for (const auto& line : log_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  TempDir dir_;
  std::unique_ptr<NotifySocket> notify_ = std::make_unique<NotifySocket>(dir_.path);
  std::vector<std::string> log_;
};

TEST_F(WorkerWatchTest, AStuckWorkerIsLoggedAndReplacedAndTheWatchdogWaitsUntilItHasEnded) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  ASSERT_TRUE(notify_->bound);
  setenv("NOTIFY_SOCKET", notify_->Path().c_str(), 1);
  setenv("WATCHDOG_USEC", "100000", 1);

  std::vector<FreezableSide*> sides;
  LogSink log = [this](LogLevel, const std::string& text) { log_.push_back(text); };
  Gateway gateway(log, nullptr, [&](SensorFeed& feed, const SensorConfig&, LogSink) {
    auto side = std::make_unique<FreezableSide>(feed);
    sides.push_back(side.get());
    return side;
  });
  ServiceNotifier notifier([&] { return gateway.WorkersAlive(); }, log);
  ASSERT_EQ(notifier.WatchdogInterval(), std::chrono::microseconds(100000));
  GatewayConfig config;
  config.broker.host = "127.0.0.1";
  config.broker.port = broker.port;
  config.gateway.stateDir = (dir_.path / "state").string();  // not the system's
  SensorConfig sensor;
  sensor.name = "w";
  sensor.address = "127.0.0.1:1";
  config.sensors.push_back(sensor);
  ASSERT_EQ(gateway.Start(config), std::nullopt);
  notifier.Ready();
  ASSERT_TRUE(PumpUntil([&] { return notify_->Count("WATCHDOG=1") >= 3; }));
  EXPECT_EQ(notify_->notes.front().text.rfind("READY=1", 0), 0u);

  sides.front()->Freeze(true);
  ASSERT_TRUE(PumpUntil([&] { return sides.size() == 2; })) << "a new worker takes over";
  EXPECT_TRUE(Logged("sensor w: worker stuck measuring (")) << log_.front();
  EXPECT_FALSE(gateway.WorkersAlive());
  EXPECT_FALSE(gateway.Health().sensors.at(0).workerAlive) << "/health says so too";
  // Quiet while the hung one has not ended: ten intervals without a ping.
  const size_t quiet = notify_->notes.size();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(notify_->Count("WATCHDOG=1", quiet), 0u);
  EXPECT_TRUE(Logged("watchdog not fed"));

  sides.front()->Freeze(false);  // it finally returns and sees its stop
  ASSERT_TRUE(PumpUntil([&] { return notify_->Count("WATCHDOG=1", quiet) > 0; }));
  EXPECT_TRUE(Logged("sensor w: the stuck worker has ended"));
  EXPECT_TRUE(gateway.Health().sensors.at(0).workerAlive);
  EXPECT_EQ(sides.size(), 2u) << "the new worker was never taken for stuck";

  bool stopped = false;
  notifier.Stopping();
  gateway.Stop("gateway stopped", [&] { stopped = true; });
  ASSERT_TRUE(PumpUntil([&] { return stopped; }));
  EXPECT_NE(notify_->notes.back().text.find("STOPPING=1"), std::string::npos);
}

}  // namespace
}  // namespace torix::gateway
