// The program's own window on the real Qt platform (offscreen), driven as a
// user drives it: typing and Enter in the address box, right clicks, resizes.
// No sensor: the callbacks are bound as at start-up, the link stays closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qcustomplot.h>
#include <string>

#include "app/app.h"
#include "app/callback_registry.h"
#include "app/link/connection_tab.h"
#include "app/params/para_gui.h"
#include "app/program.h"
#include "platform/qt/labeled_slider.h"
#include "platform/qt/qt_platform.h"
#include "support/test_application.h"

namespace torix {
namespace {

using testing::Application;
using testing::LayoutPath;

class WindowFit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application(); }

  void SetUp() override {
    UiHandles& h = app_.panels;
    h.mainPanel = ui_.LoadPanel(0, LayoutPath(), 1);
    ASSERT_GT(h.mainPanel, 0);
    h.helpPanel = ui_.LoadPanel(h.mainPanel, LayoutPath(), 2);
    ASSERT_GT(h.helpPanel, 0);
    h.tabTrigger = ui_.GetPanelHandleFromTabPage(kMainTab, kTabTrigger);
    RegisterAllCallbacks(app_, registry_);
    std::string missing;
    ASSERT_TRUE(BindCallbacks(app_, registry_, &missing)) << missing;
    // What the identification learns about a 1024-pixel camera.
    app_.sensor.identity.hw.pixelCount = 1024;
    app_.sensor.identity.videoFullScale = 1024;
    app_.sensor.identity.minExposureMs = 1.4;
    for (size_t i = 0; i < kVideoSamples; ++i) app_.sensor.identity.pixelAxis[i] = 4.0 * i;
    ui_.DisplayPanel(h.mainPanel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  }

  QWidget* Window() { return ui_.PanelWidget(app_.panels.mainPanel); }

  // A click as the window system delivers it, so Qt also raises its
  // context-menu event for a right click.
  void SystemClick(QWidget* target, Qt::MouseButton button) {
    QWindow* window = Window()->windowHandle();
    const QPoint at = target->mapTo(Window(), target->rect().center());
    QTest::mouseClick(window, button, Qt::NoModifier, at);
    QApplication::processEvents();
  }

  // A right click as the window system delivers it; what pop-up menu it
  // opened ("" when none), closed again. A menu may run its own event loop
  // inside the click, so a timer looks for it there too.
  std::string RightClickMenu(QWidget* target) {
    std::string seen;
    auto closeMenu = [&seen] {
      QWidget* popup = QApplication::activePopupWidget();
      if (popup == nullptr) return;
      auto* menu = qobject_cast<QMenu*>(popup);
      seen = menu != nullptr && !menu->actions().isEmpty()
                 ? menu->actions().first()->text().toStdString()
                 : popup->metaObject()->className();
      popup->close();
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, closeMenu);
    watch.start(20);
    SystemClick(target, Qt::RightButton);
    QTest::qWait(60);
    closeMenu();
    QApplication::processEvents();
    return seen;
  }

  QtPlatform ui_;
  App app_{ui_};
  CallbackRegistry registry_;
};

// A new address typed and entered stays in the box, heads the recent list
// and is the one the next Connect reads.
TEST_F(WindowFit, EnteredAddressStaysInTheBoxAndHeadsTheList) {
  ui_.SetActiveTabPage(kMainTab, kTabConnection);
  ShowTransportControls(app_.ui, kTcp, true);
  for (const char* old : {"192.168.2.153", "192.168.2.20"}) {
    ui_.InsertListItem("STRINGipAddress", -1, old, 0);
  }
  ui_.SetCtrlText("STRINGipAddress", "192.168.2.153");
  app_.sensor.session.serverAddress = "192.168.2.153";
  auto* combo = qobject_cast<QComboBox*>(ui_.CtrlWidget("STRINGipAddress"));
  ASSERT_NE(combo, nullptr);
  QLineEdit* edit = combo->lineEdit();

  SystemClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, "10.0.0.7");
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();

  EXPECT_EQ(ui_.GetCtrlText("STRINGipAddress"), "10.0.0.7");
  EXPECT_EQ(edit->text().toStdString(), "10.0.0.7");
  EXPECT_EQ(app_.sensor.session.serverAddress, "10.0.0.7");
  ASSERT_EQ(ui_.ListItemCount("STRINGipAddress"), 3);
  EXPECT_EQ(ui_.GetListItemLabel("STRINGipAddress", 0), "10.0.0.7");
  EXPECT_EQ(ui_.GetListItemLabel("STRINGipAddress", 1), "192.168.2.153");

  // Leaving the box keeps it too.
  SystemClick(ui_.CtrlWidget("StringPortNumber"), Qt::LeftButton);
  EXPECT_EQ(ui_.GetCtrlText("STRINGipAddress"), "10.0.0.7");

