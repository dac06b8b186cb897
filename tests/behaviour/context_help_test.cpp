// The help pop-up: text per control and where it opens.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/context_help.h"
#include "app/help_texts.h"
#include "platform/control_table.h"
#include "support/headless/headless_platform.h"

namespace torix {
namespace {

// Puts known rectangles under the pop-up's placement rules: T, P and R below are the frames that
// controls on tab pages are placed from. Their numbers differ, so an expected sum shows which
// frame went into it.
class ContextHelpTest : public ::testing::Test {
 protected:
  // The main panel is loaded first because its handle is the parent of the pop-up. Rectangles are
  // written as top, left, height, width, so T ends on the right at 10 + 380 = 390.
  void SetUp() override {
    app.panels.mainPanel = ui.LoadPanel(0, "layout", 1);
    app.panels.helpPanel = ui.LoadPanel(app.panels.mainPanel, "layout", 2);
    app.panels.tabTrigger = ui.GetPanelHandleFromTabPage(kMainTab, kTabTrigger);
    ui.SetCtrlRect(kMainTab, {100, 10, 400, 380});          // T
    ui.SetPanelRect(app.panels.tabTrigger, {125, 12, 370, 376});  // P
    ui.SetCtrlRect("StringPortNumber", {60, 200, 24, 90});  // R
  }
  // Calls the help function directly instead of firing a window event, so placement and text are
  // tested apart from event dispatch.
  void RightClick(const std::string& control) {
    ShowContextHelp(app, CallbackArgs{ui.PanelOfCtrl(control), control, Event::RightClick, 0, 0});
  }
  Rect HelpRect() { return ui.GetPanelRect(app.panels.helpPanel); }

