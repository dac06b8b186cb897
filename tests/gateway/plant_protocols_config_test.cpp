// The plant protocols' keys: the Modbus server's section, the registers each
// sensor takes, the payloads and Sparkplug names, and the state folder; a
// table of bad values, each refused with its line.
#include <gtest/gtest.h>

#include "gateway/gateway_config.h"

namespace torix::gateway {
namespace {

constexpr const char* kBroker = "[BROKER]\nHOST = \"broker.plant\"\n";

std::string Sensors(int count, const std::string& more = "") {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    out += "[SENSOR line" + std::to_string(i) + "]\nADDRESS = \"10.0.0.7:500" +
           std::to_string(i) + "\"\n" + (i == 2 ? more : "");
  }
  return out;
}

TEST(PlantProtocolsConfigTest, ReadsTheSectionsAndPlacesEachSensorsRegisters) {
  GatewayConfig config;
  ASSERT_EQ(ParseGatewayConfig(std::string(kBroker) +
                                   "PAYLOAD = \"json, sparkplug\"\nGROUP ID = \"hall3\"\n"
                                   "[GATEWAY]\nSTATE DIR = \"/srv/gw\"\n"
                                   "[MODBUS]\nLISTEN = \"0.0.0.0:502\"\nUNIT ID = 7\n"
                                   "WORD ORDER = \"low first\"\n" +
                                   Sensors(3, "MODBUS BASE = 1000\nMODBUS WRITE = true\n"
                                              "EDGE NODE ID = \"gauge-2\"\n"),
                               "gw.ini", &config),
            std::nullopt);
  // The list may have a space after its comma.
  EXPECT_TRUE(config.broker.json);
  EXPECT_TRUE(config.broker.sparkplug);
  EXPECT_EQ(config.broker.groupId, "hall3");
  EXPECT_EQ(config.gateway.stateDir, "/srv/gw");
  EXPECT_TRUE(config.modbus.enabled);
  EXPECT_EQ(config.modbus.host, "0.0.0.0");
  EXPECT_EQ(config.modbus.port, 502);
  EXPECT_EQ(config.modbus.unitId, 7);
  EXPECT_TRUE(config.modbus.lowWordFirst);
  ASSERT_EQ(config.sensors.size(), 3u);
  // Unless given, 100 x the place in the file: the first sensor at 0.
  EXPECT_EQ(config.sensors[0].modbusBase, 0);
  EXPECT_EQ(config.sensors[1].modbusBase, 1000);
  // The default counts places in the file, not from the block before: the third sensor stays at 2
  // x 100 although the second was moved to 1000.
  EXPECT_EQ(config.sensors[2].modbusBase, 200);
  EXPECT_FALSE(config.sensors[0].modbusWrite);
  EXPECT_TRUE(config.sensors[1].modbusWrite);
  // Without a key of its own, the edge node takes the sensor's section name.
  EXPECT_EQ(config.sensors[0].edgeNodeId, "line1");
  EXPECT_EQ(config.sensors[1].edgeNodeId, "gauge-2");

  // The least that is accepted is a broker and one sensor; with no [MODBUS] section the server
  // stays off.
  GatewayConfig least;
  ASSERT_EQ(ParseGatewayConfig(std::string(kBroker) + Sensors(1), "gw.ini", &least),
            std::nullopt);
  EXPECT_TRUE(least.broker.json);
  EXPECT_FALSE(least.broker.sparkplug);
  EXPECT_FALSE(least.modbus.enabled);
  EXPECT_EQ(least.gateway.stateDir, "/var/lib/torix-gateway");

  // Naming only sparkplug turns the JSON payload off, although JSON is the default. The empty
  // [MODBUS] section shows the server's defaults: loopback, port 1502 and the high word first.
  GatewayConfig sparkplugOnly;
  ASSERT_EQ(ParseGatewayConfig(std::string(kBroker) + "PAYLOAD = \"sparkplug\"\n[MODBUS]\n" +
                                   Sensors(1),
                               "gw.ini", &sparkplugOnly),
            std::nullopt);
  EXPECT_FALSE(sparkplugOnly.broker.json);
  EXPECT_EQ(sparkplugOnly.modbus.host, "127.0.0.1");
  EXPECT_EQ(sparkplugOnly.modbus.port, 1502);
  EXPECT_FALSE(sparkplugOnly.modbus.lowWordFirst);
}

TEST(PlantProtocolsConfigTest, RefusesBadValuesNamingTheLine) {
  // A std::string, since two plain literals cannot be joined with +.
  const std::string b = kBroker;
  // Each message is compared whole, with file, line, key and the value as read. The two about
  // register blocks name the sections instead of a line, as they judge where a block lies and not
  // how its value is written. Base 10 falls inside registers 0 to 16 of line1, and 65530 + 16 is
  // 65546, past the last address.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {b + "PAYLOAD = \"xml\"\n" + Sensors(1),
       "gw.ini:3: PAYLOAD = xml: \"json\", \"sparkplug\" or \"json,sparkplug\""},
      {b + "PAYLOAD = \"json,json\"\n" + Sensors(1),
       "gw.ini:3: PAYLOAD = json,json: \"json\", \"sparkplug\" or \"json,sparkplug\""},
      {b + "PAYLOAD = \"\"\n" + Sensors(1),
       "gw.ini:3: PAYLOAD = : \"json\", \"sparkplug\" or \"json,sparkplug\""},
      {b + "GROUP ID = \"a/b\"\n" + Sensors(1),
       "gw.ini:3: GROUP ID = a/b: letters, digits, '-', '_' and '.'"},
      {b + "[MODBUS]\nLISTEN = \"1502\"\n" + Sensors(1),
       "gw.ini:4: LISTEN = 1502: address:port with a port from 0 to 65535"},
      {b + "[MODBUS]\nUNIT ID = 256\n" + Sensors(1),
       "gw.ini:4: UNIT ID = 256: not a whole number from 0 to 255"},
      {b + "[MODBUS]\nWORD ORDER = \"little\"\n" + Sensors(1),
       "gw.ini:4: WORD ORDER = little: \"high first\" or \"low first\""},
      {b + Sensors(2, "MODBUS WRITE = \"yes\"\n"),
       "gw.ini:7: MODBUS WRITE = yes: true or false"},
      {b + Sensors(2, "EDGE NODE ID = \"a+\"\n"),
       "gw.ini:7: EDGE NODE ID = a+: letters, digits, '-', '_' and '.'"},
      // Each block is 17 input registers long.
      {b + Sensors(2, "MODBUS BASE = 10\n"),
       "gw.ini: [SENSOR line2] MODBUS BASE = 10 shares registers with [SENSOR line1] at 0"},
      {b + Sensors(2, "MODBUS BASE = 65530\n"),
       "gw.ini: [SENSOR line2] MODBUS BASE = 65530: its 17 registers end past 65535"},
  };
  for (const auto& c : cases) {
    // A new config for each case, so nothing read from one text carries over to the next.
    GatewayConfig config;
    // An accepted text gives no error, so value_or puts a readable word in its place, which
    // matches none of the messages.
    EXPECT_EQ(ParseGatewayConfig(c.text, "gw.ini", &config).value_or("(accepted)"), c.message)
        << c.text;
  }
  // The first block ends at register 16, so 17 is the lowest base that is free after it.
  GatewayConfig adjacent;
  EXPECT_EQ(ParseGatewayConfig(b + Sensors(2, "MODBUS BASE = 17\n"), "gw.ini", &adjacent),
            std::nullopt)
      << "a block right after another shares nothing";
}

}  // namespace
}  // namespace torix::gateway
