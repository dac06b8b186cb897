// The Qt adapter on a small layout of its own: loading and checking the
// layout, input events mapped to the program's events, values and attributes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <qcustomplot.h>
#include <string>
#include <vector>

#include "platform/qt/labeled_slider.h"
#include "platform/qt/qt_platform.h"

namespace torix {
namespace {

// Deleted drawings are hidden and kept for reuse; what is shown is what counts.
int VisiblePlottables(QCustomPlot* plot) {
  int shown = 0;
  for (int i = 0; i < plot->plottableCount(); ++i) shown += plot->plottable(i)->visible() ? 1 : 0;
  return shown;
}

using K = ControlKind;
constexpr std::string_view kPanels[] = {"mainPanel", "helpPanel", "PageOne", "PageTwo"};
constexpr ControlSpec kControls[] = {
    {"mainPanel", "TABmain", K::Tab, "CC_TABmain"},
    {"PageOne", "SLIDEpower", K::Slider, "CC_SLIDEpower"},
    {"PageOne", "NUMsample", K::Numeric, "CC_NUMsample"},
    {"PageOne", "DROPmode", K::DropDown, "CC_DROPmode"},
    {"PageTwo", "logBox", K::TextBox, ""},
    {"mainPanel", "statusLine", K::TextMessage, ""},
    {"mainPanel", "BTNRun", K::Button, "CC_BTNRun"},
    {"mainPanel", "in0Lamp", K::Lamp, ""},
    {"mainPanel", "GRAPHVideo", K::Graph, ""},
    {"helpPanel", "helpTextBox", K::TextBox, ""},
};

std::string LayoutPath() {
  const char* source = std::getenv("TORIX_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/e2e/data/qt_platform_panels.ui";
}

// Made once and never destroyed: Qt's own globals are gone by the time
// static objects are, and the application must outlive every widget.
QApplication& App() {
  static int argc = 1;
  static char name[] = "qt_platform_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class QtPlatformTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }

  void SetUp() override {
    main_ = ui_.LoadPanel(0, LayoutPath(), 1);
    ASSERT_GT(main_, 0);
    help_ = ui_.LoadPanel(main_, LayoutPath(), 2);
    ASSERT_GT(help_, 0);
    auto record = [this](const CallbackArgs& a) {
      events_.push_back(a);
      return 0;
    };
    for (const ControlSpec& c : kControls) ui_.SetCtrlCallback(std::string(c.name), record);
    ui_.SetPanelCallback(main_, record);
    ui_.SetPanelCallback(help_, record);
    ui_.DisplayPanel(main_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui_.PanelWidget(main_)));
    events_.clear();
  }

  // The events of a click, without the focus moves it causes.
  std::vector<CallbackArgs> ClickEvents() const {
    std::vector<CallbackArgs> clicks;
    for (const CallbackArgs& a : events_) {
      if (a.event != Event::GotFocus && a.event != Event::LostFocus) clicks.push_back(a);
    }
    return clicks;
  }

  int Count(const std::string& control, Event event) const {
    int n = 0;
    for (const CallbackArgs& a : events_) n += a.control == control && a.event == event;
    return n;
  }

  QtPlatform ui_{kControls, kPanels};
  int main_ = 0;
  int help_ = 0;
  std::vector<CallbackArgs> events_;
};

TEST_F(QtPlatformTest, LoadsPanelsPagesAndControls) {
  const int pageOne = ui_.GetPanelHandleFromTabPage("TABmain", 0);
  const int pageTwo = ui_.GetPanelHandleFromTabPage("TABmain", 1);
  EXPECT_GT(pageOne, 0);
  EXPECT_GT(pageTwo, 0);
  EXPECT_LT(ui_.GetPanelHandleFromTabPage("TABmain", 2), 0);
  EXPECT_EQ(ui_.PanelOfCtrl("SLIDEpower"), pageOne);
  EXPECT_EQ(ui_.PanelOfCtrl("logBox"), pageTwo);
  EXPECT_EQ(ui_.PanelOfCtrl("statusLine"), main_);
  EXPECT_EQ(ui_.PanelOfCtrl("helpTextBox"), help_);
  EXPECT_FALSE(ui_.HasCtrl("noSuchControl"));
  EXPECT_EQ(ui_.CtrlCallbackName("SLIDEpower"), "CC_SLIDEpower");
  // The pop-up panel lives in the main panel, hidden, placed in its coordinates.
  EXPECT_FALSE(ui_.IsPanelVisible(help_));
  EXPECT_EQ(ui_.PanelWidget(help_)->parentWidget(), ui_.PanelWidget(main_));
  ui_.SetPanelPos(help_, 50, 60);
  ui_.DisplayPanel(help_);
  const Rect r = ui_.GetPanelRect(help_);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.left, 60);
  EXPECT_TRUE(ui_.IsPanelVisible(help_));
}

TEST(QtPlatformLoad, LayoutFaultsFailTheLoad) {
  App();
  constexpr std::string_view kMorePanels[] = {"mainPanel", "helpPanel", "PageOne", "PageThree"};
  const ControlSpec missing[] = {{"PageOne", "NUMmissing", K::Numeric, ""}};
  const ControlSpec wrongClass[] = {{"mainPanel", "statusLine", K::TextBox, ""}};
  const ControlSpec wrongPage[] = {{"PageTwo", "SLIDEpower", K::Slider, "CC_SLIDEpower"}};
  const ControlSpec notToggle[] = {{"mainPanel", "BTNRun", K::ToggleButton, "CC_BTNRun"}};
  const ControlSpec otherCallback[] = {{"mainPanel", "BTNRun", K::Button, "CC_BTNStop"}};
  const ControlSpec fine[] = {{"mainPanel", "BTNRun", K::Button, "CC_BTNRun"}};
  struct Case {
    const char* what;
    std::span<const ControlSpec> controls;
    std::span<const std::string_view> panels;
    std::string file;
  };
  const Case cases[] = {
      {"missing control", missing, kPanels, LayoutPath()},
      {"wrong widget class", wrongClass, kPanels, LayoutPath()},
      {"control on another page", wrongPage, kPanels, LayoutPath()},
      {"button that should toggle", notToggle, kPanels, LayoutPath()},
      {"callback differs from the table", otherCallback, kPanels, LayoutPath()},
      {"missing page", fine, kMorePanels, LayoutPath()},
      {"missing file", fine, kPanels, LayoutPath() + ".absent"},
  };
  for (const Case& c : cases) {
    QtPlatform ui(c.controls, c.panels);
    EXPECT_LT(ui.LoadPanel(0, c.file, 1), 0) << c.what;
  }
  QtPlatform ui(fine, kPanels);
  EXPECT_GT(ui.LoadPanel(0, LayoutPath(), 1), 0);
}

TEST_F(QtPlatformTest, RightClickOnAControlOrItsPartsIsOneRightClick) {
  const std::pair<std::string, std::function<QWidget*(QWidget*)>> cases[] = {
      {"SLIDEpower", [](QWidget* w) { return static_cast<QWidget*>(static_cast<LabeledSlider*>(w)->slider()); }},
      {"NUMsample", [](QWidget* w) { return static_cast<QWidget*>(w->findChild<QLineEdit*>()); }},
      {"DROPmode", [](QWidget* w) { return w; }},
      {"BTNRun", [](QWidget* w) { return w; }},
      {"GRAPHVideo", [](QWidget* w) { return w; }},
  };
  for (const auto& [name, part] : cases) {
    events_.clear();
    QWidget* target = part(ui_.CtrlWidget(name));
    ASSERT_NE(target, nullptr) << name;
    QTest::mouseClick(target, Qt::RightButton, {}, QPoint(5, 5));
    const std::vector<CallbackArgs> clicks = ClickEvents();
    ASSERT_EQ(clicks.size(), 1u) << name;
    EXPECT_EQ(clicks[0].control, name);
    EXPECT_EQ(clicks[0].event, Event::RightClick);
    EXPECT_EQ(clicks[0].panel, ui_.PanelOfCtrl(name));
  }
  // A dimmed control raises only the right click that asks for its help, and
  // no click of it reaches the panel.
  events_.clear();
  ui_.SetCtrlAttr("BTNRun", Attr::Dimmed, 1);
  QTest::mouseClick(ui_.CtrlWidget("BTNRun"), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseDClick(ui_.CtrlWidget("BTNRun"), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_TRUE(ClickEvents().empty());
  QTest::mouseClick(ui_.CtrlWidget("BTNRun"), Qt::RightButton, {}, QPoint(5, 5));
  const std::vector<CallbackArgs> clicks = ClickEvents();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].control, "BTNRun");
  EXPECT_EQ(clicks[0].event, Event::RightClick);
}

TEST_F(QtPlatformTest, ButtonPressAndClickAreLeftButtonDownThenCommit) {
  QTest::mouseClick(ui_.CtrlWidget("BTNRun"), Qt::LeftButton);
  const std::vector<CallbackArgs> clicks = ClickEvents();
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].event, Event::LeftButtonDown);
  EXPECT_EQ(clicks[1].event, Event::Commit);
}

