// torix-gateway holding its sensors to their references and watching their
// control charts: real torix-sim sensors, a real broker, and torix-cli
// changing a sensor's set behind the gateway's back.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <cstdlib>
#include <map>

#include "gateway/gateway_process_fixture.h"
#include "gateway/sensor_rig.h"

namespace torix::gateway {
namespace {

using namespace testing;

// Runs the real gateway against simulated sensors and judges it by what a broker subscriber
// receives and what the process logs. The tests bring up broker, sensors and subscriber before the
// gateway, because the configuration needs their ports and addresses and an early message would
// otherwise be missed. Changes to a sensor go through a separate command line process, so the
// gateway can learn of them only by its own comparison. The log is read after the gateway has
// ended, which makes it complete.
class GatewayFleetTest : public GatewayProcessTest {
 protected:
  fs::path WriteConfig(int brokerPort, const std::string& rest) {
    return ConfigFile(WithStateFolder(BrokerSection(brokerPort) + rest));
  }
  // Blocks until the command ends. It runs inside the test folder, so relative names such as
  // changed.ini resolve there, and stdin comes from /dev/null so that a prompt cannot hang the
  // test.
  int Cli(const SimProcess& sim, const std::string& words) {
    const std::string command = "cd '" + dir_.path.string() + "' && '" + std::getenv("TORIX_BIN_DIR") +
                                "/torix-cli' --tcp " + sim.Address() + " " + words +
                                " >cli.out 2>cli.err </dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code: on Linux an exit with 2 arrives as 512.
    // A command ended by a signal gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string End() { return StopGateway(); }
};

TEST_F(GatewayFleetTest, TheGuardSeesASensorChangedBehindItsBack) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess line1(dir_.path, "line1");
  // Another serial leaves line2 without a reference: the one file saved below is line1's, expected
  // as 1234.ini.
  SimProcess line2(dir_.path, "line2", {"--serial", "77"});
  ASSERT_TRUE(line1.Start());
  ASSERT_TRUE(line2.Start());
  const fs::path refs = dir_.path / "refs";
  // Saved before the gateway starts and before RAM is changed, so the first comparison of line1
  // has to match.
  ASSERT_EQ(Cli(line1, "reference save --references '" + refs.string() + "'"), 0)
      << ReadText(dir_.path / "cli.err");
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  StartGateway(WriteConfig(
      broker.port, "[GATEWAY]\nREFERENCES = \"" + refs.string() + "\"\nWRITE LOG = \"" +
                       (dir_.path / "writes.jsonl").string() + "\"\n[SENSOR line1]\nADDRESS = \"" +
                       line1.Address() + "\"\nGUARD INTERVAL = 1\n[SENSOR line2]\nADDRESS = \"" +
                       line2.Address() + "\"\n"));
  ASSERT_TRUE(watcher.WaitForText("torix/line1/guard", "\"status\":\"match\""))
      << gateway_.readAllStandardError().toStdString();
  ASSERT_TRUE(watcher.WaitForText("torix/line2/guard", "\"status\":\"no reference\""));

  // Someone changes line1's RAM; the gateway's next comparison sees it.
  WriteText(dir_.path / "changed.ini", "[PARA]\nAverage = 4\n");
  ASSERT_EQ(Cli(line1, "send ram changed.ini --write-log cli-writes.jsonl"), 0)
      << ReadText(dir_.path / "cli.err");
  ASSERT_TRUE(watcher.WaitForText("torix/line1/guard", "\"status\":\"differs\""));
  // The newest payload is the differing one; the earlier match is still in the list before it.
  const QJsonObject guard = Json(watcher.Payloads("torix/line1/guard").back());
  const QJsonArray fields = guard["fields"].toArray();
  ASSERT_EQ(fields.size(), 1);
  const QJsonObject field = fields[0].toObject();
  EXPECT_EQ(field["key"], "Average");
  // The command wrote to RAM alone, so 4 shows up there while the reference and the EEPROM both
  // still hold 1.
  EXPECT_EQ(field["reference"].toInt(), 1);
  EXPECT_EQ(field["ram"].toInt(), 4);
  EXPECT_EQ(field["eeprom"].toInt(), 1);
  EXPECT_TRUE(guard["time"].toString().endsWith('Z'));

  const std::string log = End();
  // Each change of status is logged once, not each comparison.
  EXPECT_NE(log.find("sensor line1: reference " + (refs / "1234.ini").string() +
                     ": matches its reference"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("sensor line1: reference " + (refs / "1234.ini").string() +
                     ": differs from its reference in Average"),
            std::string::npos)
      << log;
  size_t matches = 0;
  // Counting goes on from one character past the last hit. With repeated comparisons before the
  // change, a line per comparison would give more than 1.
  for (size_t at = log.find("matches its reference"); at != std::string::npos;
       at = log.find("matches its reference", at + 1)) {
    ++matches;
  }
  EXPECT_EQ(matches, 1u) << log;

  // The gateway has already ended, so this message can come from nowhere but the broker's store.
  Subscriber later(broker.port);  // the guard is retained
  ASSERT_TRUE(later.WaitForText("torix/line1/guard", "\"status\":\"differs\""));
}

TEST_F(GatewayFleetTest, ARuleThatFiresRaisesOneAlarmPerHold) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess moving(dir_.path, "moving");  // the part swings far past any narrow limits
  SimProcess still(dir_.path, "still", {"--object-period", "0"});
  ASSERT_TRUE(moving.Start());
  ASSERT_TRUE(still.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  // The hold of 3600 outlasts the test, so a rule that keeps firing still gets one alarm. The
  // still sensor has no fixed limits and takes them from its first 20 values.
  StartGateway(WriteConfig(
      broker.port, "[SENSOR moving]\nADDRESS = \"" + moving.Address() +
                       "\"\nSPC LIMITS = \"76.5:76.75\"\nALARM HOLD = 3600\n"
                       "[SENSOR still]\nADDRESS = \"" + still.Address() +
                       "\"\nSPC BASELINE = 20\n"));
  ASSERT_TRUE(watcher.WaitForText("torix/moving/alarm", "\"rule\":1"))
      << gateway_.readAllStandardError().toStdString();
  // 200 payloads are ten times the baseline of 20, so an empty alarm list means values were
  // judged, not that the chart was still learning.
  ASSERT_TRUE(Eventually([&] { return watcher.Payloads("torix/still/measurement").size() > 200; }));
  End();
  // Counted per rule, because several rules may fire on the same swing and each may raise its own
  // alarm.
  std::map<int, int> raised;
  for (const std::string& payload : watcher.Payloads("torix/moving/alarm")) {
    const QJsonObject alarm = Json(payload);
    ++raised[alarm["rule"].toInt()];
    EXPECT_GT(alarm["seq"].toInt(), 0);
    EXPECT_GT(alarm["value_mm"].toDouble(), 0.0);
  }
  for (const auto& [rule, count] : raised) EXPECT_EQ(count, 1) << "rule " << rule;
  // A part that stands still stays inside the limits of its own baseline.
  EXPECT_TRUE(watcher.Payloads("torix/still/alarm").empty());
}

}  // namespace
}  // namespace torix::gateway
