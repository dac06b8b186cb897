// A right click on a dimmed control still opens its help, and a control that
// another setting dims names that setting there.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/help_texts.h"
#include "behaviour/para_rig.h"

namespace torix::testing {
namespace {

std::string HelpOf(const char* callback) { return std::string(FindHelp(callback)->text); }

// The user's choice in a drop-down, as the window reports it.
void Choose(ParaRig& rig, const char* list, int value) {
  rig.ui.SetCtrlInt(list, value);
  rig.ui.Fire(list, Event::ValueChanged);
  rig.ui.Fire(list, Event::Commit);
}

TEST(DimmedHelp, TheHelpOfADimmedControlNamesTheSettingThatDimsIt) {
  struct Case {
    std::vector<std::pair<const char*, int>> choices;  // in this order
    const char* control;
    const char* callback;
    const char* cause;  // nullptr: usable, the help as it stands
  } cases[] = {
      {{{"DROPhardware", 1}}, "NEDITToleranceUP", "CC_NEDITToleranceUP",
       "\"Housing controls\" on the Trigger tab is BUTTON + POTI"},
      {{{"DROPhardware", 0}, {"DROPtolMode", 2}}, "NEDITToleranceLO", "CC_NEDITToleranceLO",
       "\"Tolerance mode\" on the Evaluation tab is AUTO 2"},
      {{{"DROPledSource", 1}, {"DROPpowerMode", 1}}, "SLIDEpower", "CC_SLIDEpower",
       "\"Power mode\" on the Light tab is DYN POWER"},
      {{{"DROPrs232mode", 3}}, "NUMsample", "CC_NUMsample",
       "\"Output mode\" on the Recorder tab is CONTINUOUS"},
      {{{"DROPledSource", 1}, {"DROPpowerMode", 1}}, "SLIDEIntegrationTime", "CC_SLIDEIntegrationTime",
       nullptr},
      {{{"DROPhardware", 0}, {"DROPtolMode", 0}}, "NEDITToleranceUP", "CC_NEDITToleranceUP", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + " after " + c.choices.back().first);
    ParaRig rig;
    for (const auto& [list, value] : c.choices) Choose(rig, list, value);
    ASSERT_EQ(rig.Dimmed(c.control), c.cause != nullptr);
    rig.ui.SetCtrlText("helpTextBox", "");
    ASSERT_TRUE(rig.ui.Fire(c.control, Event::RightClick));
    EXPECT_TRUE(rig.ui.IsPanelVisible(rig.app.panels.helpPanel));
    // The control's own text first (other notes may follow it), the cause last.
    const std::string shown = rig.ui.GetCtrlText("helpTextBox");
    EXPECT_TRUE(shown.starts_with(HelpOf(c.callback))) << shown;
    if (c.cause != nullptr) {
      EXPECT_TRUE(shown.ends_with(std::string("\n\nDimmed while ") + c.cause + ".")) << shown;
    } else {
      EXPECT_EQ(shown.find("Dimmed while"), std::string::npos) << shown;
    }
  }
}

// Only the help: a dimmed control takes no other event.
TEST(DimmedHelp, ADimmedControlTakesNothingButTheRightClick) {
  ParaRig rig;
  Choose(rig, "DROPhardware", 1);
  ASSERT_TRUE(rig.Dimmed("NEDITToleranceUP"));
  for (Event e : {Event::Commit, Event::ValueChanged, Event::LeftButtonDown, Event::KeyPress}) {
    EXPECT_FALSE(rig.ui.Fire("NEDITToleranceUP", e));
  }
}

}  // namespace
}  // namespace torix::testing