TEST_F(QtPlatformTest, AttributesRoundTrip) {
  struct Case {
    const char* control;
    Attr attr;
    double value;
  };
  const Case cases[] = {
      {"BTNRun", Attr::Dimmed, 1},        {"BTNRun", Attr::Dimmed, 0},
      {"statusLine", Attr::Visible, 0},   {"statusLine", Attr::Visible, 1},
      {"statusLine", Attr::TextColor, 0xFF0000}, {"statusLine", Attr::TextBgColor, 0x0080FF},
      {"NUMsample", Attr::Precision, 3},  {"NUMsample", Attr::MaxValue, 500},
      {"SLIDEpower", Attr::MaxValue, 200}, {"SLIDEpower", Attr::Precision, 1},
      {"BTNRun", Attr::Left, 123},        {"NUMsample", Attr::Top, 40},
  };
  for (const Case& c : cases) {
    ui_.SetCtrlAttr(c.control, c.attr, c.value);
    EXPECT_EQ(ui_.GetCtrlAttr(c.control, c.attr), c.value) << c.control << " attr " << static_cast<int>(c.attr);
  }
  ui_.SetCtrlAttrText("BTNRun", Attr::LabelText, "Go");
  EXPECT_EQ(ui_.GetCtrlAttrText("BTNRun", Attr::LabelText), "Go");
  // Dimmed and hidden are the control's own state, also on a page not shown.
  ui_.SetCtrlAttr("logBox", Attr::Dimmed, 1);
  EXPECT_EQ(ui_.GetCtrlAttr("logBox", Attr::Dimmed), 1);
  EXPECT_EQ(ui_.GetCtrlAttr("logBox", Attr::Visible), 1);
  EXPECT_TRUE(events_.empty());  // the program's own changes raise no events
}

