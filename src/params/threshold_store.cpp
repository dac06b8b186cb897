#include "params/threshold_store.h"

#include <string>

#include "params/logged_write.h"
#include "params/threshold_curve.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

// The sensor needs a moment to compute and store the curve before it can
// hand it out.
constexpr double kStoreSettleS = 0.2;

LinkResult StoreThreshold(SensorSession& sensor, uint8_t command, uint16_t percentage,
                          const char* text) {
  if (WriteLogRefuses(sensor)) return LinkError::Refused;
  const bool toRam = command == cmd::kThresholdToRam;
  std::vector<WriteLogField> fields{
      {"Video-Thd-Auto",
       HeldFieldJson(sensor, toRam ? kTargetRam : kTargetEeprom, &ParameterSet::videoThdAuto),
       JsonNumber(percentage)}};
  sensor.session.statusText = text;
  const LinkResult result = sensor.link.Request(command, percentage);
  if (!result) {
    ReportStatus(sensor, ByTransport(sensor, "VTHD-Write-Error:Timeout RS232-Line!",
                                     "VTHD-Write-Error:Timeout TCP-Server-error!"));
  } else {
    ReportStatus(sensor, std::string(text) + " -> Ok!");
  }
  EnterWrite(sensor, toRam ? kWriteTargetRam : kWriteTargetEeprom, std::move(fields), result);
  return result;
}

}  // namespace

LinkResult StoreThresholdRam(SensorSession& sensor, uint16_t percentage) {
  return StoreThreshold(sensor, cmd::kThresholdToRam, percentage,
                        "SAVE video-threshold to RAM ...");
}

LinkResult StoreThresholdEeprom(SensorSession& sensor, uint16_t percentage) {
  return StoreThreshold(sensor, cmd::kThresholdToEeprom, percentage,
                        "SAVE video-threshold to EEPROM ...");
}

void StoreThresholdProcedure(SensorSession& sensor, uint16_t percentage, int32_t target) {
  ParameterState& p = sensor.params;
  p.autoThdCurve = p.scaledThdCurve;
  p.set.videoThdAuto = percentage;
  // Either store shows its outcome; the read-back below follows regardless.
  if (target == kTargetRam) {
    (void)StoreThresholdRam(sensor, percentage);
  } else {
    (void)StoreThresholdEeprom(sensor, percentage);
  }
  const std::string storeMessage = sensor.session.statusText;
  // Even after a failed store the sensor's curve is worth showing: it is
  // the one the sensor works with.
  sensor.system.DelayWithEventProcessing(kStoreSettleS);

  // The curve comes from the sensor; the PC never computes what it stores.
  if (!ReadVideoCurve(sensor, kStoredThreshold)) {
    // The store's own message must not hide that the read-back failed.
    ReportStatus(sensor);
    return;
  }
  sensor.session.statusText = storeMessage;  // the store's outcome stays the message
  p.autoThdCurve = p.storedThdCurve;
  sensor.observers.params->StoredThresholdCurveRead();
}

}  // namespace torix
