// The brand strip at the top of the main window: coloured box, logo bitmap,
// three brand lines, the program name and the version.
#pragma once

#include <cstdint>
#include <string>

namespace torix {

struct App;

// The variant this build shows.
constexpr int32_t kBrandVariant = 2;

// Variants 0 (no brand) to 3; any other value leaves the strip as it is.
void ShowBrandLogo(App& app, int32_t variant);
// One text line of the strip, created on mainPanel; the build text is its
// tooltip.
void AddLogoText(App& app, uint32_t bgColor, uint32_t textColor, const std::string& text,
                 int left, int top, int pointSize);

}  // namespace torix
