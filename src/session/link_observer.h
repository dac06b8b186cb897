// What the link, the identification and the parameter and calibration reads
// tell whoever shows them. The session calls these at the moments the
// window used to write its controls; a face that shows nothing of a kind
// keeps the do-nothing default.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/calibration_record.h"

namespace torix {

class LinkObserver {
 public:
  virtual ~LinkObserver() = default;

  // ---- the link -------------------------------------------------------------
  // One line of the connection log (the face adds the line break).
  virtual void LogLine(const std::string& text) { (void)text; }
  // The serial port a link is being opened on.
  virtual void SerialPortChosen(uint16_t port) { (void)port; }
  // Something that may take seconds is under way (true) or over (false).
  virtual void LongWait(bool waiting) { (void)waiting; }
  // The stored link has been opened (or failed to open), before identifying.
  virtual void StoredLinkOpened(bool open) { (void)open; }
  // The link's fault: messages in red and the sensor's buttons dimmed
  // (true), or both undone (false).
  virtual void LinkFault(bool fault) { (void)fault; }
  // Only the messages in red (true) or back in black (false).
  virtual void MessagesInRed(bool red) { (void)red; }

  // ---- the identification -----------------------------------------------------
  // The echo went unanswered: the connection settings come to the front and
  // cannot be accepted.
  virtual void SensorSilent() {}
  // The firmware's own text, as read.
  virtual void FirmwareInfoRead(const std::string& info) { (void)info; }
  // The video graph spans this many pixels.
  virtual void VideoPixelSpan(int pixelCount) { (void)pixelCount; }
  // Decimal places of the millimetre indicators.
  virtual void MmDecimals(int decimals) { (void)decimals; }
  // The sensor keeps a threshold of its own: the threshold target is offered.
  virtual void ThresholdTargetOffered() {}
  // The pixel and millimetre scales of this sensor are set: the graphs and
  // indicators follow them in the unit the face shows.
  virtual void ScaleChanged() {}

  // ---- parameters and calibration ---------------------------------------------------
  // The stored threshold curve is about to be read: the video graph shows.
  virtual void StoredCurveDue() {}
  // A parameter set arrived (from the sensor or a file), as it came.
  virtual void ParameterSetArrived() {}
  // The identified sensor was compared with its reference set: `changed`
  // when it differs (the sensor works, but someone changed it).
  virtual void ReferenceCompared(bool changed) { (void)changed; }
  // A step of a long operation, shown until its result replaces it.
  virtual void Progress(const std::string& text) { (void)text; }
  // The slope in use and the new slope of a calibration (µm per pixel).
  virtual void SlopesInUse(double current, double newSlope) {
    (void)current;
    (void)newSlope;
  }
  // The calibration record, with the slope in use (µm per pixel).
  virtual void CalibRecordRead(const CalibrationRecord& record, double slope) {
    (void)record;
    (void)slope;
  }
};

// The face that shows nothing of the link.
inline LinkObserver& QuietLinkObserver() {
  static LinkObserver quiet;
  return quiet;
}

}  // namespace torix
