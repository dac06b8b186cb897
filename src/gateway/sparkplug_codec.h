// Sparkplug B payloads to and from bytes, over the protobuf-c code that the
// build generates from sparkplug_payload.proto.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torix::gateway {

// The Sparkplug B data types the gateway uses, by their numbers.
enum class SparkplugType : uint32_t {
  Int32 = 3,
  UInt32 = 7,
  UInt64 = 8,
  Double = 10,
  Boolean = 11,
  String = 12,
};

struct SparkplugMetric {
  std::string name;  // sent only where names go (birth, death)
  uint64_t alias = 0;
  SparkplugType type = SparkplugType::Double;
  // monostate: no value (is_null)
  std::variant<std::monostate, int64_t, uint64_t, double, bool, std::string> value;
  uint64_t timestampMs = 0;
  bool historical = false;
};

struct SparkplugMessage {
  uint64_t timestampMs = 0;
  std::optional<uint64_t> seq;  // none in a death certificate
  std::vector<SparkplugMetric> metrics;
};

// `withNames`: births and deaths carry names and aliases, data messages
// aliases only; a metric without an alias always goes by its name.
QByteArray EncodeSparkplug(const SparkplugMessage& message, bool withNames);
// None when the bytes are no Sparkplug payload.
std::optional<SparkplugMessage> DecodeSparkplug(const QByteArray& bytes);

}  // namespace torix::gateway
