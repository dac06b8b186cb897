#include "calib/xflash_sequence.h"

#include <string>

#include "app/app.h"
#include "calib/calib_fields.h"
#include "calib/xflash.h"
#include "params/fixed_point.h"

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
  Progress(App& app, int pages) : app_(app), pages_(pages) {}
  void Show(const char* doing, int page) {
    app_.ui.SetCtrlText("statusLine", std::string("XFLASH write: ") + doing + " page " +
                                          std::to_string(page) + " of " +
                                          std::to_string(pages_) + " ...");
  }

 private:
  App& app_;
  int pages_;
};

// The erase failure text alone does not say which page failed; where the
// sequence stops matters to whoever has to repeat it.
LinkResult ErasePage(App& app, uint16_t address) {
  const LinkResult erased = XflashErasePage(app, address);
  if (erased) return erased;
  ShowStatus(app, app.session.statusText + " (XFLASH-PAGE" +
                      std::to_string(XflashPageOfAddress(address)) + ")");
  return erased;
}

LinkResult WriteHeaderPart(App& app, Progress& progress) {
  progress.Show("erasing", 1);
  const LinkResult erased = ErasePage(app, kXflashCalibPage);
  app.ui.Delay(kStepPauseS);
  if (!erased) return erased;

  CalibState& calib = app.calib;
  const CalibFieldValues fields = ReadCalibRecordFields(app, calib.record);
  calib.record = fields.record;
  calib.currentSlope = fields.slope;
  const auto bytes = EncodeCalibrationRecord(calib.record);
  progress.Show("writing", 1);
  const LinkResult written = XflashWriteCalibPage(app, bytes.data(), kCalibrationRecordSize);
  // The slope in use follows the header as the user wrote it.
  calib.newSlope = 0.0;
  app.ui.SetCtrlDouble("NUMslope", calib.currentSlope);
  app.ui.SetCtrlDouble("newSlopeIndicator", calib.newSlope);
  app.ui.Delay(kStepPauseS);
  return written;
}

LinkResult WriteLookupPart(App& app, Progress& progress, int firstPage) {
  CalibState& calib = app.calib;
  if (calib.calibFileLoaded != 1) {
    app.ui.MessagePopup("Info", kTextNoCalibFileForLookup);
    return LinkError::Refused;
  }
  const int pages = LookupPages(calib.record.xfSize);
  // A header typed bigger than the file's table must not send what the file
  // never held.
  if (calib.lookupWords < pages * (kPageBytes / 2)) {
    app.ui.MessagePopup("Info", kTextNoCompleteLookup);
    return LinkError::Refused;
  }
  for (int k = 0; k < pages; ++k) {
    progress.Show("erasing", firstPage + k);
    const LinkResult erased = ErasePage(app, static_cast<uint16_t>(kFirstLookupPage + k * kPageStep));
    app.ui.Delay(kStepPauseS);
    if (!erased) return erased;
  }
  for (int k = 0; k < pages; ++k) {
    progress.Show("writing", firstPage + k);
    const uint8_t* block = calib.lookupTable.data() + static_cast<size_t>(k) * kPageBytes;
    const LinkResult written =
        XflashWriteBlock(app, static_cast<uint16_t>(kFirstLookupPage + k * kPageStep), block, kPageBytes);
    app.ui.Delay(kStepPauseS);
    if (!written) return written;
  }
  return {};
}

}  // namespace

LinkResult WriteXflash(App& app, bool header, bool lookup) {
  // The header part takes the lookup size from its field before the lookup
  // part runs, so the page count comes from there too.
  const uint16_t xfSize = header ? static_cast<uint16_t>(app.ui.GetCtrlInt("calibLookupSize"))
                                 : app.calib.record.xfSize;
  const int lookupPages = lookup ? LookupPages(xfSize) : 0;
  Progress progress(app, (header ? 1 : 0) + lookupPages);
  app.ui.SetWaitCursor(true);
  LinkResult result;
  if (header) result = WriteHeaderPart(app, progress);
  if (result && lookup) result = WriteLookupPart(app, progress, header ? 2 : 1);
  app.ui.SetWaitCursor(false);
  return result;
}

LinkResult ReadXflash(App& app) {
  uint8_t page[kCalibrationRecordSize] = {};
  if (const LinkResult read = XflashReadCalibPage(app, page, kCalibrationRecordSize); !read) return read;
  CalibState& calib = app.calib;
  calib.record = DecodeCalibrationRecord(page);
  calib.currentSlope = calib.record.umSlope / kSlopeScale;
  ShowCalibRecordFields(app, calib.record, calib.currentSlope);
  return {};
}

}  // namespace torix
