// One sensor's worker against the simulated sensor in this process, with a
// feed that records what reaches it on the test's thread: a congested broker
// holds the worker back without losing a frame, and after a stop the feed
// hears nothing more.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <thread>

#include "gateway/sensor_worker.h"
#include "sim/server/sim_server.h"

namespace torix::gateway {
namespace {

struct RecordingFeed : SensorFeed {
  void SensorOnline(const IdentityRecord& identity) override {
    statuses.push_back("online " + identity.firmware);
  }
  void SensorOffline(const std::string& reason) override { statuses.push_back(reason); }
  void FrameTaken(const MeasurementRecord& frame) override { frames.push_back(frame); }
  void VideoTaken(const VideoRecord& video) override { videos.push_back(video); }
  bool Congested() const override { return congested; }

  std::vector<std::string> statuses;
  std::vector<MeasurementRecord> frames;
  std::vector<VideoRecord> videos;
  bool congested = false;
};

// Runs the test thread's events (the worker's deliveries) for a while, or
// until `done` holds.
bool Pump(std::chrono::milliseconds limit, const std::function<bool()>& done = {}) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    if (done && done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return !done || done();
}

class SensorWorkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "sensor_worker_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
  }
  void SetUp() override { StartSensor(sim::SensorConfig{}); }
  void StartSensor(const sim::SensorConfig& sensor) {
    sim::SimServerOptions options;
    options.log = [](const std::string&) {};
    sensor_ = std::make_unique<sim::SimServer>(sensor, options);
    ASSERT_TRUE(sensor_->Start()) << sensor_->Error();
    config_.name = "w";
    config_.address = "127.0.0.1:" + std::to_string(sensor_->Port());
  }

  std::unique_ptr<sim::SimServer> sensor_;
  SensorConfig config_;
  RecordingFeed feed_;
  LogSink quiet_ = [](LogLevel, const std::string&) {};
};

TEST_F(SensorWorkerTest, ACongestedBrokerHoldsTheWorkerBackWithoutLosingAFrame) {
  SensorWorker worker(feed_, config_, quiet_);
  ASSERT_TRUE(Pump(std::chrono::seconds(5), [&] { return feed_.frames.size() >= 20; }));
  EXPECT_EQ(feed_.statuses.front().rfind("online TORIX-CAM", 0), 0u);

  feed_.congested = true;
  Pump(std::chrono::milliseconds(100));  // what was already handed over
  const size_t held = feed_.frames.size();
  Pump(std::chrono::milliseconds(300));  // about 120 frames at the sensor's pace
  EXPECT_EQ(feed_.frames.size(), held) << "nothing is delivered into a congested broker";

  feed_.congested = false;
  ASSERT_TRUE(Pump(std::chrono::seconds(5), [&] { return feed_.frames.size() >= held + 50; }));
  for (size_t i = 0; i < feed_.frames.size(); ++i) {
    ASSERT_EQ(feed_.frames[i].seq, i + 1) << "a frame was lost or repeated";
  }
}

TEST_F(SensorWorkerTest, AfterAStopTheFeedHearsNothingMore) {
  auto worker = std::make_unique<SensorWorker>(feed_, config_, quiet_);
  ASSERT_TRUE(Pump(std::chrono::seconds(5), [&] { return feed_.frames.size() >= 5; }));
  worker->RequestStop();
  const size_t frames = feed_.frames.size();
  const size_t statuses = feed_.statuses.size();
  Pump(std::chrono::milliseconds(100));
  worker.reset();  // joins the thread
  Pump(std::chrono::milliseconds(50));
  EXPECT_EQ(feed_.frames.size(), frames);
  EXPECT_EQ(feed_.statuses.size(), statuses);
}

// The sensor may hold values out of range; what is published is evaluated
// with the set as the program repairs it, and the video's threshold is the
// one the repaired set's mode chooses: the fixed line at the set's level or
// the curve the sensor stores.
TEST_F(SensorWorkerTest, PublishesWhatTheRepairedSetSays) {
  struct Case {
    const char* name;
    uint16_t upper, lower, toleranceMode;
    uint16_t thdMode, thdFix;
    int publishedUp, publishedLo;  // the tolerances the limits are made of
    int fixedLevel;  // the flat threshold; 0: the sensor's stored curve
  };
  const Case cases[] = {
      {"in range", 30, 40, 0, 0, 50, 30, 40, 512},
      {"zero tolerances become 1, low fixed level 10 %", 0, 0, 0, 0, 5, 1, 1, 102},
      {"unknown tolerance mode becomes the set's own", 20, 25, 99, 0, 40, 20, 25, 409},
      {"unknown threshold mode becomes fixed", 20, 25, 0, 7, 40, 20, 25, 409},
      {"AUTO threshold: the stored curve", 20, 25, 0, 1, 40, 20, 25, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SensorConfig sensor;
    sensor.ram.upperTolerance = c.upper;
    sensor.ram.lowerTolerance = c.lower;
    sensor.ram.toleranceMode = c.toleranceMode;
    sensor.ram.videoThdMode = c.thdMode;
    sensor.ram.videoThdFix = c.thdFix;
    StartSensor(sensor);
    RecordingFeed feed;
    SensorWorker worker(feed, config_, quiet_);
    worker.RequestVideo();
    ASSERT_TRUE(Pump(std::chrono::seconds(5), [&] {
      return feed.frames.size() >= 3 && !feed.videos.empty();
    }));
    worker.RequestStop();
    for (const MeasurementRecord& frame : feed.frames) {
      EXPECT_EQ(frame.upperLimitPx, std::min(frame.setpoint + c.publishedUp, 1023));
      EXPECT_EQ(frame.lowerLimitPx, std::max(frame.setpoint - c.publishedLo, 1));
    }
    const std::vector<int>& threshold = feed.videos.front().threshold;
    ASSERT_FALSE(threshold.empty());
    const auto [low, high] = std::minmax_element(threshold.begin(), threshold.end());
    if (c.fixedLevel != 0) {
      EXPECT_EQ(*low, c.fixedLevel);
      EXPECT_EQ(*high, c.fixedLevel);
    } else {
      EXPECT_LT(*low, *high) << "the stored curve follows the profile";
    }
  }
}

}  // namespace
}  // namespace torix::gateway
