// The calibration and hardware operations' results on the window's
// controls, and the window's file dialogs for them.
#pragma once

#include <string>

#include "session/calib_observer.h"

namespace torix {

struct App;

// The text box the hardware description lines show in.
inline constexpr const char* kHwDescriptionBox = "hwDescriptionText";

class CalibWindow final : public CalibObserver {
 public:
  explicit CalibWindow(App& app) : app_(app) {}

  // In the status line, like every message.
  void Progress(const std::string& text) override;
  void NewSlopeChanged(double slope) override;
  void SlopeInUseChanged(double slope) override;
  void CalibRecordChanged(const CalibrationRecord& record, double slopeShown) override;
  void CalibFileLoaded(bool loaded) override;
  void HwDescriptionLineChanged(int line, const std::string& text) override;
  bool ChooseCalibFile(std::string* path) override;
  bool ChooseHwInfoFile(std::string* path) override;

 private:
  App& app_;
};

}  // namespace torix