  // The start of a listed address is an address of its own: Enter takes
  // what was typed, not the listed one it begins.
  SystemClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, "192.168.2.1");
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(ui_.GetCtrlText("STRINGipAddress"), "192.168.2.1");
  EXPECT_EQ(ui_.GetListItemLabel("STRINGipAddress", 0), "192.168.2.1");
  SystemClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, "10.0.0.7");
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();

  // A mistyped address, entered or left behind, goes nowhere.
  for (const bool enter : {true, false}) {
    SCOPED_TRACE(enter ? "Enter" : "left");
    SystemClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "999.1.1.1");
    if (enter) {
      QTest::keyClick(edit, Qt::Key_Return);
    } else {
      SystemClick(ui_.CtrlWidget("StringPortNumber"), Qt::LeftButton);
    }
    QApplication::processEvents();
    EXPECT_EQ(edit->text().toStdString(), "10.0.0.7");
    EXPECT_EQ(ui_.GetCtrlText("statusLine").rfind("Invalid IP address \"999.1.1.1\"!", 0), 0u);
    EXPECT_EQ(ui_.ListItemCount("STRINGipAddress"), 4);
  }
}

// A right click on a control that explains itself shows the help and no
// edit menu, and a right click into the help opens no Copy menu.
TEST_F(WindowFit, RightClicksShowHelpWithoutEditMenus) {
  struct Case {
    int page;  // -1: on the main panel
    uint16_t transport;
    const char* control;
  } const cases[] = {
      {kTabConnection, kTcp, "STRINGipAddress"},
      {kTabConnection, kRs232, "NUMrs232comport"},
      {kTabRecorder, kRs232, "NUMsample"},
      {kTabEvaluation, kRs232, "NEDITTeach"},
      {-1, kRs232, "NEDITEdgeLeft"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    if (c.page >= 0) ui_.SetActiveTabPage(kMainTab, c.page);
    ShowTransportControls(app_.ui, c.transport, true);
    QWidget* target = ui_.CtrlWidget(c.control);
    ASSERT_NE(target, nullptr);
    // The part under the pointer: a spin box's or combo box's text field.
    if (auto* inner = target->findChild<QLineEdit*>()) target = inner;
    EXPECT_EQ(RightClickMenu(target), "");
    EXPECT_TRUE(ui_.IsPanelVisible(app_.panels.helpPanel));
    EXPECT_EQ(RightClickMenu(ui_.CtrlWidget("helpTextBox")), "");
    EXPECT_FALSE(ui_.IsPanelVisible(app_.panels.helpPanel));
  }
}

// The help of the controls near the window's edges opens wholly inside it.
TEST_F(WindowFit, HelpPopUpsStayInsideTheWindow) {
  const Rect window = ui_.GetPanelRect(app_.panels.mainPanel);
  for (const char* control : {"BTNRun", "BTNStop", "BTNVideo", "BTNSend", "BTNGet", "RBTFile",
                              "NEDITEdgeRight", "NEDITEdgeLeft", "GRAPHVideo"}) {
    SCOPED_TRACE(control);
    QWidget* target = ui_.CtrlWidget(control);
    ASSERT_NE(target, nullptr);
    if (auto* inner = target->findChild<QLineEdit*>()) target = inner;
    SystemClick(target, Qt::RightButton);
    if (!ui_.IsPanelVisible(app_.panels.helpPanel)) continue;  // no help of its own
    const Rect help = ui_.GetPanelRect(app_.panels.helpPanel);
    EXPECT_GE(help.top, 0);
    EXPECT_GE(help.left, 0);
    EXPECT_LE(help.top + help.height, window.height);
    EXPECT_LE(help.left + help.width, window.width);
    SystemClick(ui_.CtrlWidget("helpTextBox"), Qt::LeftButton);
  }
}

// Showing a set again and again redraws the position bar; its items do not pile up.
TEST_F(WindowFit, RepeatedSetsKeepThePositionBarsItemCount) {
  auto* bar = qobject_cast<QCustomPlot*>(ui_.CtrlWidget("positionGraph"));
  ASSERT_NE(bar, nullptr);
  ParaToGui(app_.sensor, app_.ui);
  const int items = bar->itemCount();
  for (int i = 0; i < 10; ++i) ParaToGui(app_.sensor, app_.ui);
  EXPECT_EQ(bar->itemCount(), items);
}

// The window cannot be made smaller than the size its layout is made for.
TEST_F(WindowFit, WindowKeepsItsDesignedMinimumSize) {
  EXPECT_EQ(Window()->minimumSize(), QSize(780, 548));
  Window()->resize(600, 400);
  QApplication::processEvents();
  const Rect r = ui_.GetPanelRect(app_.panels.mainPanel);
  EXPECT_EQ(r.width, 780);
  EXPECT_EQ(r.height, 548);
}

}  // namespace
}  // namespace torix