// The loops write the same values every cycle, and the platform skips what
// would not change; what it skips must never hide a real change.
TEST_F(QtPlatformTest, RepeatedValuesStillShowWhatWasSetLast) {
  ui_.SetCtrlDouble("statusLine", 12.5);
  ui_.SetCtrlText("statusLine", "Data-Transfer Stopped!");
  ui_.SetCtrlDouble("statusLine", 12.5);  // the same number after a text
  EXPECT_EQ(ui_.GetCtrlText("statusLine"), "12.5");

  ui_.SetCtrlAttr("statusLine", Attr::TextBgColor, 0x00FF00);
  ui_.SetCtrlAttr("statusLine", Attr::TextBgColor, 0x00FF00);
  EXPECT_TRUE(ui_.CtrlWidget("statusLine")->autoFillBackground());
  ui_.SetCtrlAttr("statusLine", Attr::TextBgColor, 0xFF0000);
  EXPECT_EQ(ui_.GetCtrlAttr("statusLine", Attr::TextBgColor), 0xFF0000);

  ui_.SetCtrlAttr("NUMsample", Attr::MaxValue, 500);
  ui_.SetCtrlDouble("NUMsample", 7.25);
  ui_.SetCtrlDouble("NUMsample", 7.25);
  auto* spin = qobject_cast<QDoubleSpinBox*>(ui_.CtrlWidget("NUMsample"));
  ASSERT_NE(spin, nullptr);
  spin->setValue(9.0);  // the user types another number
  ui_.SetCtrlDouble("NUMsample", 7.25);
  EXPECT_DOUBLE_EQ(ui_.GetCtrlDouble("NUMsample"), 7.25);

  // A new number that shows with the same digits is still the one read back.
  ui_.SetCtrlAttr("NUMsample", Attr::Precision, 1);
  ui_.SetCtrlDouble("NUMsample", 7.21);
  const QString shown = spin->text();
  ui_.SetCtrlDouble("NUMsample", 7.24);
  EXPECT_DOUBLE_EQ(ui_.GetCtrlDouble("NUMsample"), 7.24);
  EXPECT_EQ(spin->text(), shown);
  ui_.SetCtrlDouble("NUMsample", 7.26);
  EXPECT_DOUBLE_EQ(ui_.GetCtrlDouble("NUMsample"), 7.26);
  EXPECT_DOUBLE_EQ(spin->value(), 7.3);
}