  // Comes before app, which is constructed from it.
  HeadlessPlatform ui;
  App app{ui};
};

// Works from the help table to the controls: an entry whose callback no control uses fails, while
// a control without help does not. The inner loop runs on after a match, so each control sharing
// the callback has its page checked.
TEST_F(ContextHelpTest, EveryHelpTextBelongsToAControlOfItsPage) {
  for (const HelpEntry& entry : HelpTable()) {
    bool found = false;
    for (const ControlSpec& c : ControlTable()) {
      if (c.callback == entry.callback) {
        found = true;
        EXPECT_EQ(c.panel, entry.page) << entry.callback;
      }
    }
    EXPECT_TRUE(found) << entry.callback;
  }
}

TEST_F(ContextHelpTest, PlacementByRule) {
  const Rect c{40, 30, 20, 120};  // the clicked control
  // Positions stay written as sums so the rule can be read from them. BTNRun gives top 40 + 25 =
  // 65 and left 30 + 120 + 5 = 155; NEDITEdgeRight gives left -290, to the left of the main
  // panel's origin.
  struct Case {
    const char* control;
    int top;
    int left;
  } cases[] = {
      {"SLIDEpower", 100 + 40 + 25, 10 + 380 + 5},        // tab page: right of the tab control
      {"CBTNTryToConnect", 100 + 40 + 25, 10 + 380 + 5},
      {"DROPopMode", 125 + 40 + 25, 12 + 120 + 5},        // the trigger page's own position
      {"STRINGipAddress", 60 + 40 + 25, 200 + 90 + 5},    // beside the port field
      {"BTNRun", 40 + 25, 30 + 120 + 5},                  // main panel: right of the control
      {"BTNSend", 40 - 25, 30 + 120 + 15},
      {"BTNGet", 40 - 45, 30 + 120 + 15},
      {"NEDITEdgeLeft", 40, 30 + 120 - 25},
      {"NEDITEdgeRight", 40, 30 - 120 - 200},
  };
  // The rectangle is set before the click because the position is worked out then. Nothing closes
  // the pop-up between cases, so later ones move an open one.
  for (const Case& k : cases) {
    ui.SetCtrlRect(k.control, c);
    RightClick(k.control);
    EXPECT_EQ(HelpRect().top, k.top) << k.control;
    EXPECT_EQ(HelpRect().left, k.left) << k.control;
    EXPECT_TRUE(ui.IsPanelVisible(app.panels.helpPanel)) << k.control;
  }
}

// Near the window's or the screen's edges the pop-up moves back into view.
TEST_F(ContextHelpTest, PopupStaysWhollyInView) {
  ui.SetScreenRect({0, 0, 1080, 1920});
  ui.SetPanelRect(app.panels.helpPanel, {0, 0, 118, 340});
  ui.SetCtrlRect("BTNRun", {448, 12, 30, 48});
  ui.SetCtrlRect("BTNGet", {448, 308, 30, 116});
  // Positions count from the main window's corner. BTNGet gives left 308 + 116 + 15 = 439, and 439
  // + 340 = 779 just fits a width of 780. With the window at 1500 that would end at 2279, beyond
  // 1920, so left becomes 80. BTNRun's 473 + 118 = 591 passes the height of 548, so top becomes
  // 430.
  const struct {
    const char* what;
    Rect window;
    const char* control;
    int top, left;
  } cases[] = {
      {"in the middle of the screen", {200, 300, 548, 780}, "BTNGet", 448 - 45, 308 + 116 + 15},
      {"Run at the window's bottom", {200, 300, 548, 780}, "BTNRun", 548 - 118, 12 + 48 + 5},
      {"window past the screen's right edge", {200, 1500, 548, 780}, "BTNGet", 403, 1920 - 1500 - 340},
      {"window past the screen's bottom", {700, 300, 548, 780}, "BTNGet", 1080 - 700 - 118, 439},
  };
  for (const auto& c : cases) {
    ui.SetPanelRect(app.panels.mainPanel, c.window);
    RightClick(c.control);
    EXPECT_EQ(HelpRect().top, c.top) << c.what;
    EXPECT_EQ(HelpRect().left, c.left) << c.what;
  }
}

TEST_F(ContextHelpTest, SecondRightClickMovesAndRefillsTheOnePopup) {
  ui.SetCtrlRect("SLIDEpower", {50, 20, 30, 200});
  ui.SetCtrlRect("BTNStop", {300, 500, 25, 80});
  RightClick("SLIDEpower");
  EXPECT_EQ(ui.GetCtrlText("helpTextBox"),
            "POWER:\nWith this slider, the power of the light-\nsource at the sensor can be set."
            "\n\nSend takes this value to the sensor.");
  // The pop-up is still open here, so the new text has to replace the old one and not follow it.
  RightClick("BTNStop");
  EXPECT_EQ(ui.GetCtrlText("helpTextBox"),
            "STOP-BUTTON:\nStop the serial RS232-data-transfer\nbetween PC and sensor.");
  EXPECT_EQ(HelpRect().top, 325);
  EXPECT_EQ(HelpRect().left, 585);
}

TEST_F(ContextHelpTest, PopupHidesOnClickFocusLossAndClose) {
  for (Event e : {Event::LeftButtonDown, Event::RightClick, Event::LostFocus, Event::Close}) {
    // Opened anew for each event, since the one before has hidden it. The assertion after it keeps
    // the check for hiding from passing on a pop-up that was not open.
    RightClick("SLIDEpower");
    ASSERT_TRUE(ui.IsPanelVisible(app.panels.helpPanel));
    CC_PANELpopup(app, CallbackArgs{app.panels.helpPanel, "", e, 0, 0});
    EXPECT_FALSE(ui.IsPanelVisible(app.panels.helpPanel));
  }
  RightClick("SLIDEpower");
  CC_PANELpopup(app, CallbackArgs{app.panels.helpPanel, "", Event::KeyPress, 0, 0});
  EXPECT_TRUE(ui.IsPanelVisible(app.panels.helpPanel));
}

TEST_F(ContextHelpTest, TrailingBlanksAndLineFeedsAreKept) {
  const HelpEntry* average = FindHelp("CC_DROPaverage");
  ASSERT_NE(average, nullptr);
  EXPECT_EQ(average->text.back(), '\n');
  const HelpEntry* samples = FindHelp("CC_NUMsample");
  ASSERT_NE(samples, nullptr);
  // The blank before the closing quote is part of the expected text; trimming it here or in the
  // help table changes what is tested.
  EXPECT_TRUE(samples->text.ends_with("Maximum: 32000 samples "));
}

}  // namespace
}  // namespace torix
