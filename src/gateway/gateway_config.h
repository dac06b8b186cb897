// The gateway's configuration file: one [BROKER] section and one
// [SENSOR name] section per sensor, in the program's own INI format
// (strings in double quotes). Read strictly, unlike the window's settings:
// a gateway runs unattended, so a typo must stop it with the line named
// instead of silently publishing to the wrong place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torix::gateway {

inline constexpr const char* kDefaultConfigFile = "/etc/torix/gateway.ini";

struct BrokerConfig {
  std::string host;
  int port = 1883;
  std::string clientId = "torix-gateway";  // each sensor's client adds "-<name>"
  std::string prefix = "torix";
  int protocol = 4;  // MQTT 3.1.1 (4) or 5
  bool tls = false;
  std::string caFile;
  std::string certFile;
  std::string keyFile;
  std::string username;
  std::string passwordFile;
  int qos = 1;
  int keepaliveS = 30;
  size_t queueLimit = 100000;  // messages kept per sensor while the broker is away
  // What goes to the broker: the JSON topics, Sparkplug B, or both.
  bool json = true;
  bool sparkplug = false;
  std::string groupId = "torix";  // Sparkplug group
  int stallTimeoutS = 5;  // nothing acknowledged for this long: the broker counts as away

  bool operator==(const BrokerConfig&) const = default;
};

struct SensorConfig {
  std::string name;     // one topic level: no '/', '+' or '#'
  std::string address;  // host:port, or empty for a serial sensor
  std::string serial;   // device path, or empty for a networked sensor
  int baud = 115200;
  double ratePerS = 0.0;     // 0: every frame
  int statisticsIntervalS = 60;  // 0: none
  int videoIntervalS = 0;        // 0: only on request
  int modbusBase = -1;        // first register; -1: 100 x the sensor's place in the file
  bool modbusWrite = false;   // holding registers written through to the sensor's RAM
  std::string edgeNodeId;     // Sparkplug edge node; the sensor's name unless given
  // Quality: the reference compared again every so many seconds (0: only on
  // identification); the control chart's limits from the first frames after
  // identification or given; an alarm per rule at most once a hold.
  int guardIntervalS = 0;
  int spcBaseline = 0;                    // 0: none
  std::optional<std::pair<double, double>> spcLimitsMm;  // LCL, UCL
  int alarmHoldS = 60;
  // From [GATEWAY], given to each sensor so that a change restarts it.
  std::string referencesDir;
  std::string writeLog;

  bool operator==(const SensorConfig&) const = default;
};

// An address the gateway listens on: an IP address (IPv6 in brackets in
// the file) and a port.
struct ListenAddress {
  std::string host;
  int port = 0;

  std::string Text() const;  // as written: "127.0.0.1:9102", "[::1]:9102"
  bool operator==(const ListenAddress&) const = default;
};

// The Modbus TCP server; off without a [MODBUS] section.
struct ModbusConfig {
  bool enabled = false;
  std::string host = "127.0.0.1";
  int port = 1502;
  int unitId = 1;
  bool lowWordFirst = false;  // 32-bit values: high word first unless "low first"

  bool operator==(const ModbusConfig&) const = default;
};

// Registers of one sensor's block of input registers.
inline constexpr int kModbusInputRegisters = 17;

// [GATEWAY]: the gateway's own settings.
struct GatewaySettings {
  std::string stateDir = "/var/lib/torix-gateway";  // seq and the disk queues
  uint64_t queueBytes = 100ull << 20;  // disk queue per sensor, beside QUEUE LIMIT
  std::optional<ListenAddress> metrics;  // /metrics and /health; none: off

  bool operator==(const GatewaySettings&) const = default;
};

// Also in [GATEWAY]: what every sensor shares.
struct FleetConfig {
  std::string referencesDir;  // empty: no reference compared
  std::string writeLog;       // empty: no write log

  bool operator==(const FleetConfig&) const = default;
};

// The topic level of the gateway's own status, beside the sensors' names.
inline constexpr const char* kGatewayTopicLevel = "_gateway";

struct GatewayConfig {
  GatewaySettings gateway;
  BrokerConfig broker;
  FleetConfig fleet;
  std::vector<SensorConfig> sensors;  // every MODBUS BASE resolved
  ModbusConfig modbus;

  bool operator==(const GatewayConfig&) const = default;
};

// "FILE:LINE: what is wrong" for the first fault, or nothing when the text
// is a whole, valid configuration. `fileName` only names the file in messages.
std::optional<std::string> ParseGatewayConfig(const std::string& text,
                                              const std::string& fileName,
                                              GatewayConfig* config);
// The same for a file on disk; an unreadable file is a fault too.
std::optional<std::string> ReadGatewayConfig(const std::string& path, GatewayConfig* config);

}  // namespace torix::gateway