// A verdict display changes colour again and again while a loop runs. The
// style caches a spin box's pixmaps under its palette's key, so the box
// itself must keep one palette: each new one would leave more pixmaps in
// the cache for the rest of the run.
TEST_F(QtPlatformTest, ColouringASpinBoxAgainAndAgainKeepsItsPalette) {
  QWidget* spin = ui_.CtrlWidget("NUMsample");
  ASSERT_NE(spin, nullptr);
  spin->grab();
  const qint64 key = spin->palette().cacheKey();
  uint32_t colour = 0;
  for (int i = 0; i < 50; ++i) {
    colour = i % 2 ? 0x00FF00 : 0xFF0000;
    ui_.SetCtrlAttr("NUMsample", Attr::TextBgColor, colour);
    ui_.SetCtrlAttr("NUMsample", Attr::TextColor, colour ^ 0xFFFFFF);
    spin->grab();
  }
  EXPECT_EQ(spin->palette().cacheKey(), key);
  EXPECT_EQ(ui_.GetCtrlAttr("NUMsample", Attr::TextBgColor), colour);
  EXPECT_EQ(ui_.GetCtrlAttr("NUMsample", Attr::TextColor), colour ^ 0xFFFFFF);
  // And the colour is what the user sees, beside the number.
  const QImage shown = spin->grab().toImage();
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2).rgb() & 0xFFFFFFu, colour);
}

TEST_F(QtPlatformTest, DropDownItemsCarryValues) {
  ui_.ClearListItems("DROPmode");
  ui_.InsertListItem("DROPmode", -1, "slow", 10);
  ui_.InsertListItem("DROPmode", -1, "fast", 30);
  ui_.InsertListItem("DROPmode", 1, "medium", 20);
  EXPECT_EQ(ui_.GetNumListItems("DROPmode"), 3);
  EXPECT_EQ(ui_.GetListItemLabel("DROPmode", 1), "medium");
  EXPECT_EQ(ui_.GetIndexFromValue("DROPmode", 30), 2);
  EXPECT_EQ(ui_.GetIndexFromValue("DROPmode", 99), -1);
  ui_.SetCtrlInt("DROPmode", 20);
  EXPECT_EQ(ui_.GetCtrlInt("DROPmode"), 20);
  EXPECT_EQ(ui_.GetCtrlText("DROPmode"), "medium");
  EXPECT_TRUE(events_.empty());
  // The user's choice: value changed, then commit.
  auto* combo = qobject_cast<QComboBox*>(ui_.CtrlWidget("DROPmode"));
  combo->setCurrentIndex(2);
  emit combo->activated(2);
  EXPECT_EQ(Count("DROPmode", Event::ValueChanged), 1);
  EXPECT_EQ(Count("DROPmode", Event::Commit), 1);
  EXPECT_EQ(ui_.GetCtrlInt("DROPmode"), 30);
  ui_.DeleteListItem("DROPmode", 1, -1);
  EXPECT_EQ(ui_.GetNumListItems("DROPmode"), 1);
}

