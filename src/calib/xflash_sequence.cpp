#include "calib/xflash_sequence.h"

#include <string>

#include "calib/xflash.h"
#include "link/link_error_name.h"
#include "params/fixed_point.h"
#include "params/logged_write.h"
#include "platform/area_log.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

constexpr double kStepPauseS = 0.1;
constexpr uint16_t kFirstLookupPage = 0x1200;
constexpr uint16_t kPageStep = 0x100;
constexpr uint16_t kPageBytes = 512;

// A page of the lookup table per 256 words: four for 1024 words (and any size
// but 2048), eight for 2048.
int LookupPages(uint16_t xfSize) { return xfSize == 2048 ? 8 : 4; }

// The user sees the write go on page by page; each step's own result text
// replaces this once the step is done.
class Progress {
 public:
  Progress(SensorSession& sensor, int pages) : sensor_(sensor), pages_(pages) {}
  void Show(const char* doing, int page) {
    sensor_.observers.calib->Progress(std::string("XFLASH write: ") + doing + " page " +
                                      std::to_string(page) + " of " + std::to_string(pages_) +
                                      " ...");
  }

 private:
  SensorSession& sensor_;
  int pages_;
};

// The erase failure text alone does not say which page failed; where the
// sequence stops matters to whoever has to repeat it.
LinkResult ErasePage(SensorSession& sensor, uint16_t address) {
  const LinkResult erased = XflashErasePage(sensor, address);
  if (erased) return erased;
  ReportStatus(sensor, sensor.session.statusText + " (XFLASH-PAGE" +
                           std::to_string(XflashPageOfAddress(address)) + ")");
  return erased;
}

LinkResult WriteHeaderPart(SensorSession& sensor, const XflashHeader& header, Progress& progress) {
  progress.Show("erasing", 1);
  const LinkResult erased = ErasePage(sensor, kXflashCalibPage);
  sensor.system.Delay(kStepPauseS);
  if (!erased) return erased;

  CalibState& calib = sensor.calib;
  calib.record = header.record;
  calib.currentSlope = header.slope;
  const auto bytes = EncodeCalibrationRecord(calib.record);
  progress.Show("writing", 1);
  const LinkResult written = XflashWriteCalibPage(sensor, bytes.data(), kCalibrationRecordSize);
  // The slope in use follows the header as the user wrote it.
  calib.newSlope = 0.0;
  sensor.observers.calib->SlopeInUseChanged(calib.currentSlope);
  sensor.observers.calib->NewSlopeChanged(calib.newSlope);
  sensor.system.Delay(kStepPauseS);
  return written;
}

LinkResult WriteLookupPart(SensorSession& sensor, Progress& progress, int firstPage) {
  CalibState& calib = sensor.calib;
  if (calib.calibFileLoaded != 1) {
    sensor.observers.status->Message("Info", kTextNoCalibFileForLookup);
    return LinkError::Refused;
  }
  const int pages = LookupPages(calib.record.xfSize);
  // A header typed bigger than the file's table must not send what the file
  // never held.
  if (calib.lookupWords < pages * (kPageBytes / 2)) {
    sensor.observers.status->Message("Info", kTextNoCompleteLookup);
    return LinkError::Refused;
  }
  for (int k = 0; k < pages; ++k) {
    progress.Show("erasing", firstPage + k);
    const LinkResult erased =
        ErasePage(sensor, static_cast<uint16_t>(kFirstLookupPage + k * kPageStep));
    sensor.system.Delay(kStepPauseS);
    if (!erased) return erased;
  }
  for (int k = 0; k < pages; ++k) {
    progress.Show("writing", firstPage + k);
    const uint8_t* block = calib.lookupTable.data() + static_cast<size_t>(k) * kPageBytes;
    const LinkResult written = XflashWriteBlock(
        sensor, static_cast<uint16_t>(kFirstLookupPage + k * kPageStep), block, kPageBytes);
    sensor.system.Delay(kStepPauseS);
    if (!written) return written;
  }
  return {};
}

// The calibration record's fields that the header changes, and the lookup
// table as a whole (its words are too many for a log line).
std::vector<WriteLogField> XflashFields(const CalibState& calib, const XflashHeader* header,
                                        bool lookup) {
  std::vector<WriteLogField> fields;
  if (header) {
    const CalibrationRecord& a = calib.record;
    const CalibrationRecord& b = header->record;
    const struct {
      const char* key;
      int64_t before;
      int64_t after;
    } values[] = {
        {"hw-type", a.hwType, b.hwType},
        {"objective", a.objectiveCode, b.objectiveCode},
        {"serial-no", a.serialNo, b.serialNo},
        {"xf-size", a.xfSize, b.xfSize},
        {"um-Slope", a.umSlope, b.umSlope},
        {"object-distance-um", a.objectDistanceUm, b.objectDistanceUm},
        {"field-size-um", a.fieldSizeUm, b.fieldSizeUm},
    };
    for (const auto& v : values) {
      if (v.before != v.after) fields.push_back({v.key, JsonNumber(v.before), JsonNumber(v.after)});
    }
  }
  if (lookup) {
    fields.push_back({"lookup-table", kJsonNull, JsonNumber(calib.lookupWords)});
  }
  return fields;
}

}  // namespace

LinkResult WriteXflash(SensorSession& sensor, const XflashHeader* header, bool lookup) {
  // The header part takes the lookup size from its field before the lookup
  // part runs, so the page count comes from there too.
  const uint16_t xfSize = header ? header->record.xfSize : sensor.calib.record.xfSize;
  const int lookupPages = lookup ? LookupPages(xfSize) : 0;
  if (WriteLogRefuses(sensor)) return LinkError::Refused;
  const std::vector<WriteLogField> fields = XflashFields(sensor.calib, header, lookup);
  Progress progress(sensor, (header ? 1 : 0) + lookupPages);
  sensor.observers.link->LongWait(true);
  LinkResult result;
  if (header) result = WriteHeaderPart(sensor, *header, progress);
  if (result && lookup) result = WriteLookupPart(sensor, progress, header ? 2 : 1);
  sensor.observers.link->LongWait(false);
  TORIX_LOG(Calib) << "XFLASH write" << (header ? " header" : "") << (lookup ? " lookup" : "")
                   << ": " << LinkErrorName(result.error());
  // A lookup part refused before anything of it went out wrote nothing.
  if (header || result.error() != LinkError::Refused) {
    EnterWrite(sensor, kWriteTargetXflash, fields, result);
  }
  return result;
}

LinkResult ReadXflash(SensorSession& sensor) {
  uint8_t page[kCalibrationRecordSize] = {};
  if (const LinkResult read = XflashReadCalibPage(sensor, page, kCalibrationRecordSize); !read) {
    TORIX_LOG(Calib) << "XFLASH calibration page not read: " << LinkErrorName(read.error());
    return read;
  }
  CalibState& calib = sensor.calib;
  calib.record = DecodeCalibrationRecord(page);
  calib.currentSlope = calib.record.umSlope / kSlopeScale;
  TORIX_LOG(Calib) << "XFLASH calibration page read, slope " << calib.currentSlope << " um/pixel";
  sensor.observers.calib->CalibRecordChanged(calib.record, calib.currentSlope);
  return {};
}

}  // namespace torix
