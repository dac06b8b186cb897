#include "platform/control_table.h"

#include <array>

namespace torix {
namespace {

// Layout order: panel 1, panel 2, the six main pages, the two nested pages.
constexpr std::array<std::string_view, 10> kPanels = {
    "mainPanel",     "helpPanel",      "TabEvaluation", "TabLight",       "TabTrigger",
    "TabCalibration", "TabRecorder",   "TabConnection", "TabCalibAdjust", "TabCalibData"};

using K = ControlKind;
// Minimal inventory; the full one is compiled from every page of the window.
constexpr ControlSpec kControls[] = {
    {"mainPanel", "TABmain", K::Tab},
    {"TabCalibration", "TABcalib", K::Tab},
    {"mainPanel", "statusLine", K::TextMessage},
    {"mainPanel", "comPortIndicator", K::NumericDisplay},
    {"mainPanel", "ipAddressIndicator", K::TextMessage},
    {"helpPanel", "helpTextBox", K::TextBox},
    {"TabConnection", "connectionLog", K::TextBox},
};

}  // namespace

std::span<const std::string_view> PanelNames() { return kPanels; }
std::span<const ControlSpec> ControlTable() { return kControls; }

const ControlSpec* FindControl(std::string_view name) {
  for (const auto& c : kControls) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace torix