TEST_F(QtPlatformTest, TextBoxLines) {
  ui_.AppendTextBox("logBox", "first\nsecond\n");
  ui_.AppendTextBox("logBox", "third");
  EXPECT_EQ(ui_.GetNumTextBoxLines("logBox"), 3);
  EXPECT_EQ(ui_.GetTextBoxLine("logBox", 1), "second");
  ui_.ReplaceTextBoxLine("logBox", 0, "changed");
  EXPECT_EQ(ui_.GetCtrlText("logBox"), "changed\nsecond\nthird");
  ui_.SetCtrlText("logBox", "");
  EXPECT_EQ(ui_.GetNumTextBoxLines("logBox"), 0);
}

TEST_F(QtPlatformTest, TabChangesByTheUserOnly) {
  ui_.SetActiveTabPage("TABmain", 1);
  EXPECT_EQ(ui_.GetActiveTabPage("TABmain"), 1);
  EXPECT_TRUE(events_.empty());
  QTabBar* bar = qobject_cast<QTabWidget*>(ui_.CtrlWidget("TABmain"))->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  ASSERT_EQ(Count("TABmain", Event::TabChanged), 1);
  for (const CallbackArgs& a : events_) {
    if (a.event == Event::TabChanged) {
      EXPECT_EQ(a.data1, 0);
    }
  }
}

TEST_F(QtPlatformTest, CloseRequestIsAnEventAndTheWindowStays) {
  ui_.PanelWidget(main_)->close();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].event, Event::Close);
  EXPECT_EQ(events_[0].panel, main_);
  EXPECT_TRUE(ui_.IsPanelVisible(main_));
}

TEST_F(QtPlatformTest, ResizeMovesAnchoredControls) {
  ui_.SetCtrlAttr("BTNRun", Attr::Left, 270);  // moved by the program first
  ui_.SetPanelSize(main_, 400, 500);
  QApplication::processEvents();
  const Rect graph = ui_.GetCtrlBoundingRect("GRAPHVideo");  // "lrtb": grows
  EXPECT_EQ(graph.width, 480);
  EXPECT_EQ(graph.height, 150);
  const Rect status = ui_.GetCtrlBoundingRect("statusLine");  // "lrb"
  EXPECT_EQ(status.top, 370);
  EXPECT_EQ(status.width, 480);
  EXPECT_EQ(ui_.GetCtrlBoundingRect("BTNRun").left, 370);  // "rt" keeps the program's place
  EXPECT_EQ(ui_.GetCtrlBoundingRect("TABmain").width, 250);  // no anchor: stays
  EXPECT_GE(Count("", Event::PanelResize), 1);
}

TEST_F(QtPlatformTest, LeavingTheHelpPanelIsLostFocus) {
  QWidget* window = ui_.PanelWidget(main_);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto helpLostFocus = [this] {
    int n = 0;
    for (const CallbackArgs& a : events_) n += a.panel == help_ && a.control.empty() && a.event == Event::LostFocus;
    return n;
  };
  // Focus moved to a control, and a click on a label of the main panel.
  ui_.DisplayPanel(help_);
  events_.clear();
  ui_.SetActiveCtrl("BTNRun");
  EXPECT_EQ(helpLostFocus(), 1);
  EXPECT_EQ(Count("BTNRun", Event::GotFocus), 1);
  ui_.DisplayPanel(help_);
  events_.clear();
  QTest::mouseClick(ui_.CtrlWidget("statusLine"), Qt::LeftButton);
  EXPECT_EQ(helpLostFocus(), 1);
}

// The help pop-up as the program drives it: a right click shows it, and it
// stays until the user clicks into it or leaves it.
TEST_F(QtPlatformTest, HelpPopUpStaysUntilClickedOrLeft) {
  QWidget* window = ui_.PanelWidget(main_);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ui_.SetCtrlCallback("SLIDEpower", [this](const CallbackArgs& a) {
    if (a.event == Event::RightClick) ui_.DisplayPanel(help_);
    return 0;
  });
  ui_.SetCtrlCallback("helpTextBox", nullptr);  // as in the program: its clicks are the panel's
  ui_.SetPanelCallback(help_, [this](const CallbackArgs& a) {
    if (a.event == Event::LeftButtonDown || a.event == Event::RightClick || a.event == Event::LostFocus) {
      ui_.HidePanel(help_);
    }
    return 0;
  });
  auto rightClickSlider = [this] {
    QTest::mouseClick(static_cast<LabeledSlider*>(ui_.CtrlWidget("SLIDEpower"))->slider(), Qt::RightButton);
  };
  const std::pair<const char*, std::function<void()>> closers[] = {
      {"left click into it", [this] { QTest::mouseClick(ui_.CtrlWidget("helpTextBox"), Qt::LeftButton); }},
      {"click on a label outside", [this] { QTest::mouseClick(ui_.CtrlWidget("statusLine"), Qt::LeftButton); }},
  };
  for (const auto& [what, close] : closers) {
    rightClickSlider();
    QApplication::processEvents();
    EXPECT_TRUE(ui_.IsPanelVisible(help_)) << what;
    close();
    QApplication::processEvents();
    EXPECT_FALSE(ui_.IsPanelVisible(help_)) << what;
  }
}

