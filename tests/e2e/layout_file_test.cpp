// The layout file as Qt reads it: every control of the control table is there,
// on its own panel or page, built from the widget class of its kind, and
// carries the callback the table names. Custom classes are stood in for by
// plain widgets, so this checks the file and not the widgets.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUiLoader>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/control_table.h"
#include "support/test_application.h"

namespace torix {
namespace {

using K = ControlKind;

const char* DesignerClassOf(ControlKind kind) {
  switch (kind) {
    case K::Button:
    case K::CommandButton:
    case K::ToggleButton: return "QPushButton";
    case K::DropDown:
    case K::ComboBox: return "QComboBox";
    case K::Numeric:
    case K::NumericEdit:
    case K::NumericDisplay: return "QDoubleSpinBox";
    case K::Slider: return "LabeledSlider";
    case K::BinarySwitch: return "QCheckBox";
    case K::RadioButton: return "QRadioButton";
    case K::PictureButton: return "QToolButton";
    case K::String: return "QLineEdit";
    case K::TextMessage:
    case K::Picture: return "QLabel";
    case K::TextBox: return "QPlainTextEdit";
    case K::Graph:
    case K::StripChart: return "QCustomPlot";
    case K::Decoration: return "QFrame";
    case K::Lamp: return "Lamp";
    case K::Tab: return "QTabWidget";
  }
  return "?";
}

// Stands in for the program's own widget classes, remembering the class name.
class PlaceholderLoader : public QUiLoader {
 public:
  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    if (className == "LabeledSlider" || className == "Lamp" || className == "QCustomPlot") {
      auto* w = new QWidget(parent);
      w->setObjectName(name);
      w->setProperty("designerClass", className);
      return w;
    }
    return QUiLoader::createWidget(className, parent, name);
  }
};

bool IsClass(const QWidget* w, const char* designerClass) {
  const QVariant placeholder = w->property("designerClass");
  if (placeholder.isValid()) return placeholder.toString() == designerClass;
  return w->inherits(designerClass);
}

using testing::LayoutPath;

// The panel or page a widget sits on: its nearest ancestor named in PanelNames().
std::string OwnerOf(const QWidget* w) {
  const auto panels = PanelNames();
  for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
    const std::string name = p->objectName().toStdString();
    for (std::string_view panel : panels) {
      if (panel == name) return name;
    }
  }
  return "";
}

std::vector<std::string> Items(const QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

class LayoutFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::Application();
    QFile file(QString::fromStdString(LayoutPath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << LayoutPath();
    PlaceholderLoader loader;
    root_.reset(loader.load(&file));
    ASSERT_NE(root_, nullptr) << loader.errorString().toStdString();
  }
  static void TearDownTestSuite() { root_.reset(); }

  template <class T = QWidget>
  static T* Find(const char* name) {
    return root_->findChild<T*>(name);
  }

  static inline std::unique_ptr<QWidget> root_;
};

TEST_F(LayoutFile, HoldsBothPanelsWithTheirResourceAndCallback) {
  ASSERT_EQ(root_->objectName(), "uir");
  struct Panel {
    const char* name;
    int resource;
    const char* callback;
  };
  const Panel panels[] = {{"mainPanel", 1, "CC_PANEL"}, {"helpPanel", 2, "CC_PANELpopup"}};
  for (const Panel& p : panels) {
    QWidget* panel = Find(p.name);
    ASSERT_NE(panel, nullptr) << p.name;
    EXPECT_EQ(panel->parentWidget(), root_.get()) << p.name;
    EXPECT_EQ(panel->property("panelResource").toInt(), p.resource) << p.name;
    EXPECT_EQ(panel->property("callback").toString(), p.callback) << p.name;
  }
  EXPECT_EQ(Find("mainPanel")->size(), QSize(780, 548));
}

TEST_F(LayoutFile, TabPagesComeInTheirOrder) {
  struct Tab {
    const char* name;
    std::vector<std::pair<std::string, std::string>> pages;  // object name, title
  };
  const Tab tabs[] = {
      {"TABmain",
       {{"TabEvaluation", "Evaluation"}, {"TabLight", "Light"}, {"TabTrigger", "Trigger"},
        {"TabCalibration", "Calibration"}, {"TabRecorder", "Recorder"},
        {"TabConnection", "Connection"}}},
      {"TABcalib", {{"TabCalibAdjust", "Adjust"}, {"TabCalibData", "Data"}}},
  };
  for (const Tab& t : tabs) {
    auto* tab = Find<QTabWidget>(t.name);
    ASSERT_NE(tab, nullptr) << t.name;
    ASSERT_EQ(tab->count(), static_cast<int>(t.pages.size())) << t.name;
    for (int i = 0; i < tab->count(); ++i) {
      EXPECT_EQ(tab->widget(i)->objectName().toStdString(), t.pages[i].first) << t.name << " " << i;
      EXPECT_EQ(tab->tabText(i).toStdString(), t.pages[i].second) << t.name << " " << i;
    }
  }
}

TEST_F(LayoutFile, EveryControlHasItsPanelClassAndCallback) {
  for (const ControlSpec& c : ControlTable()) {
    const QString name = QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()));
    const QList<QWidget*> found = root_->findChildren<QWidget*>(name);
    ASSERT_EQ(found.size(), 1) << c.name << " found " << found.size() << " times";
    const QWidget* w = found.front();
    EXPECT_EQ(OwnerOf(w), c.panel) << c.name;
    EXPECT_TRUE(IsClass(w, DesignerClassOf(c.kind)))
        << c.name << " is a " << w->metaObject()->className() << ", expected "
        << DesignerClassOf(c.kind);
    EXPECT_EQ(w->property("callback").toString().toStdString(), c.callback) << c.name;
  }
  // A callback on a widget the table does not know would never be bound.
  for (const QWidget* w : root_->findChildren<QWidget*>()) {
    const std::string name = w->objectName().toStdString();
    if (!w->property("callback").isValid() || name == "mainPanel" || name == "helpPanel") continue;
    EXPECT_NE(FindControl(name), nullptr) << name << " has a callback but is no control";
  }
}

