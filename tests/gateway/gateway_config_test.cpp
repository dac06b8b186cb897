// The gateway's configuration file: what a good file gives, and a table of
// bad files, each refused with the line that is wrong.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gateway/gateway_config.h"

namespace torix::gateway {
namespace {

constexpr const char* kBroker = "[BROKER]\nHOST = \"broker.plant\"\n";
constexpr const char* kSensor = "[SENSOR line1]\nADDRESS = \"10.0.0.7:5000\"\n";

// Parses two texts: a long one whose values mostly differ from the defaults, so a key that is
// ignored shows up, then the shortest one accepted, where the defaults themselves are compared.
TEST(GatewayConfigTest, ReadsEveryKeyAndFillsTheDefaults) {
  // The lines end in \r\n and the values come with and without quotes; the exact string
  // comparisons below fail if a \r or a quote stays in a value.
  const std::string text =
      "; the plant's gateway\r\n"
      "[BROKER]\r\n"
      "HOST = \"broker.plant\"\r\n"
      "PORT = 8883\r\n"
      "CLIENT ID = \"hall-3\"\r\n"
      "PREFIX = \"plant/hall3\"\r\n"
      "PROTOCOL = \"5\"\r\n"
      "TLS = 1\r\n"
      "CA FILE = \"/etc/torix/ca.pem\"\r\n"
      "CERT FILE = \"/etc/torix/gw.pem\"\r\n"
      "KEY FILE = \"/etc/torix/gw.key\"\r\n"
      "USERNAME = \"gateway\"\r\n"
      "PASSWORD FILE = \"/etc/torix/password\"\r\n"
      "QUEUE LIMIT = 500\r\n"
      "STALL TIMEOUT = 2\r\n"
      "KEEPALIVE = 10\r\n"
      "\r\n"
      "[GATEWAY]\r\n"
      "STATE DIR = \"/srv/torix\"\r\n"
      "QUEUE BYTES = 1048576\r\n"
      "REFERENCES = \"/var/lib/torix/references\"\r\n"
      "WRITE LOG = \"/var/lib/torix/writes.jsonl\"\r\n"
      "[SENSOR line1]\r\n"
      "ADDRESS = \"10.0.0.7:5000\"\r\n"
      "RATE = 2.5\r\n"
      "STATISTICS INTERVAL = 10\r\n"
      "VIDEO INTERVAL = 30\r\n"
      "GUARD INTERVAL = 300\r\n"
      "SPC BASELINE = 100\r\n"
      "ALARM HOLD = 10\r\n"
      "[SENSOR line2]\r\n"
      "SERIAL = \"/dev/ttyS1\"\r\n"
      "BAUD = 38400\r\n"
      "SPC LIMITS = \"76.5:77.25\"\r\n";
  GatewayConfig config;
  // nullopt means accepted; otherwise the optional holds the message.
  ASSERT_EQ(ParseGatewayConfig(text, "gw.ini", &config), std::nullopt);
  const BrokerConfig& b = config.broker;
  EXPECT_EQ(b.host, "broker.plant");
  EXPECT_EQ(b.port, 8883);
  EXPECT_EQ(b.clientId, "hall-3");
  EXPECT_EQ(b.prefix, "plant/hall3");
  EXPECT_EQ(b.protocol, 5);
  EXPECT_TRUE(b.tls);
  EXPECT_EQ(b.caFile, "/etc/torix/ca.pem");
  EXPECT_EQ(b.certFile, "/etc/torix/gw.pem");
  EXPECT_EQ(b.keyFile, "/etc/torix/gw.key");
  EXPECT_EQ(b.username, "gateway");
  EXPECT_EQ(b.passwordFile, "/etc/torix/password");
  // The text has no QOS line, so this is the default, checked here and not among those of the
  // second parse.
  EXPECT_EQ(b.qos, 1);
  EXPECT_EQ(b.queueLimit, 500u);
  EXPECT_EQ(b.stallTimeoutS, 2);
  EXPECT_EQ(b.keepaliveS, 10);
  EXPECT_EQ(config.gateway.stateDir, "/srv/torix");
  EXPECT_EQ(config.gateway.queueBytes, 1048576u);
  // ASSERT, because the lines below index both elements. The sensors keep the order of their
  // sections.
  ASSERT_EQ(config.sensors.size(), 2u);
  EXPECT_EQ(config.sensors[0].name, "line1");
  EXPECT_EQ(config.sensors[0].address, "10.0.0.7:5000");
  EXPECT_DOUBLE_EQ(config.sensors[0].ratePerS, 2.5);
  EXPECT_EQ(config.sensors[0].statisticsIntervalS, 10);
  EXPECT_EQ(config.sensors[0].videoIntervalS, 30);
  EXPECT_EQ(config.sensors[1].serial, "/dev/ttyS1");
  EXPECT_EQ(config.sensors[1].baud, 38400);
  EXPECT_DOUBLE_EQ(config.sensors[1].ratePerS, 0.0);  // every frame
  // REFERENCES and WRITE LOG are written under [GATEWAY] but end up in config.fleet, not in
  // config.gateway.
  EXPECT_EQ(config.fleet.referencesDir, "/var/lib/torix/references");
  EXPECT_EQ(config.fleet.writeLog, "/var/lib/torix/writes.jsonl");
  EXPECT_EQ(config.sensors[0].guardIntervalS, 300);
  EXPECT_EQ(config.sensors[0].spcBaseline, 100);
  EXPECT_EQ(config.sensors[0].alarmHoldS, 10);
  // "76.5:77.25" is split at the colon into lower and upper limit. Both numbers are exact in
  // binary, so comparing with == is sound.
  EXPECT_EQ(config.sensors[1].spcLimitsMm, std::make_pair(76.5, 77.25));
  // Only line1 sets ALARM HOLD, so line2 shows the default of 60.
  EXPECT_EQ(config.sensors[1].alarmHoldS, 60);

  // A fresh object, so that nothing left from the first parse can pass for a default.
  GatewayConfig least;
  ASSERT_EQ(ParseGatewayConfig(std::string(kBroker) + kSensor, "gw.ini", &least), std::nullopt);
  EXPECT_EQ(least.broker.port, 1883);
  EXPECT_EQ(least.broker.prefix, "torix");
  // 4 is the protocol level number of MQTT 3.1.1, the other value PROTOCOL accepts besides 5.
  EXPECT_EQ(least.broker.protocol, 4);
  EXPECT_EQ(least.broker.queueLimit, 100000u);
  EXPECT_EQ(least.broker.stallTimeoutS, 5);
  EXPECT_EQ(least.broker.keepaliveS, 30);
  EXPECT_EQ(least.gateway.stateDir, "/var/lib/torix-gateway");
  // 100 << 20 is 104857600 bytes, or 100 MiB, within the accepted range of 65536 to 2147483647.
  EXPECT_EQ(least.gateway.queueBytes, 100u << 20);
  EXPECT_FALSE(least.broker.tls);
  EXPECT_EQ(least.sensors[0].statisticsIntervalS, 60);
  EXPECT_EQ(least.sensors[0].videoIntervalS, 0);
  EXPECT_EQ(least.fleet, FleetConfig{});
  // 0 lies outside the range a file may give (2 to 1000000), so it can only mean that no baseline
  // was set.
  EXPECT_EQ(least.sensors[0].spcBaseline, 0);
  EXPECT_FALSE(least.sensors[0].spcLimitsMm.has_value());
}

// The text is a std::string because one case holds a zero byte, which would end a C string early.
struct BadCase {
  std::string text;
  const char* message;  // the whole message, file and line first
};

TEST(GatewayConfigTest, RefusesABadFileNamingTheLine) {
  const std::string b = kBroker;  // lines 1-2
  const std::string s = kSensor;  // two lines
  const BadCase cases[] = {
      {"HOST = \"x\"\n", "gw.ini:1: HOST stands before any [SECTION]"},
      {"[BROKER]\nHOST \"x\"\n", "gw.ini:2: neither [SECTION] nor KEY = value: HOST \"x\""},
      {"[BROKER]\nHOST =\n", "gw.ini:2: HOST has no value"},
      {"[BROKER]\n = 4\n", "gw.ini:2: no key before '='"},
      // Read, the first fault of a line counts: its length, then its end, then its text.
      {"[BROKER]\nHOST = " + std::string(1100, 'x') + "\n", "gw.ini:2: line longer than 1024 characters"},
      {"[BROKER]\njunk" + std::string(1, '\0') + "\n", "gw.ini:2: a zero byte: not a text file"},
      {"[BROKER]\r\n\r\n[SENSOR a]\nHOST\n", "gw.ini:4: neither [SECTION] nor KEY = value: HOST"},
      {"[BROKER]\nPORT = 1883\n", "gw.ini:1: [BROKER] has no HOST"},
      {b + "PORT = 70000\n" + s, "gw.ini:3: PORT = 70000: not a whole number from 1 to 65535"},
      {b + "PORT = 18x3\n" + s, "gw.ini:3: PORT = 18x3: not a whole number from 1 to 65535"},
      {b + "HOST = \"y\"\n" + s, "gw.ini:3: HOST given twice (first on line 2)"},
      {b + "HSOT = \"y\"\n" + s, "gw.ini:3: unknown key HSOT in [BROKER]"},
      {b + "PROTOCOL = \"3.1\"\n" + s, "gw.ini:3: PROTOCOL = 3.1: 3.1.1 or 5"},
      {b + "PREFIX = \"a/#\"\n" + s,
       "gw.ini:3: PREFIX = a/#: topic levels of letters, digits, '-', '_' and '.' joined by '/'"},
      {b + "TLS = 1\n" + s, "gw.ini:3: TLS = 1 needs a CA FILE"},
      {b + "CA FILE = \"ca.pem\"\n" + s,
       "gw.ini:3: CA FILE given but TLS is not 1: the connection would not be encrypted"},
      {b + "TLS = 1\nCA FILE = \"ca.pem\"\nCERT FILE = \"c.pem\"\n" + s,
       "gw.ini:5: CERT FILE and KEY FILE go together"},
      {b + "QOS = 3\n" + s, "gw.ini:3: QOS = 3: not a whole number from 0 to 2"},
      {b, "gw.ini: no [SENSOR name] section"},
      {s, "gw.ini: no [BROKER] section"},
      {b + "[SENSOR]\nADDRESS = \"h:1\"\n",
       "gw.ini:3: unknown section [SENSOR]: [BROKER], [GATEWAY], [MODBUS] or [SENSOR name]"},
      {b + "[SENSOR a/b]\nADDRESS = \"h:1\"\n",
       "gw.ini:3: [SENSOR a/b]: a sensor name is letters, digits, '-', '_' and '.'"},
      {b + s + "[sensor LINE1]\nADDRESS = \"h:1\"\n",
       "gw.ini:5: [sensor LINE1] given twice (first on line 3)"},
      {b + "[SENSOR a]\nRATE = 5\n", "gw.ini:3: [SENSOR a] needs either ADDRESS or SERIAL"},
      {b + "[SENSOR a]\nADDRESS = \"h:1\"\nSERIAL = \"/dev/ttyS0\"\n",
       "gw.ini:5: [SENSOR a] needs either ADDRESS or SERIAL"},
      {b + "[SENSOR a]\nADDRESS = \"10.0.0.7\"\n",
       "gw.ini:4: ADDRESS = 10.0.0.7: host:port with a port from 1 to 65535"},
      {b + "[SENSOR a]\nSERIAL = \"/dev/ttyS0\"\nBAUD = 14400\n",
       "gw.ini:5: BAUD = 14400: 9600, 19200, 38400, 57600 or 115200"},
      {b + s + "RATE = 0\n",
       "gw.ini:5: RATE = 0: every, or messages per second above 0 and at most 10000"},
      {b + s + "RATE = \"fast\"\n",
       "gw.ini:5: RATE = fast: every, or messages per second above 0 and at most 10000"},
      {b + s + "STATISTICS INTERVAL = -1\n",
       "gw.ini:5: STATISTICS INTERVAL = -1: not a whole number from 0 to 86400"},
      {b + "[PLC]\n",
       "gw.ini:3: unknown section [PLC]: [BROKER], [GATEWAY], [MODBUS] or [SENSOR name]"},
      {b + "STALL TIMEOUT = 0\n" + s, "gw.ini:3: STALL TIMEOUT = 0: not a whole number from 1 to 3600"},
      {"[GATEWAY]\nSTATE DIR = \"state\"\n" + b + s,
       "gw.ini:2: STATE DIR = state: an absolute path"},
      {"[GATEWAY]\nQUEUE BYTES = 1000\n" + b + s,
       "gw.ini:2: QUEUE BYTES = 1000: not a whole number from 65536 to 2147483647"},
      {"[GATEWAY]\nHOST = \"x\"\n" + b + s, "gw.ini:2: unknown key HOST in [GATEWAY]"},
      {b + "[GATEWAY]\nREFERENCES = \"\"\n" + s, "gw.ini:4: REFERENCES is empty"},
      {b + "[GATEWAY]\nGUARD INTERVAL = 5\n" + s, "gw.ini:4: unknown key GUARD INTERVAL in [GATEWAY]"},
      {b + s + "SPC BASELINE = 1\n",
       "gw.ini:5: SPC BASELINE = 1: not a whole number from 2 to 1000000"},
      {b + s + "SPC LIMITS = \"77:76\"\n",
       "gw.ini:5: SPC LIMITS = 77:76: \"LCL:UCL\" in millimetres, LCL below UCL"},
      {b + s + "SPC LIMITS = \"76:77\"\nSPC BASELINE = 50\n",
       "gw.ini:5: SPC LIMITS and SPC BASELINE exclude each other"},
  };
  for (const BadCase& c : cases) {
    GatewayConfig config;
    // A marker for the check below. Many cases hold a valid HOST ahead of their fault, so a parser
    // that filled the caller's object as it went would overwrite it.
    config.broker.host = "kept";
    // A file wrongly accepted yields "(accepted)", which equals no expected message. EXPECT lets
    // the remaining cases run after a mismatch, and the text printed tells which case failed.
    EXPECT_EQ(ParseGatewayConfig(c.text, "gw.ini", &config).value_or("(accepted)"), c.message)
        << c.text;
    EXPECT_EQ(config.broker.host, "kept") << "a refused file changes nothing";
  }
}

TEST(GatewayConfigTest, TheShippedExampleIsAGoodFile) {
  GatewayConfig config;
  // TORIX_SOURCE_DIR has to be set for the test run, to the folder that holds packaging/.
  const std::string path =
      std::string(std::getenv("TORIX_SOURCE_DIR")) + "/packaging/gateway/gateway.ini";
  ASSERT_EQ(ReadGatewayConfig(path, &config), std::nullopt);
  // Tied to the example's content: adding or removing a sensor section there means changing this
  // count.
  EXPECT_EQ(config.sensors.size(), 2u);
}

// Faults of the file itself carry the path without a line number, as no line has been read.
TEST(GatewayConfigTest, AFileThatCannotBeReadIsNamed) {
  GatewayConfig config;
  EXPECT_EQ(ReadGatewayConfig("/nonexistent/gateway.ini", &config).value_or(""),
            "/nonexistent/gateway.ini: no such file");
  // /tmp exists but is a folder, so this reaches a different refusal than the missing path above.
  EXPECT_EQ(ReadGatewayConfig("/tmp", &config).value_or(""), "/tmp: not a regular file");
}

}  // namespace
}  // namespace torix::gateway