TEST_F(QtPlatformTest, PicturesAndRunTimeTextControls) {
  const char* source = std::getenv("TORIX_SOURCE_DIR");
  const std::string bitmap = std::string(source ? source : ".") + "/ui/logo_brand2.bmp";
  auto* picture = qobject_cast<QLabel*>(ui_.CtrlWidget("statusLine"));
  EXPECT_EQ(ui_.DisplayImageFile("statusLine", bitmap), 0);
  EXPECT_FALSE(picture->pixmap().isNull());
  EXPECT_LT(ui_.DisplayImageFile("statusLine", bitmap + ".absent"), 0);
  EXPECT_TRUE(picture->pixmap().isNull());  // a missing file leaves the picture empty

  Platform::TextCtrlStyle style;
  style.pointSize = 18;
  style.textColor = 0xFFFFFF;
  style.bgColor = 0x0080FF;
  style.tooltip = "Build";
  EXPECT_EQ(ui_.NewTextCtrl(main_, "brandLine", "TORIX-LineView", 35, 300, style), 1);
  EXPECT_EQ(ui_.NewTextCtrl(main_, "brandLine", "again", 0, 0, style), -2);  // name taken
  EXPECT_EQ(ui_.NewTextCtrl(9999, "otherLine", "x", 0, 0, style), -1);       // no such panel
  EXPECT_EQ(ui_.GetCtrlText("brandLine"), "TORIX-LineView");
  EXPECT_EQ(ui_.GetCtrlAttrText("brandLine", Attr::Tooltip), "Build");
  EXPECT_EQ(ui_.GetCtrlAttr("brandLine", Attr::TextColor), 0xFFFFFF);
  const Rect r = ui_.GetCtrlBoundingRect("brandLine");
  EXPECT_EQ(r.top, 35);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(ui_.PanelOfCtrl("brandLine"), main_);
}

TEST_F(QtPlatformTest, GraphPlotsAndStripChart) {
  auto* plot = qobject_cast<QCustomPlot*>(ui_.CtrlWidget("GRAPHVideo"));
  ui_.SetGraphAutoRefresh("GRAPHVideo", false);
  EXPECT_GT(ui_.PlotXY("GRAPHVideo", {1, 2, 3}, {5, 6, 7}, 0xFF0000, LineStyle::Solid, false), 0);
  EXPECT_GT(ui_.PlotXY("GRAPHVideo", {3, 1, 2}, {5, 6, 7}, 0x008000, LineStyle::Dot, true), 0);
  EXPECT_GT(ui_.PlotRectangle("GRAPHVideo", 0, 0, 1, 1, 0, 0x00FF00), 0);
  EXPECT_EQ(VisiblePlottables(plot), 2);
  ui_.DeleteGraphPlot("GRAPHVideo", -1, true);
  EXPECT_EQ(VisiblePlottables(plot), 0);
  // Drawing again reuses the deleted drawings instead of making new ones.
  const int made = plot->plottableCount() + plot->itemCount();
  for (int cycle = 0; cycle < 3; ++cycle) {
    ui_.PlotXY("GRAPHVideo", {1, 2, 3}, {5, 6, 7}, 0xFF0000, LineStyle::Solid, false);
    ui_.PlotXY("GRAPHVideo", {3, 1, 2}, {5, 6, 7}, 0x008000, LineStyle::Dot, true);
    ui_.PlotRectangle("GRAPHVideo", 0, 0, 1, 1, 0, 0x00FF00);
    EXPECT_EQ(VisiblePlottables(plot), 2);
    ui_.DeleteGraphPlot("GRAPHVideo", -1, false);
  }
  EXPECT_EQ(plot->plottableCount() + plot->itemCount(), made);

  ui_.SetStripTraces("GRAPHVideo", 2);
  ui_.SetStripPointsPerScreen("GRAPHVideo", 5);
  std::vector<double> block;
  for (int i = 0; i < 7; ++i) block.insert(block.end(), {double(i), double(-i)});
  ui_.PlotStripChart("GRAPHVideo", block, 7);
  ui_.PlotStripChart("GRAPHVideo", block, 100);  // more than the block holds: only its 7
  ASSERT_EQ(plot->graphCount(), 2);
  EXPECT_EQ(plot->graph(0)->dataCount(), 5);
  EXPECT_EQ(plot->graph(1)->data()->at(4)->value, -6.0);
  ui_.SetStripTraces("GRAPHVideo", 2);  // the same count again keeps the history
  EXPECT_EQ(plot->graph(0)->dataCount(), 5);
}

