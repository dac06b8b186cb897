// Which Sparkplug metrics a sensor's edge node has, with their aliases and
// types, and the values the records give them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gateway/fleet_records.h"
#include "gateway/gateway_records.h"
#include "gateway/sparkplug_codec.h"

namespace torix::gateway {

inline constexpr const char* kBdSeqMetric = "bdSeq";
inline constexpr const char* kRebirthMetric = "Node Control/Rebirth";
inline constexpr uint64_t kRebirthAlias = 1;

// What the node knows of its sensor at a moment: a birth carries all of it.
struct SparkplugNodeState {
  uint64_t bdSeq = 0;
  bool online = false;
  std::string status = "offline";  // "online" or why not
  std::optional<IdentityRecord> identity;
  std::optional<MeasurementMessage> measurement;
  std::optional<StatisticsRecord> statistics;
  std::optional<GuardRecord> guard;
};

// Every metric with its name and alias; those without a value yet are null.
std::vector<SparkplugMetric> BirthMetrics(const SparkplugNodeState& state, uint64_t nowMs);
// The metrics one record changes.
std::vector<SparkplugMetric> MeasurementMetrics(const MeasurementMessage& message);
std::vector<SparkplugMetric> StatisticsMetrics(const StatisticsRecord& statistics);
// The guard's status ("match", "differs", "no reference") and the keys of
// the fields that differ, comma-separated.
std::vector<SparkplugMetric> GuardMetrics(const GuardRecord& guard);
std::vector<SparkplugMetric> IdentityMetrics(const IdentityRecord& identity, uint64_t nowMs);
std::vector<SparkplugMetric> StatusMetrics(bool online, const std::string& status, uint64_t nowMs);
SparkplugMetric BdSeqMetric(uint64_t bdSeq, uint64_t nowMs);

// An NCMD that asks for a new birth certificate.
bool AsksForRebirth(const SparkplugMessage& command);

}  // namespace torix::gateway
