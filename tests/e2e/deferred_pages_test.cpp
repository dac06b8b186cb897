// The pages of the main tab control are built when first needed: the layout
// file cut into the panel and its pages, writes to controls of a page not
// built yet held and made on it when it is built, and the window the user
// gets exactly the one the whole layout would have given.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/control_table.h"
#include "platform/qt/layout_split.h"
#include "platform/qt/qt_platform.h"
#include "support/control_script.h"
#include "support/test_application.h"

namespace torix {
namespace {

using testing::Application;
using testing::LayoutPath;

// ---------------------------------------------------------------- the cut

constexpr std::string_view kPanels[] = {"main", "help", "PageA", "PageB", "Inner0"};

// Small as it is, this holds the cases a cut can trip over: a comment with a tag in it, a tab
// control nested in a page, a page written as an empty element, a widget outside the tab control,
// and tab stops and custom widgets that follow the widget tree.
const char* const kSmallLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="main">
  <widget class="QTabWidget" name="TABs">
   <!-- a comment with <widget> in it -->
   <widget class="QWidget" name="PageA">
    <attribute name="title"><string>A</string></attribute>
    <property name="enabled"><bool>true</bool></property>
    <widget class="QPushButton" name="toggle">
     <property name="checkable"><bool>true</bool></property>
     <property name="callback" stdset="0"><string>CC_toggle</string></property>
    </widget>
    <widget class="QTabWidget" name="inner">
     <widget class="QWidget" name="Inner0">
      <widget class="QComboBox" name="combo">
       <property name="editable"><bool>true</bool></property>
      </widget>
     </widget>
     <widget class="QWidget" name="Inner1"/>
    </widget>
   </widget>
   <widget class="QWidget" name="PageB">
    <widget class="QLabel" name="label"/>
   </widget>
  </widget>
  <widget class="QLabel" name="outside"/>
 </widget>
 <tabstops>
  <tabstop>toggle</tabstop>
  <tabstop>combo</tabstop>
 </tabstops>
 <customwidgets><customwidget><class>Lamp</class></customwidget></customwidgets>
</ui>
)";

TEST(LayoutSplit, PagesLeaveThePanelWithWhatTheChecksNeed) {
  const SplitLayout split = SplitTabPages(kSmallLayout, "TABs", kPanels);
  ASSERT_TRUE(split.ok);
  // The checks below are case-sensitive substring searches, so attribute order and quoting in the
  // produced text matter to them.
  const std::string panel = split.panel.toStdString();
  // The pages stay, with their own title and properties, but empty.
  for (const char* kept : {"name=\"PageA\"", "<string>A</string>", "name=\"PageB\"", "name=\"outside\"",
                           "<customwidgets>"}) {
    EXPECT_NE(panel.find(kept), std::string::npos) << kept;
  }
  // The bare names catch more than the widgets: "toggle" would also turn up in the callback
  // CC_toggle and in a leftover tab stop.
  for (const char* gone : {"toggle", "combo", "name=\"label\"", "<tabstops>"}) {
    EXPECT_EQ(panel.find(gone), std::string::npos) << gone;
  }
  // The order is handed over apart from the panel, because the panel no longer holds the widgets
  // that the tab stops name.
  EXPECT_EQ(split.tabStops, (std::vector<std::string>{"toggle", "combo"}));

  ASSERT_EQ(split.pages.size(), 2u);
  const LayoutPage& a = split.pages[0];
  EXPECT_EQ(a.name, "PageA");
  struct Expected {
    const char* name;
    const char* className;
    bool checkable, editable;
    const char* callback;
    const char* owner;
  };
  // Widgets are listed in document order, nested ones included, but not the page itself. The owner
  // is the nearest enclosing widget named in kPanels: combo lies in Inner0, which is listed, so
  // Inner0 owns it. The tab control "inner" is not listed, so the search from Inner1 goes on up to
  // PageA.
  const Expected expected[] = {
      {"toggle", "QPushButton", true, false, "CC_toggle", "PageA"},
      {"inner", "QTabWidget", false, false, "", "PageA"},
      {"Inner0", "QWidget", false, false, "", "PageA"},
      {"combo", "QComboBox", false, true, "", "Inner0"},
      {"Inner1", "QWidget", false, false, "", "PageA"},
  };
  // Fatal on a mismatch, since the loop indexes both lists by the same i.
  ASSERT_EQ(a.widgets.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const LayoutWidget& w = a.widgets[i];
    EXPECT_EQ(w.name, expected[i].name);
    EXPECT_EQ(w.className, expected[i].className);
    EXPECT_EQ(w.checkable, expected[i].checkable);
    EXPECT_EQ(w.editable, expected[i].editable);
    EXPECT_EQ(w.callback, expected[i].callback);
    EXPECT_EQ(w.owner, expected[i].owner);
  }
  // Inner1 counts as a page here although kPanels does not name it.
  EXPECT_EQ(a.tabPages.at("inner"), (std::vector<std::string>{"Inner0", "Inner1"}));
  // A page's contents are a layout of their own, with the custom widgets.
  const std::string contents = a.contents.toStdString();
  EXPECT_NE(contents.find("<widget class=\"QPushButton\" name=\"toggle\">"), std::string::npos);
  EXPECT_NE(contents.find("<customwidgets>"), std::string::npos);
  // The title describes the page's place in the tab control, so it stays with the panel and must
  // not be repeated in the contents.
  EXPECT_EQ(contents.find("<attribute name=\"title\">"), std::string::npos);
  EXPECT_NE(split.pages[1].contents.indexOf("name=\"label\""), -1);
}

TEST(LayoutSplit, ABrokenFileIsNotCut) {
  // In turn: a widget closed by the wrong end tag, text that ends inside a start tag, and an end
  // tag that was never opened.
  for (const char* broken : {"<ui><widget name=\"main\"></ui>", "<ui><widget", "<ui></widget></ui>"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(SplitTabPages(broken, "TABs", kPanels).ok);
  }
}

// ---------------------------------------------------------------- the window

class DeferredPages : public ::testing::Test {
 protected:
  // Runs before the first fixture object exists, and so before qt_ is constructed; Qt needs its
  // application object before any widget is made.
  static void SetUpTestSuite() { Application(); }
  void SetUp() override {
    // Parent 0 makes the first panel a top-level one; the second is loaded under its handle. A
    // handle above 0 means the load succeeded.
    main_ = qt_.LoadPanel(0, LayoutPath(), 1);
    ASSERT_GT(main_, 0);
    ASSERT_GT(qt_.LoadPanel(main_, LayoutPath(), 2), 0);
  }
  bool Built(const char* page) {
    // An unbuilt page already has its handle and its own widget, so having no child widgets is the
    // only sign used here. The search is recursive, and one child at any depth counts as built.
    return !qt_.PanelWidget(qt_.GetPanelHandleFromTabPage("TABmain", PageIndex(page)))
                ->findChildren<QWidget*>()
                .isEmpty();
  }
  static int PageIndex(const std::string& page) {
    // The position in this array is passed on as the tab index, so the order must match the pages
    // of TABmain in the layout file.
    const char* pages[] = {"TabEvaluation", "TabLight",    "TabTrigger",
                           "TabCalibration", "TabRecorder", "TabConnection"};
    for (int i = 0; i < 6; ++i) {
      if (page == pages[i]) return i;
    }
    return -1;
  }
  QtPlatform qt_;
  int main_ = 0;
};

TEST_F(DeferredPages, APageIsBuiltWhenShownOrLookedUpNotWhenReadOrWritten) {
  for (const char* page : {"TabEvaluation", "TabLight", "TabRecorder", "TabConnection"}) {
    EXPECT_FALSE(Built(page)) << page;
  }
  // Chosen before the panel is displayed, so that the first display opens on this page.
  qt_.SetActiveTabPage("TABmain", PageIndex("TabConnection"));
  qt_.DisplayPanel(main_);
  EXPECT_TRUE(Built("TabConnection"));
  EXPECT_FALSE(Built("TabLight"));
  // Reads and writes of its controls leave a page unbuilt.
  qt_.SetCtrlInt("DROPpowerMode", 1);
  (void)qt_.GetCtrlInt("DROPpowerMode");
  (void)qt_.GetCtrlAttribute("SLIDEpower", Attr::MaxValue);
  // The write and both reads had to be answered without widgets.
  EXPECT_FALSE(Built("TabLight"));
  // Its widget asked for by name builds it, and so does showing it.
  EXPECT_NE(qt_.CtrlWidget("SLIDEpower"), nullptr);
  EXPECT_TRUE(Built("TabLight"));
  // The panel is already on display, so the switch alone has to build the page.
  qt_.SetActiveTabPage("TABmain", PageIndex("TabRecorder"));
  EXPECT_TRUE(Built("TabRecorder"));
}

// What every control reads back, for comparing the held view with the widgets.
std::vector<std::string> Readouts(Platform& p) {
  // One line per control in table order: two readouts can be compared index by index, and a
  // failing line begins with the control's name.
  std::vector<std::string> out;
  for (const ControlSpec& c : ControlTable()) {
    const std::string name(c.name);
    // std::to_string writes a double with six decimals, so smaller differences do not show.
    std::string line = name + " value " + std::to_string(p.GetCtrlDouble(name));
    for (Attr a : {Attr::MinValue, Attr::MaxValue, Attr::Precision, Attr::Dimmed, Attr::Visible}) {
      line += " " + std::to_string(p.GetCtrlAttribute(name, a));
    }
    line += " items " + std::to_string(p.ListItemCount(name));
    for (int i = 0; i < p.ListItemCount(name); ++i) line += " " + p.GetListItemLabel(name, i);
    using K = ControlKind;
    if (c.kind == K::DropDown || c.kind == K::ComboBox || c.kind == K::String || c.kind == K::TextMessage) {
      line += " text " + p.GetCtrlText(name);
    }
    out.push_back(line);
  }
  return out;
}

// The control script's writes, made while every page is still to be built,
// clamp and refuse as the window does, and the pages open as the held
// writes left them.
TEST_F(DeferredPages, HeldWritesOpenExactlyAsTheyWereRead) {
  testing::PlayControlScript(qt_);
  // Must be read before BuildAllPages; afterwards both readouts would come from the widgets and
  // the comparison would prove nothing.
  const std::vector<std::string> held = Readouts(qt_);
  qt_.BuildAllPages();
  const std::vector<std::string> built = Readouts(qt_);
  ASSERT_EQ(held.size(), built.size());
  for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i], built[i]);
}

