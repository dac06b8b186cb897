// At QoS 0 the library may write a message, and report it sent, inside the
// publish call itself: such messages must not stay counted as in flight,
// or the window fills and nothing more leaves. And a will that counts
// connections is asked for anew before each one.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "gateway/broker_rig.h"
#include "gateway/mqtt_client.h"

namespace torix::gateway {
namespace {

using namespace testing;

class MqttClientQosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "mqtt_client_qos_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
  }
  void SetUp() override {
    if (!HaveBroker()) GTEST_SKIP() << kBrokerProgram << " is not installed";
  }
  static void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }
};

TEST_F(MqttClientQosTest, ManyMoreMessagesThanTheWindowLeaveAtQosZero) {
  TempDir dir;
  Broker broker(dir.path);
  ASSERT_TRUE(broker.Start());
  ClientSettings s;
  s.broker.host = "127.0.0.1";
  s.broker.port = broker.port;
  s.broker.qos = 0;
  s.clientId = "qos0-test";
  s.willTopic = "torix/q0/status";
  int connections = 0;
  MqttClient::Events events{nullptr, nullptr};
  events.nextWill = [&connections] { return QByteArray::number(++connections); };
  events.connected = [] {};
  MqttClient client(s, "sensor q0", [](LogLevel, const std::string&) {}, events);
  ASSERT_EQ(client.Start(), std::nullopt);
  Subscriber watcher(broker.port, "torix/q0/#");
  ASSERT_TRUE(watcher.connected);
  ASSERT_TRUE(watcher.WaitFor([&] { return client.Connected(); }, Pump));
  constexpr int kCount = 200;  // ten times the window of messages in flight
  for (int i = 1; i <= kCount; ++i) {
    client.Publish({"torix/q0/measurement", QByteArray::number(i), 1});
    Pump();
  }
  ASSERT_TRUE(watcher.WaitForText("torix/q0/measurement", std::to_string(kCount), Pump))
      << client.Queued() << " still queued";
  EXPECT_EQ(client.Queued(), 0u);
  EXPECT_EQ(connections, 1);
}

}  // namespace
}  // namespace torix::gateway
