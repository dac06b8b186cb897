/*
 * Implements CalibObserver on the window: notifications write straight to the controls, and the
 * two file questions open a dialog and report whether a file was chosen. The object holds only a
 * reference to App, which must outlive it.
 */
#include "app/calib/calib_window.h"

#include <vector>

#include "app/app.h"
#include "app/calib/calib_fields.h"
#include "calib/calib_file.h"
#include "calib/hw_defines.h"
#include "calib/hw_info_file.h"

namespace torix {
namespace {

constexpr const char* kNewSlopeIndicator = "newSlopeIndicator";
constexpr const char* kSlopeInUse = "NUMslope";
constexpr const char* kCalibFileText = "calibFileText";

FileSelectOptions CalibFileDialog(App& app) {
  FileSelectOptions options;
  options.startDir = app.ui.ProgramDir();
  options.defaultName = kCalibFileDefaultName;
  options.filter = "*.dat";
  options.fixedFilter = true;
  options.title = "TORIX-CAM Calibration-File";
  options.buttonLabel = "Load";
  options.save = false;
  options.allowMakeDir = true;
  return options;
}

FileSelectOptions HwInfoFileDialog(App& app) {
  FileSelectOptions options;
  options.startDir = app.ui.ProgramDir();
  options.defaultName = kHwInfoFileDefaultName;
  options.filter = "*.ini";
  options.fixedFilter = false;
  options.title = "Generate Hardware Info File";
  options.buttonLabel = "OK";
  options.save = true;
  options.allowMakeDir = true;
  return options;
}

}  // namespace

void CalibWindow::Progress(const std::string& text) { app_.ui.SetCtrlText("statusLine", text); }

void CalibWindow::NewSlopeChanged(double slope) { app_.ui.SetCtrlDouble(kNewSlopeIndicator, slope); }

// CC_NUMslope reads typed slopes from this same control, so typed and program-set slopes share one
// field.
void CalibWindow::SlopeInUseChanged(double slope) { app_.ui.SetCtrlDouble(kSlopeInUse, slope); }

void CalibWindow::CalibRecordChanged(const CalibrationRecord& record, double slopeShown) {
  ShowCalibRecordFields(app_, record, slopeShown);
}

void CalibWindow::CalibFileLoaded(bool loaded) {
  // The path is not passed in, so it must be stored before this is called with true.
  app_.ui.SetCtrlText(kCalibFileText, loaded ? app_.calib.calibFilePath : kTextNoCalibFile);
}

void CalibWindow::HwDescriptionLineChanged(int line, const std::string& text) {
  Platform& ui = app_.ui;
  // Keep whatever other lines the box holds (the parameter gateway rewrites
  // line 1 on its own); only a box shorter than five lines is rebuilt.
  const int have = ui.GetNumTextBoxLines(kHwDescriptionBox);
  if (have > line) {
    ui.ReplaceTextBoxLine(kHwDescriptionBox, line, text);
    return;
  }
  std::vector<std::string> lines;
  for (int i = 0; i < have; ++i) lines.push_back(ui.GetTextBoxLine(kHwDescriptionBox, i));
  lines.resize(kHwDescriptionLines);
  lines[static_cast<size_t>(line)] = text;
  // Every line ends with a break, so empty last lines still count as lines.
  std::string joined;
  for (const std::string& l : lines) joined += l + "\n";
  ui.SetCtrlText(kHwDescriptionBox, joined);
}

bool CalibWindow::ChooseCalibFile(std::string* path) {
  // Zero and negative results both count as no file chosen.
  return app_.ui.FileSelectPopup(CalibFileDialog(app_), path) > 0;
}

bool CalibWindow::ChooseHwInfoFile(std::string* path) {
  return app_.ui.FileSelectPopup(HwInfoFileDialog(app_), path) > 0;
}

}  // namespace torix
