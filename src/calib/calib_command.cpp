#include "calib/calib_command.h"

#include <array>
#include <string>

#include "app/app.h"
#include "protocol/commands.h"

namespace torix {

LinkResult SendCalibCommand(App& app, uint16_t mode) {
  std::array<uint8_t, 4> slope{};
  uint16_t length = 0;
  std::string text;
  switch (mode) {
    case kCalibStart:
      text = "START calibration ...";
      break;
    case kCalibSave:
      text = "SAVE calibration ...";
      WriteU32(slope.data(), app.params.set.umSlope);
      length = static_cast<uint16_t>(slope.size());
      break;
    default:
      // An unknown mode must not leave the sensor calibrating.
      mode = kCalibStop;
      text = "STOP calibration ...";
      break;
  }
  app.session.statusText = text;
  const LinkResult result =
      app.link.Request(cmd::kCalibration, mode, length ? slope.data() : nullptr, length);
  if (!result) {
    ShowStatus(app, ByTransport(app, "Reset-Error:Timeout RS232-Line!",
                                "Reset-Error:Timeout TCP-Server-error!"));
    return result;
  }
  ShowStatus(app, text + " -> Ok!");
  return result;
}

}  // namespace torix
