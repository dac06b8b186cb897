#include "params/eeprom_write.h"

#include "app/app.h"
#include "params/parameter_transfer.h"
#include "protocol/commands.h"

namespace torix {

int32_t ReadHeldParaSet(App& app, int32_t target, ParameterSet* held) {
  const uint8_t command = target == kTargetEeprom ? cmd::kReadEeprom : cmd::kReadRam;
  // A reply shorter than a whole set is no set, as with Get.
  if (app.link.Request(command) != 1 || app.session.lastHeader.length < kParameterSetSize) {
    return -1;
  }
  *held = DecodeParameterSet(app.session.Payload());
  return 1;
}

std::string DescribeParaChanges(const std::vector<ParaChange>& changes) {
  std::string text;
  for (const ParaChange& c : changes) {
    text += std::string(c.name) + ": " + std::to_string(c.from) + " -> " + std::to_string(c.to) + "\n";
  }
  return text;
}

int32_t SendParaToEeprom(App& app) {
  ParameterSet held;
  if (ReadHeldParaSet(app, kTargetEeprom, &held) != 1) {
    // Without knowing what the EEPROM holds, nothing is written blindly.
    ShowStatus(app, "Transmission error [SEND]!");
    return -1;
  }
  const std::vector<ParaChange> changes = DiffParaSets(held, app.params.set);
  if (changes.empty()) {
    ShowStatus(app, kTextEepromUnchanged);
    return 0;
  }
  const std::string question = "These parameters change in the sensor's EEPROM\n"
                               "(parameter: in the sensor -> to be written):\n\n" +
                               DescribeParaChanges(changes) + "\nWrite them to the EEPROM ?";
  if (!app.ui.ConfirmPopup("ATTENTION!", question)) {
    ShowStatus(app, kTextEepromDeclined);
    return 0;
  }
  return SendParaFrame(app, kTargetEeprom);
}

int32_t SendParaToTarget(App& app, int32_t target) {
  // Also guards a send request a loop serves for a sensor connected since.
  if (RefusedUntilParaRead(app)) return 0;
  return target == kTargetEeprom ? SendParaToEeprom(app) : SendParaFrame(app, target);
}

}  // namespace torix
