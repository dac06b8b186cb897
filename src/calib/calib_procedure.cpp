/*
 * Derives slopes in micrometres per pixel and moves them through two stages. A reference
 * measurement, the factory page or typed input sets newSlope by way of ProposeSlope, which also
 * tells the observer. AdoptNewSlope then copies newSlope into currentSlope and the parameter set.
 * State lives in the session's calib, so a later proposal replaces an earlier one.
 */
#include "calib/calib_procedure.h"

#include "calib/xflash.h"
#include "params/fixed_point.h"
#include "platform/area_log.h"
#include "protocol/calibration_record.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

void ProposeSlope(SensorSession& sensor, double slope) {
  sensor.calib.newSlope = slope;
  sensor.observers.calib->NewSlopeChanged(slope);
}

}  // namespace

bool HaveNewSlope(const CalibState& calib) { return calib.newSlope > 0.0; }

bool ProposeSlopeFromReference(SensorSession& sensor, double referenceMm) {
  // The negated test also turns away NaN, which a plain <= 0 would let through.
  if (!(referenceMm > 0.0)) return false;
  const uint16_t pixels = sensor.measurement.measValue;
  // Zero pixels would divide to infinity, which HaveNewSlope would accept as a proposal.
  if (pixels == 0) return false;
  TORIX_LOG(Calib) << "reference " << referenceMm << " mm over " << pixels << " pixels";
  // Millimetres become micrometres first: 10 mm over 500 pixels gives 10000 / 500 = 20 um/pixel.
  ProposeSlope(sensor, referenceMm * 1000.0 / pixels);
  return true;
}

bool AdoptNewSlope(SensorSession& sensor) {
  CalibState& calib = sensor.calib;
  if (!HaveNewSlope(calib)) {
    ReportStatus(sensor, "No new calibration value to save!");
    return false;
  }
  ReportStatus(sensor, "SAVE new calibration value to RAM ...");
  calib.currentSlope = calib.newSlope;
  TORIX_LOG(Calib) << "new slope " << calib.currentSlope << " um/pixel taken into the set";
  sensor.observers.calib->SlopeInUseChanged(calib.currentSlope);
  // The set holds the slope as a scaled integer; ProposeFactoryRecord divides by the same scale.
  sensor.params.set.umSlope = TruncateToU32(calib.currentSlope * kSlopeScale);
  return true;
}

void ProposeFactoryRecord(SensorSession& sensor, const uint8_t* page) {
  CalibState& calib = sensor.calib;
  calib.record = DecodeCalibrationRecord(page);
  ProposeSlope(sensor, calib.record.umSlope / kSlopeScale);
  sensor.observers.calib->CalibRecordChanged(calib.record, calib.currentSlope);
}

void TakeTypedSlope(SensorSession& sensor, double slope) {
  // Set before proposing, so the observer finds both slopes equal; the set's umSlope waits for
  // AdoptNewSlope.
  sensor.calib.currentSlope = slope;
  ProposeSlope(sensor, slope);
}

bool ReadFactorySlope(SensorSession& sensor) {
  // An exchange waiting for its reply runs this press: its buffers are in use.
  if (sensor.link.Busy()) {
    ReportStatus(sensor, "Link busy - factory setting not read!");
    return false;
  }
  uint8_t page[kCalibrationRecordSize] = {};
  if (!XflashReadCalibPage(sensor, page, kCalibrationRecordSize)) return false;
  ProposeFactoryRecord(sensor, page);
  return true;
}

}  // namespace torix
