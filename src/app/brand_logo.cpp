/*
 * Draws the brand strip from a table: the variant picks one row, which gives the box colour, the
 * picture and its place, and the position and size of each text. ShowBrandLogo sets up the
 * existing box and picture controls, then creates the texts through AddLogoText. The version text
 * is whatever sensor.identity.firmwareType holds at the time of the call, so the sensor's identity
 * has to be filled in before.
 */
#include "app/brand_logo.h"

#include <array>
#include <filesystem>

#include "app/app.h"

namespace torix {
namespace {

struct TextPos {
  int left, top, points;
};

struct BrandVariant {
  uint32_t boxColor;
  const char* bitmap;  // nullptr: picture hidden
  int pictureLeft, pictureTop;
  // textBg repeats boxColor in each row, so the text controls blend into the box; change both
  // together.
  uint32_t textColor, textBg;
  bool brandLines;
  std::array<TextPos, 3> brand;
  TextPos name, version;
};

// Indexed by variant, in step with kBrandTexts and the range check in ShowBrandLogo: a new row
// needs all three changed. Row 0 has brandLines false, so its empty positions are not used.
constexpr BrandVariant kVariants[] = {
    {0xFFFFFF, nullptr, 0, 0, 0x000000, 0xFFFFFF, false, {}, {30, 23, 18}, {190, 28, 12}},
    {0xFFFFFF, "logo_brand1.bmp", 700, 10, 0x000000, 0xFFFFFF, true,
     {{{585, 10, 12}, {549, 26, 12}, {622, 41, 12}}}, {30, 23, 18}, {190, 28, 12}},
    {0x0080FF, "logo_brand2.bmp", 300, 10, 0xFFFFFF, 0x0080FF, true,
     {{{15, 10, 11}, {15, 25, 11}, {15, 40, 11}}}, {300, 35, 18}, {460, 42, 11}},
    {0xFFFFFF, "logo_brand3.bmp", 680, 7, 0x808080, 0xFFFFFF, true,
     {{{15, 14, 11}, {15, 30, 11}, {15, 44, 11}}}, {270, 38, 18}, {430, 44, 12}},
};

// Brand configuration: company line, telephone line, web line per brand.
// Neutral placeholders of our own; a branded build replaces them.
constexpr std::array<std::array<const char*, 3>, 4> kBrandTexts = {{
    {{"", "", ""}},
    {{"Lineworks Sensor Systems", "Tel. +00 (0)000 000000", "www.lineworks.example"}},
    {{"Lineworks Sensor Systems", "Tel. +00 (0)000 000000", "www.lineworks.example"}},
    {{"Lineworks Sensor Systems", "Tel. +00 (0)000 000000", "www.lineworks.example"}},
}};

}  // namespace

void AddLogoText(App& app, uint32_t bgColor, uint32_t textColor, const std::string& text,
                 int left, int top, int pointSize) {
  // Counts on across all calls so that no two controls share a name: if variant 2 is drawn first,
  // its brand lines become brandText1 to 3, the name brandText4 and the version brandText5.
  static int serial = 0;
  Platform::TextCtrlStyle style;
  style.pointSize = pointSize;
  style.textColor = textColor;
  style.bgColor = bgColor;
  style.tooltip = kBuildText;
  // NewTextCtrl takes top before left, the reverse of this function's own parameters.
  app.ui.NewTextCtrl(app.panels.mainPanel, "brandText" + std::to_string(++serial), text, top, left,
                     style);
}

void ShowBrandLogo(App& app, int32_t variant) {
  if (variant < 0 || variant > 3) return;
  const BrandVariant& v = kVariants[variant];
  Platform& ui = app.ui;
  ui.SetCtrlAttribute("logoBox", Attr::FrameColor, v.boxColor);
  if (v.bitmap == nullptr) {
    ui.SetCtrlAttribute("logoPicture", Attr::Visible, 0);
  } else {
    ui.SetCtrlAttribute("logoPicture", Attr::Left, v.pictureLeft);
    ui.SetCtrlAttribute("logoPicture", Attr::Top, v.pictureTop);
    // A missing bitmap leaves the picture empty; nothing to report.
    ui.DisplayImageFile("logoPicture", (std::filesystem::path(ui.ProgramDir()) / v.bitmap).string());
  }
  if (v.brandLines) {
    for (size_t i = 0; i < 3; ++i) {
      const TextPos& p = v.brand[i];
      AddLogoText(app, v.textBg, v.textColor, kBrandTexts[variant][i], p.left, p.top, p.points);
    }
  }
  AddLogoText(app, v.textBg, v.textColor, kProductName, v.name.left, v.name.top, v.name.points);
  AddLogoText(app, v.textBg, v.textColor, app.sensor.identity.firmwareType, v.version.left,
              v.version.top, v.version.points);
}

}  // namespace torix
