// The Qt window with the program's own layout clamps, rounds and refuses
// control values exactly as the headless platform the behaviour tests run on.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "app/app.h"
#include "platform/control_table.h"
#include "support/headless/headless_platform.h"
#include "platform/qt/qt_platform.h"
#include "support/control_script.h"
#include "support/test_application.h"

namespace torix {
namespace {

using testing::Application;
using testing::LayoutPath;

class ControlValues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application(); }
  void SetUp() override {
    const int main = qt_.LoadPanel(0, LayoutPath(), 1);
    ASSERT_GT(main, 0);
    ASSERT_GT(qt_.LoadPanel(main, LayoutPath(), 2), 0);
  }
  QtPlatform qt_;
};

TEST_F(ControlValues, QtWindowPlaysTheScriptLikeTheHeadlessOne) {
  qt_.BuildAllPages();  // the widgets themselves, not the writes held for them
  testing::PlayControlScript(qt_);
}

// Ranges, decimals and items come from the one layout file on both platforms.
TEST_F(ControlValues, EveryValueControlStartsAlikeOnBothPlatforms) {
  HeadlessPlatform headless;
  Platform& h = headless;
  qt_.BuildAllPages();
  for (const ControlSpec& c : ControlTable()) {
    const std::string name(c.name);
    SCOPED_TRACE(name);
    EXPECT_DOUBLE_EQ(h.GetCtrlDouble(name), qt_.GetCtrlDouble(name));
    for (Attr a : {Attr::MinValue, Attr::MaxValue, Attr::Precision}) {
      EXPECT_DOUBLE_EQ(h.GetCtrlAttr(name, a), qt_.GetCtrlAttr(name, a));
    }
    ASSERT_EQ(h.GetNumListItems(name), qt_.GetNumListItems(name));
    for (int i = 0; i < h.GetNumListItems(name); ++i) {
      EXPECT_EQ(h.GetListItemLabel(name, i), qt_.GetListItemLabel(name, i));
      const int value = headless.Control(name).items[static_cast<size_t>(i)].value;
      EXPECT_EQ(qt_.GetIndexFromValue(name, value), h.GetIndexFromValue(name, value));
    }
    using K = ControlKind;
    if (c.kind == K::DropDown || c.kind == K::ComboBox || c.kind == K::String ||
        c.kind == K::TextMessage || c.kind == K::TextBox) {
      EXPECT_EQ(h.GetCtrlText(name), qt_.GetCtrlText(name));
    }
  }
}

}  // namespace
}  // namespace torix
