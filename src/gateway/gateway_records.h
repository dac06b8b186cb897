// What the sensor side hands the broker side: plain records, no link, no
// window. The payload builders turn them into the published JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torix::gateway {

// One measurement frame as taken from the sensor.
struct MeasurementRecord {
  int64_t timeMs = 0;  // UTC, milliseconds since 1970
  uint64_t seq = 0;    // counts every frame taken, so a gap shows a loss
  double valuePx = 0.0;
  double valueMm = 0.0;
  int leftEdge = 0;  // pixels; 0 when there is none
  int rightEdge = 0;
  int edges = 0;
  int setpoint = 0;  // pixels
  double lowerLimitPx = 0.0;  // the tolerance band the verdict was taken against
  double upperLimitPx = 0.0;
  bool inTolerance = false;
  double scanRateHz = 0.0;
  unsigned inputs = 0;  // IN0, IN1 and the housing button as the sensor codes them
  // The session's parameter set as it stood for this frame: what a write of
  // the setpoint or a tolerance starts from.
  int teachValue = 0;
  int upperTolerance = 0;
  int lowerTolerance = 0;
  bool tolerancesByHand = true;  // neither the sensor's own window nor the housing's controls
};

// A new setpoint and tolerances (pixels) for the sensor's RAM, all three
// as they are to be.
struct SetpointWrite {
  int teachValue = 0;
  int upperTolerance = 0;
  int lowerTolerance = 0;
  bool operator==(const SetpointWrite&) const = default;
};

// The frames one message stands for when the rate is below every frame.
struct FrameSummary {
  uint64_t count = 0;
  double minPx = 0.0;
  double maxPx = 0.0;
  double meanPx = 0.0;
};

struct MeasurementMessage {
  MeasurementRecord latest;
  std::optional<FrameSummary> summary;  // none when every frame is published
};

struct StatusRecord {
  bool online = false;
  std::string reason;  // why offline; empty when online
  int64_t timeMs = 0;
};

struct IdentityRecord {
  std::string firmware;
  int serialNumber = 0;
  int type = 0;
  int articleCode = 0;
  int pixelCount = 0;
  double slopeUmPerPx = 0.0;
  double fieldSizeMm = 0.0;
  std::string objective;
};

// Statistics of the measurement values over one interval.
struct StatisticsRecord {
  int64_t timeMs = 0;  // end of the interval
  double intervalS = 0.0;
  uint64_t count = 0;
  double meanPx = 0.0;
  double sigmaPx = 0.0;
  double minPx = 0.0;
  double maxPx = 0.0;
  std::optional<double> cp;  // none without spread or without a tolerance band
  std::optional<double> cpk;
};

struct VideoRecord {
  int64_t timeMs = 0;
  std::vector<int> profile;    // intensity per sample along the pixel line
  std::vector<int> threshold;  // the threshold in use per sample
};

// Frames dropped from the queue while the broker was away.
struct DropRecord {
  int64_t timeMs = 0;
  uint64_t messages = 0;
  uint64_t frames = 0;
};

}  // namespace torix::gateway
