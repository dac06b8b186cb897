/*
 * Sends one calibration request to the sensor and reports its outcome. The switch first settles
 * mode, status text and payload; a save must then pass the write-log check before the request goes
 * out, and is entered in that log afterwards.
 */
#include "calib/calib_command.h"

#include <array>
#include <string>

#include "link/link_error_name.h"
#include "params/logged_write.h"
#include "platform/area_log.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {

LinkResult SendCalibCommand(SensorSession& sensor, uint16_t mode) {
  std::array<uint8_t, 4> slope{};
  uint16_t length = 0;
  std::string text;
  switch (mode) {
    case kCalibStart:
      text = "START calibration ...";
      break;
    case kCalibSave:
      text = "SAVE calibration ...";
      WriteU32(slope.data(), sensor.params.set.umSlope);
      length = static_cast<uint16_t>(slope.size());
      break;
    default:
      // An unknown mode must not leave the sensor calibrating.
      mode = kCalibStop;
      text = "STOP calibration ...";
      break;
  }
  // Only the save changes what the sensor keeps; start and stop switch a mode.
  const bool saves = mode == kCalibSave;
  // Checked before the request, so a refused save never sends its slope.
  if (saves && WriteLogRefuses(sensor)) return LinkError::Refused;
  sensor.session.statusText = text;
  // Start and stop leave length at 0 and pass no payload; a save passes four bytes.
  const LinkResult result =
      sensor.link.Request(cmd::kCalibration, mode, length ? slope.data() : nullptr, length);
  TORIX_LOG(Calib) << text << " " << LinkErrorName(result.error());
  if (!result) {
    ReportStatus(sensor, ByTransport(sensor, "Reset-Error:Timeout RS232-Line!",
                                     "Reset-Error:Timeout TCP-Server-error!"));
  } else {
    ReportStatus(sensor, text + " -> Ok!");
  }
  // A failed save is entered too, with its result; the old slope comes from the calibration
  // record, which stays unchanged here.
  if (saves) {
    EnterWrite(sensor, kWriteTargetCommand,
               {{"um-Slope", JsonNumber(sensor.calib.record.umSlope),
                 JsonNumber(sensor.params.set.umSlope)}},
               result);
  }
  return result;
}

}  // namespace torix
