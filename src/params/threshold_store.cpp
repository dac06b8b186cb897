#include "params/threshold_store.h"

#include <string>

#include "app/app.h"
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
  sensor.session.statusText = text;
  const LinkResult result = sensor.link.Request(command, percentage);
  if (!result) {
    ReportStatus(sensor, ByTransport(sensor, "VTHD-Write-Error:Timeout RS232-Line!",
                                     "VTHD-Write-Error:Timeout TCP-Server-error!"));
    return result;
  }
  ReportStatus(sensor, std::string(text) + " -> Ok!");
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

void StoreThresholdProcedure(App& app, uint16_t percentage, int32_t target) {
  ParameterState& p = app.params;
  p.autoThdCurve = p.scaledThdCurve;
  p.set.videoThdAuto = percentage;
  // Either store shows its outcome; the read-back below follows regardless.
  if (target == kTargetRam) {
    (void)StoreThresholdRam(app, percentage);
  } else {
    (void)StoreThresholdEeprom(app, percentage);
  }
  const std::string storeMessage = app.session.statusText;
  // Even after a failed store the sensor's curve is worth showing: it is
  // the one the sensor works with.
  app.system.DelayWithEventProcessing(kStoreSettleS);

  // The curve comes from the sensor; the PC never computes what it stores.
  if (!ReadVideoCurve(app, kStoredThreshold)) {
    // The store's own message must not hide that the read-back failed.
    ReportStatus(app);
    return;
  }
  app.session.statusText = storeMessage;  // the store's outcome stays the message
  p.autoThdCurve = p.storedThdCurve;
  app.observers.params->StoredThresholdCurveRead();
}

}  // namespace torix
