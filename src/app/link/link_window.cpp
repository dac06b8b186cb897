/*
 * Puts what the link and the identification report onto the window: log text, colours, indicators,
 * axis ranges and control states. Each method writes straight through to the window or hands over
 * to a helper, and the class keeps no state besides the App reference, so the App must outlive it.
 * MessagesInRed and ReferenceCompared set the same two text colours, so the later call decides
 * what is seen.
 */
#include "app/link/link_window.h"

#include "app/app.h"
#include "app/link/connection_page.h"
#include "app/params/para_gui.h"
#include "app/params/parameter_transfer_buttons.h"
#include "app/startup_trace.h"
#include "params/parameter_transfer.h"

namespace torix {
namespace {

constexpr const char* kStatusLine = "statusLine";
constexpr const char* kConnectionLog = "connectionLog";
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlack = 0x000000;
// A changed sensor still works: not the red of a fault.
constexpr uint32_t kOrange = 0xFF8000;

// Indicators that show millimetres with the hardware's decimal places.
constexpr const char* kMmIndicators[] = {"measValueMmDisplay", "upperTolMmDisplay",
                                         "lowerTolMmDisplay",  "teachMmDisplay",
                                         "upperTolMmEval",     "lowerTolMmEval"};

}  // namespace

void LinkWindow::LogLine(const std::string& text) {
  app_.ui.AppendTextBox(kConnectionLog, text + "\n");
}

void LinkWindow::SerialPortChosen(uint16_t port) { app_.ui.SetCtrlInt("comPortIndicator", port); }

void LinkWindow::LongWait(bool waiting) { app_.ui.SetWaitCursor(waiting); }

void LinkWindow::StoredLinkOpened(bool open) { TraceStartup(open ? "link open" : "link not open"); }

void LinkWindow::LinkFault(bool fault) { ShowLinkFault(app_, fault ? 1 : 0); }

// Passing false gives black whatever the colour was before, so it also clears the orange of a
// changed sensor.
void LinkWindow::MessagesInRed(bool red) {
  for (const char* text : {kStatusLine, kConnectionLog}) {
    app_.ui.SetCtrlAttr(text, Attr::TextColor, red ? kRed : kBlack);
  }
}

// The button stays dimmed until other code enables it; no method of this class does.
void LinkWindow::SensorSilent() {
  BringConnectionPageForward(app_);
  app_.ui.SetCtrlAttr("CBTNAcceptComSetting", Attr::Dimmed, 1);
}

void LinkWindow::FirmwareInfoRead(const std::string& info) {
  app_.ui.SetCtrlAttrText(kStatusLine, Attr::Tooltip, info);
}

// Pixels are counted from 1, so a line of 2048 pixels spans 1 to 2048.
void LinkWindow::VideoPixelSpan(int pixelCount) {
  app_.ui.SetAxisRange("GRAPHVideo", Axis::X, 1.0, pixelCount);
}

void LinkWindow::MmDecimals(int decimals) {
  for (const char* name : kMmIndicators) app_.ui.SetCtrlAttr(name, Attr::Precision, decimals);
}

// The value is set before the control is enabled, so it is already 1 when the user can first
// change it.
void LinkWindow::ThresholdTargetOffered() {
  app_.ui.SetCtrlInt("BINSWTarget", 1);
  app_.ui.SetCtrlAttr("BINSWTarget", Attr::Dimmed, 0);
}

// The unit switch says whether the new scale is shown in millimetres.
void LinkWindow::ScaleChanged() { ApplyDisplayUnit(app_, AxisLabelDecimals::Set); }

void LinkWindow::ReferenceCompared(bool changed) {
  for (const char* text : {kStatusLine, kConnectionLog}) {
    app_.ui.SetCtrlAttr(text, Attr::TextColor, changed ? kOrange : kBlack);
  }
}

}  // namespace torix