// Properties the program relies on beyond the widget class.
TEST_F(LayoutFile, KindsCarryTheBehaviourTheProgramExpects) {
  for (const ControlSpec& c : ControlTable()) {
    QWidget* w = Find(std::string(c.name).c_str());
    ASSERT_NE(w, nullptr) << c.name;
    switch (c.kind) {
      case K::DropDown:
      case K::ComboBox: {
        auto* combo = qobject_cast<QComboBox*>(w);
        ASSERT_NE(combo, nullptr) << c.name;
        EXPECT_EQ(combo->isEditable(), c.kind == K::ComboBox) << c.name;
        // An editable box must not add typed text by itself: the program keeps its own list.
        if (c.kind == K::ComboBox) {
          EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert) << c.name;
        }
        const QStringList values =
            combo->property("itemValues").toString().split(',', Qt::SkipEmptyParts);
        if (!values.isEmpty()) {
          EXPECT_EQ(values.size(), combo->count()) << c.name;
        }
        break;
      }
      case K::NumericDisplay:
        EXPECT_TRUE(qobject_cast<QDoubleSpinBox*>(w)->isReadOnly()) << c.name;
        break;
      case K::ToggleButton:
        EXPECT_TRUE(qobject_cast<QPushButton*>(w)->isCheckable()) << c.name;
        break;
      case K::RadioButton:
        // The program switches the group itself; Qt's own exclusion would fight it.
        EXPECT_FALSE(qobject_cast<QRadioButton*>(w)->autoExclusive()) << c.name;
        break;
      default: break;
    }
  }
}

TEST_F(LayoutFile, DropDownsShowTheProgramsTexts) {
  const std::map<std::string, std::vector<std::string>> expected = {
      {"DROPpowerMode", {"STATIC", "DYN POWER", "DYN EXPOSE"}},
      {"DROPComType", {"RS-232", "TCP/IP"}},
      {"DROPBaudRate", {"9600", "19200", "38400", "57600", "115200"}},
      {"DROPvthdmode", {"FIXED", "AUTO"}},
  };
  for (const auto& [name, items] : expected) {
    auto* combo = Find<QComboBox>(name.c_str());
    ASSERT_NE(combo, nullptr) << name;
    EXPECT_EQ(Items(combo), items) << name;
  }
}

TEST_F(LayoutFile, MainPanelGeometryHolds) {
  QWidget* main = Find("mainPanel");
  const QRect design(0, 0, 780, 548);
  const std::set<QChar> anchorLetters = {'l', 'r', 't', 'b'};
  for (QWidget* w : main->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(design.contains(w->geometry())) << w->objectName().toStdString();
    for (QChar ch : w->property("anchor").toString()) {
      EXPECT_TRUE(anchorLetters.contains(ch)) << w->objectName().toStdString();
    }
  }
  // The two graphs take turns in one place; the video graph is the one shown first.
  EXPECT_EQ(Find("GRAPHRaw")->geometry(), Find("GRAPHVideo")->geometry());
  EXPECT_TRUE(Find("GRAPHRaw")->isHidden());
  EXPECT_FALSE(Find("GRAPHVideo")->isHidden());
  // A label names its control through its buddy; a buddy that went missing
  // would leave a label that never follows its control.
  for (QLabel* label : root_->findChildren<QLabel*>()) {
    if (label->objectName().startsWith("label_")) {
      EXPECT_NE(label->buddy(), nullptr) << label->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace torix
