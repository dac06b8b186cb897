/*
 * Runs two single-command exchanges with the sensor and turns each outcome into a status message.
 * Teaching goes further: it asks the write log first, takes the new setpoint out of the reply,
 * updates the held values, tells the observer, and then enters success or failure in the log.
 */
#include "params/teach_reset.h"

#include <string>

#include "link/link_error_name.h"
#include "link/link_failure.h"
#include "params/logged_write.h"
#include "platform/area_log.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

constexpr const char* kOk = " -> Ok!";

}  // namespace

LinkResult TeachSetpoint(SensorSession& sensor) {
  if (WriteLogRefuses(sensor)) return LinkError::Refused;
  // Taken before the request, because success overwrites the held value and the log entry needs
  // the old one.
  const std::string before = HeldFieldJson(sensor, kTargetRam, &ParameterSet::teachValue);
  const std::string text = "TEACH new setpoint value ...";
  sensor.session.statusText = text;
  // The new setpoint is the reply's first word; a reply without it must not
  // pass for a setpoint of 0.
  LinkResult result = sensor.link.Request(cmd::kTeach);
  // The setpoint takes two bytes, so a length of 0 or 1 turns the success into ShortReply, and the
  // exchange is noted again as failed.
  if (result && sensor.session.lastHeader.length < 2) {
    result = LinkError::ShortReply;
    NoteExchangeEnd(sensor.session, result.error(), false);
  }
  TORIX_LOG(Params) << "teach: " << LinkErrorName(result.error());
  if (!result) {
    ReportLinkFailure(sensor, ByTransport(sensor, "Teach-Error:Timeout RS232-Line!",
                                     "Teach-Error:Timeout TCP-Server-error!"));
    // The new value is null, since no setpoint was received.
    EnterWrite(sensor, kWriteTargetCommand, {{"Teach-Value", before, kJsonNull}}, result);
    return result;
  }
  ParameterSet& set = sensor.params.set;
  set.teachValue = ReadU16(sensor.session.Payload());
  sensor.params.sensorCopy.teachValue = set.teachValue;
  sensor.observers.params->SetpointTaught(
      set.teachValue, set.umSlope * static_cast<double>(set.teachValue) / kSlopeToMm);
  ReportStatus(sensor, text + kOk);
  // After the message: a log that failed now adds to it.
  EnterWrite(sensor, kWriteTargetCommand, {{"Teach-Value", before, JsonNumber(set.teachValue)}},
             result);
  return result;
}

// No held parameter changes here, so the outcome goes only to the status and the area log.
LinkResult ResetOutputs(SensorSession& sensor) {
  const std::string text = "RESET analog/digital output ...";
  sensor.session.statusText = text;
  const LinkResult result = sensor.link.Request(cmd::kResetOutputs);
  TORIX_LOG(Params) << "reset outputs: " << LinkErrorName(result.error());
  if (!result) {
    ReportLinkFailure(sensor, ByTransport(sensor, "Reset-Error:Timeout RS232-Line!",
                                     "Reset-Error:Timeout TCP-Server-error!"));
    return result;
  }
  ReportStatus(sensor, text + kOk);
  return result;
}

}  // namespace torix
