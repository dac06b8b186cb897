// The link and the identification as the window shows them: the connection
// log, the status colours, and the indicators and graphs the sensor's
// hardware sets up.
#pragma once

#include <cstdint>
#include <string>

#include "session/link_observer.h"

namespace torix {

struct App;

class LinkWindow final : public LinkObserver {
 public:
  explicit LinkWindow(App& app) : app_(app) {}

  void LogLine(const std::string& text) override;
  void SerialPortChosen(uint16_t port) override;
  void LongWait(bool waiting) override;
  void StoredLinkOpened(bool open) override;
  void LinkFault(bool fault) override;
  void MessagesInRed(bool red) override;
  void SensorSilent() override;
  void FirmwareInfoRead(const std::string& info) override;
  void VideoPixelSpan(int pixelCount) override;
  void MmDecimals(int decimals) override;
  void ThresholdTargetOffered() override;
  void ScaleChanged() override;
  void ReferenceCompared(bool changed) override;

 private:
  App& app_;
};

}  // namespace torix
