// torix-gateway's logging categories against a real broker and a real
// torix-sim sensor: switched on, the identification, the broker connection
// and the queue say what they do, one line per event and the sensor named;
// off, stderr holds the gateway's own lines only.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gateway/gateway_process_fixture.h"
#include "gateway/sensor_rig.h"

namespace torix::gateway {
namespace {

using namespace testing;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class GatewayLoggingTest : public GatewayProcessTest {
 protected:
  void Start(int brokerPort, const SimProcess& sim, const char* rules) {
    const fs::path config = dir_.path / "gateway.ini";
    WriteText(config, StateSection() + "[BROKER]\nHOST = \"127.0.0.1\"\nPORT = " +
                          std::to_string(brokerPort) + "\n[SENSOR line1]\nADDRESS = \"" +
                          sim.Address() + "\"\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_LOGGING_RULES");
    if (*rules) env.insert("QT_LOGGING_RULES", rules);
    gateway_.setProcessEnvironment(env);
    StartGateway(config);
  }
  // stderr's lines after a clean end, split into the gateway's own ("<6>...")
  // and the categories' ("torix.gateway.queue: ...").
  void End(std::vector<std::string>* own, std::vector<std::string>* categories) {
    Signal(SIGTERM);
    EXPECT_TRUE(gateway_.waitForFinished(10000));
    EXPECT_EQ(gateway_.exitCode(), 0);
    for (const std::string& line : Lines(gateway_.readAllStandardError().toStdString())) {
      (line.starts_with("<") ? own : categories)->push_back(line);
    }
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
  }
};

TEST_F(GatewayLoggingTest, SwitchedOnTheAreasFollowIdentificationBrokerAndQueueOffTheyAreSilent) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "sim");
  ASSERT_TRUE(sim.Start());
  std::vector<std::string> own;
  std::vector<std::string> categories;

  {
    Subscriber watcher(broker.port);
    ASSERT_TRUE(watcher.connected);
    Start(broker.port, sim, "");
    ASSERT_TRUE(watcher.WaitForText("torix/line1/status", "\"status\":\"online\""));
    End(&own, &categories);
    EXPECT_TRUE(categories.empty()) << categories.front();
    EXPECT_FALSE(own.empty());
  }

  own.clear();
  const auto started = std::chrono::steady_clock::now();
  Start(broker.port, sim, "torix.identify.debug=true;torix.loop.debug=true;torix.gateway.*.debug=true");
  {
    Subscriber watcher(broker.port);
    ASSERT_TRUE(watcher.connected);
    ASSERT_TRUE(watcher.WaitForText("torix/line1/measurement", "\"seq\""));
  }
  // The broker goes away under load and comes back: the queue takes the
  // frames meanwhile and delivers them after.
  broker.Kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(broker.Start());
  {
    Subscriber watcher(broker.port);
    ASSERT_TRUE(watcher.connected);
    ASSERT_TRUE(watcher.WaitForText("torix/line1/measurement", "\"seq\""));
  }
  End(&own, &categories);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::string all;
  for (const std::string& line : categories) all += line + "\n";

  EXPECT_TRUE(Has(categories, "torix.identify: sensor line1: identified: TORIX-CAM.V4")) << all;
  EXPECT_TRUE(Has(categories, "torix.loop: sensor line1: measuring from seq ")) << all;
  EXPECT_TRUE(Has(categories, "torix.loop: sensor line1: measuring ended at seq ")) << all;
  EXPECT_TRUE(Has(categories, "torix.gateway.mqtt: sensor line1: connecting to 127.0.0.1:" +
                                  std::to_string(broker.port)))
      << all;
  EXPECT_TRUE(Has(categories, "torix.gateway.queue: disk queue ")) << all;
  EXPECT_TRUE(Has(categories, "torix.gateway.queue: sensor line1: to the backlog, connection lost:")) << all;
  EXPECT_TRUE(Has(categories, "torix.gateway.queue: sensor line1: connected: queue")) << all;
  EXPECT_TRUE(Has(categories, "torix.gateway.queue: sensor line1: delivering the backlog:")) << all;
  // Acknowledgements come by the hundred a second; their line once a second.
  const auto acks = std::count_if(categories.begin(), categories.end(), [](const std::string& l) {
    return l.starts_with("torix.gateway.mqtt: sensor line1: acknowledged");
  });
  EXPECT_GE(acks, 1);
  EXPECT_LE(acks, static_cast<long>(seconds) + 2) << all;
  EXPECT_FALSE(own.empty());
}

}  // namespace
}  // namespace torix::gateway