TEST_F(DeferredPages, CallbacksAndPageHandlesStandAcrossTheBuild) {
  // Handle and owner are fetched while the pages are unbuilt and compared again after the build,
  // because a caller may keep such numbers for as long as the window lives.
  const int calibData = qt_.GetPanelHandleFromTabPage("TABcalib", 1);
  const int owner = qt_.PanelOfCtrl("ReadXFLASH");
  EXPECT_GT(calibData, 0);
  // The name comes from the layout and can be read before the button exists.
  EXPECT_EQ(qt_.CtrlCallbackName("CBTNStartRecord"), "CC_CBTNStartRecord");
  std::vector<std::string> calls;
  // Set while there is no button to attach it to, so the build has to connect it. Only Commit is
  // noted, which keeps other events of the control out of the count.
  qt_.SetCtrlCallback("CBTNStartRecord", [&](const CallbackArgs& a) {
    if (a.event == Event::Commit) calls.push_back(a.control + " on " + std::to_string(a.panel));
    return 0;
  });
  qt_.BuildAllPages();
  EXPECT_EQ(qt_.GetPanelHandleFromTabPage("TABcalib", 1), calibData);
  EXPECT_EQ(qt_.PanelOfCtrl("ReadXFLASH"), owner);
  EXPECT_EQ(qt_.PanelWidget(calibData)->objectName(), "TabCalibData");
  auto* button = qobject_cast<QAbstractButton*>(qt_.CtrlWidget("CBTNStartRecord"));
  ASSERT_NE(button, nullptr);
  // Clicks the real widget, so the call has to travel through Qt to the callback set above.
  button->click();
  const int recorder = qt_.GetPanelHandleFromTabPage("TABmain", PageIndex("TabRecorder"));
  // Comparing the whole list also fails if the callback was connected twice, and the number in the
  // text shows that the page, not the main panel, is reported. With a page handle of 7 the single
  // entry would be "CBTNStartRecord on 7".
  EXPECT_EQ(calls, (std::vector<std::string>{"CBTNStartRecord on " + std::to_string(recorder)}));
}

