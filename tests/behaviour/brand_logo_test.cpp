// The brand strip variants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/brand_logo.h"
#include "platform/control_table.h"
#include "support/headless/headless_platform.h"

namespace torix {
namespace {

// What a test compares of one brandText control: its text, its place and its font size.
struct Line {
  std::string text;
  int top, left, points;
};

class BrandLogoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With no such folder there is no bitmap to find, which MissingBitmapLeavesThePictureEmpty
    // relies on.
    ui.SetProgramDir("/nonexistent-dir");
    app.panels.mainPanel = ui.LoadPanel(0, "layout", 1);
    // A colour that no variant tested here uses, so an untouched strip can be told from a drawn
    // one.
    ui.SetCtrlAttr("logoBox", Attr::FrameColor, 0x123456);
  }
  // Collects the brandText controls in the order of their numbers and skips the gaps, so the
  // result's size is the number of lines shown. It also checks the tooltip of each on the way.
  std::vector<Line> Lines() {
    std::vector<Line> lines;
    for (int i = 1; i < 100; ++i) {
      const std::string name = "brandText" + std::to_string(i);
      if (!ui.HasCtrl(name)) continue;
      const auto& s = ui.Control(name);
      lines.push_back({s.text, static_cast<int>(ui.GetCtrlAttr(name, Attr::Top)),
                       static_cast<int>(ui.GetCtrlAttr(name, Attr::Left)), s.pointSize});
      EXPECT_EQ(ui.GetCtrlAttrText(name, Attr::Tooltip), "Build: V4.0.0  17/Mar/2016");
    }
    return lines;
  }

  // Declared before app, which is built from it.
  HeadlessPlatform ui;
  App app{ui};
};

TEST_F(BrandLogoTest, VariantTwoIsABlueStripWithWhiteText) {
  ShowBrandLogo(app, 2);
  EXPECT_EQ(ui.GetCtrlAttr("logoBox", Attr::FrameColor), 0x0080FF);
  EXPECT_EQ(ui.GetCtrlAttr("logoPicture", Attr::Left), 300);
  EXPECT_EQ(ui.GetCtrlAttr("logoPicture", Attr::Top), 10);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  // Each row is top, left and point size; the fourth, {35, 300, 18}, is the program name, level
  // with the picture's left edge.
  const int expected[5][3] = {{10, 15, 11}, {25, 15, 11}, {40, 15, 11}, {35, 300, 18}, {42, 460, 11}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(lines[i].top, expected[i][0]) << i;
    EXPECT_EQ(lines[i].left, expected[i][1]) << i;
    EXPECT_EQ(lines[i].points, expected[i][2]) << i;
  }
  EXPECT_EQ(lines[3].text, "TORIX-LineView");
  EXPECT_EQ(lines[4].text, "V4.0");
  // Goes over the controls again because Line carries no colours.
  for (int i = 1; i < 100; ++i) {
    const std::string name = "brandText" + std::to_string(i);
    if (!ui.HasCtrl(name)) continue;
    EXPECT_EQ(ui.GetCtrlAttr(name, Attr::TextColor), 0xFFFFFF);
    EXPECT_EQ(ui.GetCtrlAttr(name, Attr::TextBgColor), 0x0080FF);
  }
}

TEST_F(BrandLogoTest, VariantZeroHidesThePictureAndShowsOnlyTheProgramLines) {
  ShowBrandLogo(app, 0);
  EXPECT_EQ(ui.GetCtrlAttr("logoPicture", Attr::Visible), 0);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].left, 30);
  EXPECT_EQ(lines[0].top, 23);
  EXPECT_EQ(lines[1].left, 190);
}

TEST_F(BrandLogoTest, UnknownVariantsChangeNothing) {
  // One number above and one below the variants the other tests draw.
  for (int variant : {4, -1}) {
    ShowBrandLogo(app, variant);
    EXPECT_EQ(ui.GetCtrlAttr("logoBox", Attr::FrameColor), 0x123456);
    EXPECT_TRUE(Lines().empty());
  }
}

TEST_F(BrandLogoTest, MissingBitmapLeavesThePictureEmpty) {
  ShowBrandLogo(app, 3);
  EXPECT_EQ(ui.Control("logoPicture").imagePath, "");
  // The picture is placed even though its file was not found.
  EXPECT_EQ(ui.GetCtrlAttr("logoPicture", Attr::Left), 680);
}

}  // namespace
}  // namespace torix
