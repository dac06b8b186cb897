#include "params/eeprom_write.h"

#include "link/link_error_name.h"
#include "params/logged_write.h"
#include "params/parameter_transfer.h"
#include "platform/area_log.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {

namespace {

// Maps a send to true or its error; false is left to mean that nothing was sent.
Result<bool> Sent(LinkResult sent) {
  if (!sent) return sent.error();
  return true;
}

}  // namespace

// *held is written only after both checks pass, so a failure leaves it untouched.
LinkResult ReadHeldParaSet(SensorSession& sensor, int32_t target, ParameterSet* held) {
  const uint8_t command = target == kTargetEeprom ? cmd::kReadEeprom : cmd::kReadRam;
  if (const LinkResult read = sensor.link.Request(command); !read) return read;
  // A reply shorter than a whole set is no set, as with Get.
  if (sensor.session.lastHeader.length < kParameterSetSize) return LinkError::ShortReply;
  *held = DecodeParameterSet(sensor.session.Payload());
  return {};
}

// Each line ends in a newline, such as "Power: 500 -> 600"; an um-Slope with its top bit set shows
// as negative, as in the file.
std::string DescribeParaChanges(const std::vector<ParaChange>& changes) {
  std::string text;
  for (const ParaChange& c : changes) {
    text += std::string(c.name) + ": " + std::to_string(c.from) + " -> " + std::to_string(c.to) + "\n";
  }
  return text;
}

Result<bool> SendParaToEeprom(SensorSession& sensor) {
  // Asked before the question: a yes must not end in a refusal.
  if (WriteLogRefuses(sensor)) return false;
  ParameterSet held;
  if (const LinkResult read = ReadHeldParaSet(sensor, kTargetEeprom, &held); !read) {
    // Without knowing what the EEPROM holds, nothing is written blindly.
    TORIX_LOG(Params) << "EEPROM: held set not read (" << LinkErrorName(read.error())
                      << "), nothing written";
    ReportStatus(sensor, "Transmission error [SEND]!");
    return read.error();
  }
  const std::vector<ParaChange> changes = DiffParaSets(held, sensor.params.set);
  TORIX_LOG(Params) << "EEPROM: " << changes.size() << " parameters differ from the sensor's";
  if (changes.empty()) {
    ReportStatus(sensor, kTextEepromUnchanged);
    return false;
  }
  const std::string question = "These parameters change in the sensor's EEPROM\n"
                               "(parameter: in the sensor -> to be written):\n\n" +
                               DescribeParaChanges(changes) + "\nWrite them to the EEPROM ?";
  if (!sensor.observers.status->Confirm("ATTENTION!", question)) {
    TORIX_LOG(Params) << "EEPROM: write declined";
    ReportStatus(sensor, kTextEepromDeclined);
    return false;
  }
  return Sent(SendParaFrame(sensor, kTargetEeprom));
}

Result<bool> SendParaToTarget(SensorSession& sensor, int32_t target) {
  // Also guards a send request a loop serves for a sensor connected since.
  if (RefusedUntilParaRead(sensor)) return false;
  return target == kTargetEeprom ? SendParaToEeprom(sensor) : Sent(SendParaFrame(sensor, target));
}

}  // namespace torix