// Tab walks the controls in the layout's order, built pages or not.
TEST_F(DeferredPages, TabFollowsTheLayoutsOrder) {
  QFile file(QString::fromStdString(LayoutPath()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The expected order is taken from the raw text and not from SplitTabPages, so a mistake in the
  // cut cannot hide in both lists.
  const QString layout = QString::fromUtf8(file.readAll());
  QStringList stops;
  const QRegularExpression stop("<tabstop>([^<]+)</tabstop>");
  for (auto it = stop.globalMatch(layout); it.hasNext();) stops << it.next().captured(1);
  // Guards against a pattern that finds nothing, since two empty lists would compare equal.
  ASSERT_GT(stops.size(), 10);

  // Asking for the widget builds its page out of turn; the tab order must not depend on which page
  // was built first.
  qt_.CtrlWidget("NUMsample");  // one page built before the others
  qt_.BuildAllPages();
  QWidget* window = qt_.PanelWidget(main_);
  QStringList walked;
  QWidget* w = window;
  // Qt's focus chain is a ring through the window's widgets, so the walk ends when it is back at
  // the window. It also passes widgets that are no tab stops, such as inner parts of controls, and
  // these are skipped by name. A ring of window, frame, A, inner part, B gives A, B.
  do {
    if (stops.contains(w->objectName()) && !walked.contains(w->objectName())) walked << w->objectName();
    w = w->nextInFocusChain();
  } while (w != window);
  // A stop whose widget was never built is absent from the walk, so this fails on missing controls
  // as well as on wrong order.
  EXPECT_EQ(walked, stops);
}

}  // namespace
}  // namespace torix
