#include "monitor/pending_requests.h"

#include "calib/calib_command.h"
#include "params/eeprom_write.h"
#include "params/parameter_transfer.h"
#include "params/teach_reset.h"
#include "platform/area_log.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

const char* RequestName(PendingRequest request) {
  switch (request) {
    case PendingRequest::Send:
      return "send";
    case PendingRequest::Get:
      return "get";
    case PendingRequest::Teach:
      return "teach";
    case PendingRequest::Reset:
      return "reset";
    case PendingRequest::CalibStart:
      return "calib-start";
    case PendingRequest::CalibSave:
      return "calib-save";
    case PendingRequest::CalibStop:
      return "calib-stop";
  }
  return "?";
}

// One line for the requests a cycle found raised, in the order they go out.
void LogRaised(const PendingRequests& pending) {
  if (!AreaLogEnabled(LogArea::Loop)) return;  // names built only for a reader
  std::string names;
  for (const PendingRequest request : kPendingRequestOrder) {
    if (pending.Raised(request)) names += std::string(" ") + RequestName(request);
  }
  TORIX_LOG(Loop) << "serving requests:" << names;
}

// Each request shows its own outcome; the loop goes on whatever it was.
void Serve(SensorSession& sensor, PendingRequest request) {
  switch (request) {
    case PendingRequest::Send:
      // The target is the one chosen now, not when the request was raised.
      (void)SendParaToTarget(sensor, sensor.params.paraTarget);
      return;
    case PendingRequest::Get:
      (void)ReceiveParaFrame(sensor, sensor.params.paraTarget);
      return;
    case PendingRequest::Teach:
      (void)TeachSetpoint(sensor);
      return;
    case PendingRequest::Reset:
      (void)ResetOutputs(sensor);
      return;
    case PendingRequest::CalibStart:
      (void)SendCalibCommand(sensor, kCalibStart);
      return;
    case PendingRequest::CalibSave:
      (void)SendCalibCommand(sensor, kCalibSave);
      return;
    case PendingRequest::CalibStop:
      (void)SendCalibCommand(sensor, kCalibStop);
      return;
  }
}

}  // namespace

bool QueuedForRunningLoop(SensorSession& sensor, PendingRequest request) {
  // A recording listens for frames the sensor sends by itself: an exchange
  // of another feature would take them, and no loop would serve a request.
  if (sensor.recorder.running) {
    ReportStatus(sensor, "Data-Recorder active - stop the recording first!");
    return true;
  }
  // Only a running loop serves requests: after a loop that lost the link a
  // raised request would wait for ever, so the action goes out now and fails
  // with its own text if the sensor is still gone.
  if (sensor.transfer.state != TransferState::Running) return false;
  sensor.transfer.pending.Raise(request);
  return true;
}

void ServeNow(SensorSession& sensor, PendingRequest request) {
  Serve(sensor, request);
  sensor.transfer.pending.Lower(request);
}

bool ServePendingRequests(SensorSession& sensor) {
  TransferRecord& t = sensor.transfer;
  if (!t.pending.Any()) return false;
  LogRaised(t.pending);
  // Each one is looked at in its turn: a request raised while an earlier one
  // waits for its reply is still served in this cycle.
  for (const PendingRequest request : kPendingRequestOrder) {
    if (!t.pending.Raised(request)) continue;
    Serve(sensor, request);
    t.pending.Lower(request);
    // Calibration over: the loop ends with this cycle.
    if (request == PendingRequest::CalibStop) t.state = TransferState::Idle;
  }
  return true;
}

}  // namespace torix