// The program's own layout, checked against the program's control table and
// built with the real widget classes.
TEST(QtPlatformLoad, LoadsTheProgramLayout) {
  App();
  const char* source = std::getenv("TORIX_SOURCE_DIR");
  const std::string layout = std::string(source ? source : ".") + "/ui/TORIX-LineViewV40.uir";
  QtPlatform ui;
  const QStringList libraryPaths = QCoreApplication::libraryPaths();
  const int main = ui.LoadPanel(0, layout, 1);
  ASSERT_GT(main, 0);
  EXPECT_GT(ui.LoadPanel(main, layout, 2), 0);
  // Plugins (image formats, styles) are still found after the load.
  EXPECT_EQ(QCoreApplication::libraryPaths(), libraryPaths);
  // The tab style is the tab bar's alone: the pages keep the plain style.
  auto* tabs = qobject_cast<QTabWidget*>(ui.CtrlWidget("TABmain"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_TRUE(tabs->styleSheet().isEmpty());
  EXPECT_FALSE(tabs->tabBar()->styleSheet().isEmpty());
  for (int page = 0; page < 6; ++page) EXPECT_GT(ui.GetPanelHandleFromTabPage("TABmain", page), 0);
  for (int page = 0; page < 2; ++page) EXPECT_GT(ui.GetPanelHandleFromTabPage("TABcalib", page), 0);
  for (const ControlSpec& c : ControlTable()) EXPECT_TRUE(ui.HasCtrl(std::string(c.name))) << c.name;

  // A larger window: the graphs grow, the status line stays at the bottom.
  ui.DisplayPanel(main);
  const Rect graph = ui.GetCtrlBoundingRect("GRAPHVideo");
  const Rect status = ui.GetCtrlBoundingRect("statusLine");
  const Rect window = ui.GetPanelRect(main);
  ui.SetPanelSize(main, window.height + 100, window.width + 200);
  QApplication::processEvents();
  EXPECT_EQ(ui.GetCtrlBoundingRect("GRAPHVideo").width, graph.width + 200);
  EXPECT_EQ(ui.GetCtrlBoundingRect("GRAPHVideo").height, graph.height + 100);
  EXPECT_EQ(ui.GetCtrlBoundingRect("statusLine").top, status.top + 100);
}

// The start-up lists the serial ports while it builds the window: the list
// taken then is the system's, and later lists are made afresh.
TEST(QtPlatformPorts, PortsListedAheadAreTheSystemsList) {
  App();
  auto devices = [](const std::vector<SerialPortInfo>& ports) {
    std::vector<std::string> names;
    for (const SerialPortInfo& p : ports) names.push_back(p.device);
    return names;
  };
  QtPlatform ui;
  ui.ListSerialPortsAhead();
  const std::vector<std::string> ahead = devices(ui.ListSerialPorts());
  EXPECT_EQ(ahead, devices(ui.ListSerialPorts()));
  EXPECT_EQ(ahead, devices(ui.ListSerialPorts()));
}

}  // namespace
}  // namespace torix
