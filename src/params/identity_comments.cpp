/*
 * Builds the identity texts from the stored sensor identity, the caller's time and the program's
 * version constants. Both public functions take an empty result of FirmwareWords as the sign that
 * no sensor was identified, so a serial number of 0 alone does not mean that.
 */
#include "params/identity_comments.h"

#include <cstdio>

#include "session/program_version.h"

namespace torix {
namespace {

// The firmware text comes zero-padded from the sensor; only its words count.
// Empty until a sensor was identified.
std::string FirmwareWords(const IdentityState& identity) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  std::string firmware = identity.firmwareInfoText.substr(0, identity.firmwareInfoText.find('\0'));
  // For a blank text npos + 1 wraps to 0, so everything is erased.
  firmware.erase(firmware.find_last_not_of(' ') + 1);
  return firmware;
}

}  // namespace

std::string SensorSerialText(const IdentityState& identity) {
  if (FirmwareWords(identity).empty()) return "no sensor identified";
  return "sensor serial number " + std::to_string(identity.hw.serialNumber);
}

std::vector<std::string> IdentityCommentLines(const IdentityState& identity,
                                              const SystemPort::DateTime& t) {
  const std::string firmware = FirmwareWords(identity);
  std::string sensor = "sensor: not identified";
  if (!firmware.empty()) {
    sensor = "sensor: serial number " + std::to_string(identity.hw.serialNumber) + ", firmware " +
             firmware + ", type " + std::to_string(identity.hw.sensorTypeCode);
  }
  // The remainders bound the digits of each number, so the line fits the buffer.
  char written[96];
  std::snprintf(written, sizeof written, "written %04d-%02d-%02d %02d:%02d:%02d by ", t.year % 10000,
                t.month % 100, t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return {sensor, std::string(written) + kProductName + " " + kProgramVersion + " (" + kBuildText + ")"};
}

}  // namespace torix
