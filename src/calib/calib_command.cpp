/*
 * Turns a calibration mode into one request to the sensor, puts the matching text on the status
 * before and after it, and hands the link's result back to the caller unchanged.
 */
#include "calib/calib_command.h"

#include <array>
#include <string>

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
      // Only the save fills the buffer; for start and stop the length stays 0, which makes the
      // request below pass a null payload.
      WriteU32(slope.data(), sensor.params.set.umSlope);
      length = static_cast<uint16_t>(slope.size());
      break;
    default:
      // An unknown mode must not leave the sensor calibrating.
      mode = kCalibStop;
      text = "STOP calibration ...";
      break;
  }
  sensor.session.statusText = text;
  const LinkResult result =
      sensor.link.Request(cmd::kCalibration, mode, length ? slope.data() : nullptr, length);
  if (!result) {
    ReportStatus(sensor, ByTransport(sensor, "Reset-Error:Timeout RS232-Line!",
                                     "Reset-Error:Timeout TCP-Server-error!"));
    return result;
  }
  ReportStatus(sensor, text + " -> Ok!");
  return result;
}

}  // namespace torix
