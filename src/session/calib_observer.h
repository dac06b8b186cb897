// What the calibration and hardware operations tell whoever shows them: the
// steps of an XFLASH write, the slopes, the calibration record, the hardware
// description, and the files the user picks. The session calls these at the
// moments the window used to write its controls.
#pragma once

#include <string>

#include "protocol/calibration_record.h"

namespace torix {

class CalibObserver {
 public:
  virtual ~CalibObserver() = default;
  // A step of a long XFLASH write, shown until its result replaces it.
  virtual void Progress(const std::string& text) { (void)text; }
  // A slope proposed for saving, now calib.newSlope (µm per pixel).
  virtual void NewSlopeChanged(double slope) { (void)slope; }
  // The slope in use, now calib.currentSlope (µm per pixel).
  virtual void SlopeInUseChanged(double slope) { (void)slope; }
  // The calibration record to show, with `slopeShown` as its slope: the
  // record's own or the one in use, as the operation says.
  virtual void CalibRecordChanged(const CalibrationRecord& record, double slopeShown) {
    (void)record;
    (void)slopeShown;
  }
  // A calibration file was loaded (calib.calibFilePath) or, when !loaded,
  // none is.
  virtual void CalibFileLoaded(bool loaded) { (void)loaded; }
  // One line of the hardware description, now identity.hwDescriptionText[line].
  virtual void HwDescriptionLineChanged(int line, const std::string& text) {
    (void)line;
    (void)text;
  }
  // Where a file goes or comes from. False: the user chose none, and nothing
  // is read or written; a face that cannot ask chooses none.
  virtual bool ChooseCalibFile(std::string* path) {
    (void)path;
    return false;
  }
  virtual bool ChooseHwInfoFile(std::string* path) {
    (void)path;
    return false;
  }
};

}  // namespace torix
