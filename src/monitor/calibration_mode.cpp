#include "monitor/calibration_mode.h"

#include "calib/calib_command.h"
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
  (void)SendCalibCommand(sensor, kCalibStart);  // the loop finds a dead link itself
  sensor.system.Delay(kStartPauseS);
  RunMeasurementTransfer(sensor);
}

void StopCalibrationMode(SensorSession& sensor) {
  if (!QueuedForRunningLoop(sensor, PendingRequest::CalibStop)) {
    (void)SendCalibCommand(sensor, kCalibStop);
  }
}

void SaveSlopeInUse(SensorSession& sensor) {
  if (!QueuedForRunningLoop(sensor, PendingRequest::CalibSave)) {
    (void)SendCalibCommand(sensor, kCalibSave);
  }
}

}  // namespace torix
