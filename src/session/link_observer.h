// What the link and the identification tell whoever shows them. The session
// calls these at the moments the window used to write its controls; a face
// that shows nothing of a kind keeps the do-nothing default. What the
// identification reads of parameters and calibration goes to those
// features' observers.
#pragma once

#include <cstdint>
#include <string>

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

  // The identified sensor was compared with its reference set: `changed`
  // when it differs (the sensor works, but someone changed it).
  virtual void ReferenceCompared(bool changed) { (void)changed; }
};

// The face that shows nothing of the link.
inline LinkObserver& QuietLinkObserver() {
  static LinkObserver quiet;
  return quiet;
}

}  // namespace torix
