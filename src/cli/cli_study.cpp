// study: the type-1 gauge study of the part in front of the sensor.
#include <ostream>
#include <vector>

#include "cli/cli_commands.h"
#include "monitor/transfer_loop.h"
#include "recording/gauge_study.h"
#include "session/sensor_session.h"

namespace torix::cli {
namespace {

bool Interrupted(SensorSession& sensor) { return sensor.session.abortRequested; }

// Sleeps on the event source until the deadline; false when Ctrl+C came first.
bool WaitUntil(SensorSession& sensor, double deadline) {
  for (double now = sensor.system.Timer(); now < deadline; now = sensor.system.Timer()) {
    if (Interrupted(sensor)) return false;
    sensor.system.ProcessSystemEvents(deadline - now);
  }
  return !Interrupted(sensor);
}

}  // namespace

int Study(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  const auto count = static_cast<size_t>(o.count.value_or(kDefaultStudyCount));
  const double interval = o.interval.value_or(0.0);
  std::vector<double> values;
  values.reserve(count);
  const double start = sensor.system.Timer();
  while (values.size() < count) {
    if (!WaitUntil(sensor, start + interval * static_cast<double>(values.size()))) break;
    if (!FetchMeasurementFrame(sensor)) {
      if (Interrupted(sensor)) break;
      return FailOnLink(io, sensor.session, sensor.session.statusText);
    }
    // Without an edge the sensor reports 0: that is no measurement of the
    // part, and taking it would wreck the study without saying why.
    if (sensor.measurement.edgeCount == 0) {
      return Fail(io, "study: no edge found at measurement " + std::to_string(values.size() + 1) +
                          " - is the reference part in the light path?");
    }
    values.push_back(sensor.measurement.measValueUm / 1000.0);
  }
  if (values.size() < count) {
    return Fail(io, "study: interrupted after " + std::to_string(values.size()) + " of " +
                        std::to_string(count) + " measurements");
  }
  const GaugeStudy study = ComputeGaugeStudy(values, *o.reference, *o.tolerance);
  io.out << (o.json ? FormatGaugeStudyJson(study, values) : FormatGaugeStudyText(study));
  return kExitOk;
}

}  // namespace torix::cli
