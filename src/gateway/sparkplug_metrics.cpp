/*
 * Turns the sensor's records into Sparkplug metrics. Name and type come from one table indexed by
 * alias, and the builders for single records share it through Make, so a birth and the data after
 * it describe a metric alike. BirthMetrics joins the output of those builders and puts nulls where
 * a record has not come yet. AsksForRebirth works the other way and reads a host's command.
 */
#include "gateway/sparkplug_metrics.h"

namespace torix::gateway {
namespace {

using T = SparkplugType;

// The node's metrics in birth order; the alias is the place in this list.
enum Alias : uint64_t {
  // Aliases count up from 1, so kOnline is 2 and kFrame is 4. A new entry shifts those after it
  // and needs a row at the same place in kDefinitions.
  kRebirth = kRebirthAlias,
  kOnline,
  kStatus,
  // kFrame to kFrames must stay one unbroken run, as must the statistics, identity and guard
  // groups below: BirthMetrics fills a missing group with nulls from its first alias to its last.
  kFrame,
  kValueMm,
  kValuePx,
  kLeftEdge,
  kRightEdge,
  kEdges,
  kVerdict,
  kSetpoint,
  kLowerLimit,
  kUpperLimit,
  kScanRate,
  kInputs,
  kFrames,
  kStatCount,
  kStatInterval,
  kStatMean,
  kStatSigma,
  kStatMin,
  kStatMax,
  kStatCp,
  kStatCpk,
  kFirmware,
  kSerialNumber,
  kType,
  kArticleCode,
  kPixelCount,
  kSlope,
  kFieldSize,
  kObjective,
  kGuardStatus,
  kGuardFields,
  // Not a metric: it gives kDefinitions its size, 35 rows with the unused row 0.
  kAfterLast,
};

struct Definition {
  const char* name;
  SparkplugType type;
};

// Row n belongs to alias n, and the empty first row fills place 0. A forgotten row still compiles,
// but moves the later names to wrong aliases and leaves the last name null.
constexpr Definition kDefinitions[kAfterLast] = {
    {"", T::Boolean},
    {kRebirthMetric, T::Boolean},
    {"Sensor/Online", T::Boolean},
    {"Sensor/Status", T::String},
    {"Measurement/Frame", T::UInt64},
    {"Measurement/Value mm", T::Double},
    {"Measurement/Value px", T::Double},
    {"Measurement/Left Edge px", T::Int32},
    {"Measurement/Right Edge px", T::Int32},
    {"Measurement/Edges", T::Int32},
    {"Measurement/Verdict", T::String},
    {"Measurement/Setpoint px", T::Int32},
    {"Measurement/Lower Limit px", T::Double},
    {"Measurement/Upper Limit px", T::Double},
    {"Measurement/Scan Rate Hz", T::Double},
    {"Measurement/Inputs", T::UInt32},
    {"Measurement/Frames", T::UInt64},
    {"Statistics/Count", T::UInt64},
    {"Statistics/Interval s", T::Double},
    {"Statistics/Mean px", T::Double},
    {"Statistics/Sigma px", T::Double},
    {"Statistics/Min px", T::Double},
    {"Statistics/Max px", T::Double},
    {"Statistics/Cp", T::Double},
    {"Statistics/Cpk", T::Double},
    {"Identity/Firmware", T::String},
    {"Identity/Serial Number", T::UInt32},
    {"Identity/Type", T::UInt32},
    {"Identity/Article Code", T::UInt32},
    {"Identity/Pixel Count", T::UInt32},
    {"Identity/Slope um per px", T::Double},
    {"Identity/Field Size mm", T::Double},
    {"Identity/Objective", T::String},
    {"Guard/Status", T::String},
    {"Guard/Fields", T::String},
};

template <typename V>
SparkplugMetric Make(Alias alias, V value, uint64_t timeMs) {
  SparkplugMetric m;
  m.name = kDefinitions[alias].name;
  m.alias = alias;
  // The type comes from the table and the stored value from V. Nothing here compares the two, so
  // the caller has to pass a value that fits the row.
  m.type = kDefinitions[alias].type;
  m.value = value;
  m.timestampMs = timeMs;
  return m;
}

// An empty value gives a null metric that still has its name, alias and type.
SparkplugMetric Optional(Alias alias, const std::optional<double>& value, uint64_t timeMs) {
  SparkplugMetric m = Make(alias, std::monostate{}, timeMs);
  if (value) m.value = *value;
  return m;
}

// These three fix which integer type the metric's value holds. Rows of 32 bits get a 64-bit value
// too; only their type tells the width.
uint64_t Count(uint64_t n) { return n; }
// A negative number becomes 0; a plain cast would turn -1 into 18446744073709551615.
uint64_t Unsigned(int n) { return static_cast<uint64_t>(n < 0 ? 0 : n); }
int64_t Signed(int n) { return n; }

}  // namespace

// Has no alias and no row in the table: the death certificate uses it as well, outside the birth's
// list.
SparkplugMetric BdSeqMetric(uint64_t bdSeq, uint64_t nowMs) {
  SparkplugMetric m;
  m.name = kBdSeqMetric;
  m.type = SparkplugType::UInt64;
  m.value = bdSeq;
  m.timestampMs = nowMs;
  return m;
}

// A message without a summary counts as one frame in kFrames.
std::vector<SparkplugMetric> MeasurementMetrics(const MeasurementMessage& message) {
  const MeasurementRecord& r = message.latest;
  // The time of the record, not of sending, so a record sent late still shows when it was taken.
  const auto t = static_cast<uint64_t>(r.timeMs);
  return {
      Make(kFrame, Count(r.seq), t),
      Make(kValueMm, r.valueMm, t),
      Make(kValuePx, r.valuePx, t),
      Make(kLeftEdge, Signed(r.leftEdge), t),
      Make(kRightEdge, Signed(r.rightEdge), t),
      Make(kEdges, Signed(r.edges), t),
      Make(kVerdict, std::string(r.inTolerance ? "in" : "out"), t),
      Make(kSetpoint, Signed(r.setpoint), t),
      Make(kLowerLimit, r.lowerLimitPx, t),
      Make(kUpperLimit, r.upperLimitPx, t),
      Make(kScanRate, r.scanRateHz, t),
      Make(kInputs, Unsigned(static_cast<int>(r.inputs)), t),
      Make(kFrames, Count(message.summary ? message.summary->count : 1), t),
  };
}

std::vector<SparkplugMetric> StatisticsMetrics(const StatisticsRecord& s) {
  const auto t = static_cast<uint64_t>(s.timeMs);
  return {
      Make(kStatCount, Count(s.count), t), Make(kStatInterval, s.intervalS, t),
      Make(kStatMean, s.meanPx, t),        Make(kStatSigma, s.sigmaPx, t),
      Make(kStatMin, s.minPx, t),          Make(kStatMax, s.maxPx, t),
      Optional(kStatCp, s.cp, t),          Optional(kStatCpk, s.cpk, t),
  };
}

// The metrics get the caller's time, unlike those of measurements, statistics and the guard, which
// bring their own.
std::vector<SparkplugMetric> IdentityMetrics(const IdentityRecord& id, uint64_t nowMs) {
  return {
      Make(kFirmware, id.firmware, nowMs),
      Make(kSerialNumber, Unsigned(id.serialNumber), nowMs),
      Make(kType, Unsigned(id.type), nowMs),
      Make(kArticleCode, Unsigned(id.articleCode), nowMs),
      Make(kPixelCount, Unsigned(id.pixelCount), nowMs),
      Make(kSlope, id.slopeUmPerPx, nowMs),
      Make(kFieldSize, id.fieldSizeMm, nowMs),
      Make(kObjective, id.objective, nowMs),
  };
}

std::vector<SparkplugMetric> GuardMetrics(const GuardRecord& guard) {
  std::string fields;
  // Keys "a" and "b" give "a,b". With no differing field the text is empty, not null.
  for (const GuardRecord::Field& f : guard.fields) fields += (fields.empty() ? "" : ",") + f.key;
  const auto t = static_cast<uint64_t>(guard.timeMs);
  return {Make(kGuardStatus, guard.status, t), Make(kGuardFields, fields, t)};
}

std::vector<SparkplugMetric> StatusMetrics(bool online, const std::string& status,
                                           uint64_t nowMs) {
  return {Make(kOnline, online, nowMs), Make(kStatus, status, nowMs)};
}

// The result has 35 metrics whatever is known: bdSeq and the aliases 1 to 34.
std::vector<SparkplugMetric> BirthMetrics(const SparkplugNodeState& state, uint64_t nowMs) {
  std::vector<SparkplugMetric> out{BdSeqMetric(state.bdSeq, nowMs),
                                   Make(kRebirth, false, nowMs)};
  auto add = [&out](std::vector<SparkplugMetric> more) {
    for (auto& m : more) out.push_back(std::move(m));
  };
  // Metrics with no value yet are born null, so the host knows them all.
  auto nulls = [&](Alias first, Alias last) {
    // Both ends are included: kStatCount to kStatCpk are the aliases 17 to 24, so 8 nulls.
    for (uint64_t a = first; a <= last; ++a) out.push_back(Make(Alias(a), std::monostate{}, nowMs));
  };
  add(StatusMetrics(state.online, state.status, nowMs));
  if (state.measurement) {
    // A known record goes in with its old time, so a birth does not make an old measurement look
    // new.
    add(MeasurementMetrics(*state.measurement));
  } else {
    nulls(kFrame, kFrames);
  }
  if (state.statistics) {
    add(StatisticsMetrics(*state.statistics));
  } else {
    nulls(kStatCount, kStatCpk);
  }
  if (state.identity) {
    add(IdentityMetrics(*state.identity, nowMs));
  } else {
    nulls(kFirmware, kObjective);
  }
  if (state.guard) {
    add(GuardMetrics(*state.guard));
  } else {
    nulls(kGuardStatus, kGuardFields);
  }
  return out;
}

bool AsksForRebirth(const SparkplugMessage& command) {
  for (const SparkplugMetric& m : command.metrics) {
    // The alias counts only when the name is empty; a metric with another name and alias 1 is no
    // rebirth command.
    const bool named = m.name == kRebirthMetric || (m.name.empty() && m.alias == kRebirthAlias);
    const auto* value = std::get_if<bool>(&m.value);
    // Only a boolean true asks. False, null or a number 1 is passed over, and the search goes on.
    if (named && value != nullptr && *value) return true;
  }
  return false;
}

}  // namespace torix::gateway
