// The MQTT client against a real broker: messages published while the
// broker is away wait in the queue and arrive in order once it is back;
// past the bound the oldest go and their count is published first; what
// the library held unacknowledged when the connection died goes again
// before anything newer, kept in memory or on disk.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "gateway/broker_rig.h"
#include "gateway/mqtt_client.h"

namespace torix::gateway {
namespace {

using namespace testing;

class MqttClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "mqtt_client_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
  }
  void SetUp() override {
    if (!HaveBroker()) GTEST_SKIP() << kBrokerProgram << " is not installed";
  }

  static void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

  ClientSettings Settings(int port, size_t queueLimit) {
    ClientSettings s;
    s.broker.host = "127.0.0.1";
    s.broker.port = port;
    s.broker.queueLimit = queueLimit;
    s.clientId = "queue-test";
    s.willTopic = "torix/q/status";
    s.willPayload = "gone";
    s.retryFirst = std::chrono::milliseconds(20);  // the broker is back at once
    s.retryLongest = std::chrono::milliseconds(100);
    return s;
  }

  std::vector<std::string> log_;
  LogSink Log() {
    return [this](LogLevel, const std::string& line) { log_.push_back(line); };
  }
};

TEST_F(MqttClientTest, QueuesWhileTheBrokerIsAwayAndReportsWhatTheBoundDropped) {
  TempDir dir;
  Broker broker(dir.path);
  ASSERT_TRUE(broker.Start());
  std::string fatal;
  MqttClient client(Settings(broker.port, 5), "sensor q", Log(),
                    {[&](const std::string& text) { fatal = text; },
                     [](const DropCount& d) {
                       return OutgoingMessage{"torix/q/dropped",
                                              QByteArray::number(static_cast<qulonglong>(d.frames)), 0};
                     }});
  ASSERT_EQ(client.Start(), std::nullopt);
  {
    Subscriber before(broker.port);
    ASSERT_TRUE(before.connected);
    client.Publish({"torix/q/measurement", "0", 1});
    ASSERT_TRUE(before.WaitForText("torix/q/measurement", "0", Pump)) << "delivered at once";
  }

  broker.Stop();
  ASSERT_TRUE(Subscriber(broker.port).WaitFor([&] { return !client.Connected(); }, Pump));
  // Each message stands for two frames; the bound is 5 messages.
  for (int i = 1; i <= 8; ++i) client.Publish({"torix/q/measurement", QByteArray::number(i), 2});
  EXPECT_EQ(client.Queued(), 5u);

  ASSERT_TRUE(broker.Start());
  Subscriber after(broker.port);  // subscribed before the client's next attempt
  ASSERT_TRUE(after.connected);
  ASSERT_TRUE(after.WaitFor([&] { return client.Queued() == 0; }, Pump));
  ASSERT_TRUE(after.WaitForText("torix/q/measurement", "8", Pump));
  EXPECT_EQ(after.Payloads("torix/q/dropped"), std::vector<std::string>{"6"});
  EXPECT_EQ(after.Payloads("torix/q/measurement"),
            (std::vector<std::string>{"4", "5", "6", "7", "8"}));
  const auto messages = after.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front().topic, "torix/q/dropped") << "the loss is reported first";
  EXPECT_TRUE(fatal.empty()) << fatal;
  bool logged = false;
  for (const auto& line : log_) logged = logged || line.find("3 messages (6 frames) dropped") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(MqttClientTest, WhatWasInFlightWhenTheBrokerDiedGoesAgainBeforeAnythingNewer) {
  for (const bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "disk queue" : "memory only");
    TempDir dir;
    Broker broker(dir.path);
    ASSERT_TRUE(broker.Start());
    ClientSettings settings = Settings(broker.port, 1000);
    if (onDisk) settings.queueDir = (dir.path / "queue").string();
    MqttClient client(settings, "sensor q", Log(), {});
    ASSERT_EQ(client.Start(), std::nullopt);
    ASSERT_TRUE(Subscriber(broker.port).WaitFor([&] { return client.Connected(); }, Pump));

    // A frozen broker takes nothing: the library's window fills, the rest waits.
    broker.Signal(SIGSTOP);
    for (int i = 1; i <= 30; ++i) client.Publish({"torix/q/measurement", QByteArray::number(i), 1});
    for (int i = 0; i < 20; ++i) Pump();
    broker.Kill();
    ASSERT_TRUE(Subscriber(broker.port).WaitFor([&] { return !client.Connected(); }, Pump));
    for (int i = 31; i <= 35; ++i) client.Publish({"torix/q/measurement", QByteArray::number(i), 1});

    ASSERT_TRUE(broker.Start());
    Subscriber after(broker.port);
    ASSERT_TRUE(after.connected);
    ASSERT_TRUE(after.WaitForText("torix/q/measurement", "35", Pump));
    for (int i = 0; i < 20; ++i) Pump();
    std::vector<std::string> expected;
    for (int i = 1; i <= 35; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(after.Payloads("torix/q/measurement"), expected);
  }
}

}  // namespace
}  // namespace torix::gateway
