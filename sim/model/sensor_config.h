// Everything that makes one simulated sensor differ from another: identity,
// start parameter sets and calibration record, timing, the optical scene and
// the faults to inject. Tests change fields before handing the config to
// SensorModel (or later through SensorModel::Config()).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "protocol/calibration_record.h"
#include "protocol/hardware_info.h"
#include "protocol/parameter_set.h"

namespace torix::sim {

constexpr size_t kFirmwareInfoSize = 80;

// Firmware info text as the sensor sends it: zero-padded to 80 bytes.
inline std::array<uint8_t, kFirmwareInfoSize> FirmwareInfoBytes(const std::string& text) {
  std::array<uint8_t, kFirmwareInfoSize> bytes{};
  for (size_t i = 0; i < text.size() && i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  return bytes;
}

// What can go wrong with one request and its reply. NoReply, ErrorReply2 and
// DropConnection lose the request before the sensor acts on it; the others
// damage the reply of a request that was carried out.
enum class Fault {
  None,
  NoReply,           // the request is swallowed, nothing is sent
  BadHeaderCrc,      // reply header checksum corrupted
  BadPayloadCrc,     // payload checksum corrupted, header valid (header-only replies go out intact)
  WrongSync,         // first byte not 0x55, header checksum still valid
  TruncatedPayload,  // half the payload (of a header-only reply: half the header)
  DelayedReply,      // due after delayedReplyS instead of replyLatencyS; later replies queue behind it
  ErrorReply2,       // error reply, parameter 2, instead of the answer
  DropConnection,    // no reply; TakeDropRequest() asks the transport to close the connection
  GarbageBefore,     // a few stray bytes (no sync byte among them) before a correct reply
  ErrorReply1,       // error reply, parameter 1 (invalid command), instead of the answer
  OversizeLength,    // a valid header announcing more payload than any frame holds, nothing after it
  Any,               // as rateFault: each hit picks one of the kinds above at random
};

inline HardwareInfo DefaultHardwareInfo(int16_t serialNumber) {
  HardwareInfo hw;
  hw.sensorTypeCode = 356121;
  hw.articleCode = 571745;
  hw.serialNumber = serialNumber;
  hw.firmwareVersion = 402;
  hw.pixelCount = 1024;
  hw.videoRange = 1024;
  return hw;
}

struct SensorConfig {
  // --- identity -------------------------------------------------------------
  // Parameter word of the echo and firmware-info replies. HardwareInfo carries
  // its own copy (hardware.serialNumber) so a test can make them disagree.
  uint16_t serialNumber = 1234;
  // Sent zero-padded to 80 bytes (longer text is cut).
  std::string firmwareInfo = "TORIX-CAM.V4.02 17.03.2016 SIM";
  HardwareInfo hardware = DefaultHardwareInfo(1234);

  // --- start contents -------------------------------------------------------
  // The model works on these two in place: after construction they are the
  // sensor's live RAM and EEPROM sets (commands 1 and 3 write them). The line
  // starts at the baud index ram.rs232Baudrate.
  ParameterSet ram;
  ParameterSet eeprom;
  // Start of XFLASH page 1, copied in at construction; the rest of XFLASH
  // starts erased (0xFF).
  CalibrationRecord calibration = [] {
    CalibrationRecord r;
    r.serialNo = 1234;
    return r;
  }();

  // --- timing ---------------------------------------------------------------
  double replyLatencyS = 0.002;  // request complete -> reply due
  double triggerPeriodS = 0.1;   // IN0 trigger period for rs232Mode 1 frames

  // --- optical scene ----------------------------------------------------------
  // Object sizes are in pixels of a 1024-pixel line and scale with pixelCount.
  double objectPeriodS = 8.0;          // one full sine swing; 0 = standing still
  double objectAmplitudePx = 150.0;    // swing around the line centre
  double objectWidthPx = 200.0;        // shadow width
  double noiseAmplitude = 0.01;        // fraction of full scale
  uint32_t randomSeed = 12345;
  bool objectPresent = true;           // false: the light path is uncovered
  // Input code reported in every frame (0 none, 1 IN0, 2 IN1, 3 both, 4
  // housing button); IN0 also shows briefly after each simulated trigger.
  uint16_t inputState = 0;
  // IN0 is switched on for the second half of every period, the way a slow
  // machine cycle would; 0 leaves it to the trigger pulses alone.
  double in0TogglePeriodS = 6.0;

  // --- fault injection --------------------------------------------------------
  // Each complete request pops one scripted fault first; when the queue is
  // empty, rateFault hits with probability faultRate (seeded RNG).
  std::deque<Fault> scriptedFaults;
  // Each frame sent on an IN0 trigger pops one of these (None: sent intact);
  // NoReply and DropConnection lose the frame, an error reply replaces it.
  std::deque<Fault> scriptedTriggerFaults;
  Fault rateFault = Fault::None;
  double faultRate = 0.0;
  // Samples a video reply carries; fewer than the line's 256 make a short
  // reply whose header and checksum are right.
  size_t videoReplySamples = 256;
  double delayedReplyS = 0.5;
};

}  // namespace torix::sim
