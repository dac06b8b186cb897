#include "monitor/calibration_mode.h"

#include "monitor/pending_requests.h"
#include "monitor/transfer_loop.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

// The pause between the start command and the loop's first frame.
constexpr double kStartPauseS = 0.1;

}  // namespace

void StartCalibrationMode(SensorSession& sensor) {
  if (QueuedForRunningLoop(sensor, PendingRequest::CalibStart)) return;
  ServeNow(sensor, PendingRequest::CalibStart);  // the loop finds a dead link itself
  sensor.system.Delay(kStartPauseS);
  RunMeasurementTransfer(sensor);
}

void StopCalibrationMode(SensorSession& sensor) {
  if (!QueuedForRunningLoop(sensor, PendingRequest::CalibStop)) {
    ServeNow(sensor, PendingRequest::CalibStop);
  }
}

void SaveSlopeInUse(SensorSession& sensor) {
  if (!QueuedForRunningLoop(sensor, PendingRequest::CalibSave)) {
    ServeNow(sensor, PendingRequest::CalibSave);
  }
}

}  // namespace torix
