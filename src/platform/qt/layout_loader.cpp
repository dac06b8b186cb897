#include "platform/qt/layout_loader.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUiLoader>
#include <QWidget>
#include <algorithm>
#include <iostream>
#include <qcustomplot.h>

#include "platform/qt/labeled_slider.h"
#include "platform/qt/lamp.h"
#include "platform/qt/ui_model.h"

namespace torix {
namespace {

// Creates the program's own widget classes by the names the layout's
// <customwidgets> section declares.
class LayoutLoader : public QUiLoader {
 public:
  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    QWidget* w = nullptr;
    if (className == QLatin1String("LabeledSlider") || className == QLatin1String("torix::LabeledSlider")) {
      w = new LabeledSlider(parent);
    } else if (className == QLatin1String("Lamp") || className == QLatin1String("torix::Lamp")) {
      w = new Lamp(parent);
    } else if (className == QLatin1String("QCustomPlot")) {
      w = new QCustomPlot(parent);
    } else {
      return QUiLoader::createWidget(className, parent, name);
    }
    w->setObjectName(name);
    return w;
  }
};

// QUiLoader loads every designer plugin on the library paths as it is built;
// one of them brings in the whole Qt Quick stack, a good part of the start-up
// and of the memory. The layout needs none of them, so the loader is built
// with no paths to search.
std::unique_ptr<LayoutLoader> MakeLayoutLoader() {
  const QStringList paths = QCoreApplication::libraryPaths();
  QCoreApplication::setLibraryPaths({});
  auto loader = std::make_unique<LayoutLoader>();
  QCoreApplication::setLibraryPaths(paths);
  return loader;
}

bool HasKindClass(const QWidget* w, ControlKind kind) {
  using K = ControlKind;
  switch (kind) {
    case K::ToggleButton: {
      auto* b = qobject_cast<const QPushButton*>(w);
      return b != nullptr && b->isCheckable();
    }
    case K::DropDown: {
      auto* c = qobject_cast<const QComboBox*>(w);
      return c != nullptr && !c->isEditable();
    }
    case K::ComboBox: {
      auto* c = qobject_cast<const QComboBox*>(w);
      return c != nullptr && c->isEditable();
    }
    default: return w->inherits(WidgetClassOf(kind));
  }
}

std::string KindDescription(ControlKind kind) {
  switch (kind) {
    case ControlKind::ToggleButton: return "checkable QPushButton";
    case ControlKind::DropDown: return "QComboBox, not editable";
    case ControlKind::ComboBox: return "editable QComboBox";
    default: return WidgetClassOf(kind);
  }
}

bool IsPanelName(std::string_view name, std::span<const std::string_view> panelNames) {
  for (std::string_view p : panelNames) {
    if (p == name) return true;
  }
  return false;
}

// A tab widget's "tabBarStyleSheet" styles its tab bar alone. A style sheet
// on the tab widget itself would put every control of every page under the
// style-sheet style: building the window and each paint would cost more.
void StyleTabBars(QWidget& root) {
  for (QTabWidget* tabs : root.findChildren<QTabWidget*>()) {
    const QString sheet = tabs->property("tabBarStyleSheet").toString();
    if (!sheet.isEmpty()) tabs->tabBar()->setStyleSheet(sheet);
  }
}

}  // namespace

const char* WidgetClassOf(ControlKind kind) {
  using K = ControlKind;
  switch (kind) {
    case K::Button:
    case K::CommandButton:
    case K::ToggleButton: return "QPushButton";
    case K::DropDown:
    case K::ComboBox: return "QComboBox";
    case K::Numeric:
    case K::NumericEdit:
    case K::NumericDisplay: return "QDoubleSpinBox";
    case K::Slider: return "torix::LabeledSlider";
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
    case K::Lamp: return "torix::Lamp";
    case K::Tab: return "QTabWidget";
  }
  return "QWidget";
}

// A drop-down whose items stand for other numbers than their index carries
// them as "itemValues" (comma-separated); they become the items' values.
void ApplyItemValues(QWidget* w) {
  auto* combo = qobject_cast<QComboBox*>(w);
  if (combo == nullptr) return;
  const QStringList values = w->property("itemValues").toString().split(',', Qt::SkipEmptyParts);
  for (int i = 0; i < combo->count() && i < values.size(); ++i) {
    bool ok = false;
    const int value = values[i].trimmed().toInt(&ok);
    if (ok) combo->setItemData(i, value);
  }
}

LayoutCache::LayoutCache() = default;
LayoutCache::~LayoutCache() = default;

std::unique_ptr<QWidget> LayoutCache::TakePanel(const std::string& layoutFile,
                                                const QString& panelName, std::string* error) {
  const auto find = [&]() -> QWidget* {
    if (!root_ || file_ != layoutFile) return nullptr;
    return root_->objectName() == panelName ? root_.get() : root_->findChild<QWidget*>(panelName);
  };
  QWidget* panel = find();
  if (panel == nullptr) {
    root_.reset();
    file_ = layoutFile;
    QFile file(QString::fromStdString(layoutFile));
    if (!file.open(QIODevice::ReadOnly)) {
      *error = "cannot read " + layoutFile;
      return nullptr;
    }
    const std::unique_ptr<LayoutLoader> loader = MakeLayoutLoader();
    loader->setWorkingDirectory(QFileInfo(file).absoluteDir());
    root_.reset(loader->load(&file));
    if (!root_) {
      *error = layoutFile + ": " + loader->errorString().toStdString();
      return nullptr;
    }
    StyleTabBars(*root_);
    panel = find();
  }
  if (panel == nullptr) {
    *error = layoutFile + " holds no panel " + panelName.toStdString();
    return nullptr;
  }
  if (panel == root_.get()) return std::move(root_);
  panel->setParent(nullptr);
  return std::unique_ptr<QWidget>(panel);
}

std::vector<std::string> CheckLayoutControls(const QWidget* panel, std::span<const ControlSpec> table,
                                             std::span<const std::string_view> panelNames) {
  std::vector<std::string> faults;
  const std::string panelName = panel->objectName().toStdString();
  // The panels and pages this resource holds.
  auto holds = [&](std::string_view name) {
    if (name == panelName) return true;
    const QWidget* page = panel->findChild<QWidget*>(QString::fromUtf8(name.data(), name.size()));
    return page != nullptr;
  };
  for (std::string_view name : panelNames) {
    // Pages come after the two resource panels and all live on the first one.
    const bool isPage = name != panelNames[0] && (panelNames.size() < 2 || name != panelNames[1]);
    if (isPage && panelName == panelNames[0] && !holds(name)) {
      faults.push_back("page " + std::string(name) + " is missing");
    }
  }
  for (const ControlSpec& entry : table) {
    if (!holds(entry.panel)) continue;  // another resource's control
    const QString objectName = QString::fromUtf8(entry.name.data(), entry.name.size());
    const QWidget* w = panel->findChild<QWidget*>(objectName);
    const std::string label = std::string(entry.name) + " (" + std::string(entry.panel) + ")";
    if (w == nullptr) {
      faults.push_back("control " + label + " is missing");
      continue;
    }
    if (!HasKindClass(w, entry.kind)) {
      faults.push_back("control " + label + " is a " + w->metaObject()->className() +
                       ", expected " + KindDescription(entry.kind));
    }
    const std::string callback = w->property("callback").toString().toStdString();
    if (callback != entry.callback) {
      faults.push_back("control " + label + " has callback \"" + callback + "\", expected \"" +
                       std::string(entry.callback) + "\"");
    }
    // The control must sit on its own panel or page, not on another one.
    const QWidget* owner = w->parentWidget();
    while (owner != nullptr && owner != panel &&
           !IsPanelName(owner->objectName().toStdString(), panelNames)) {
      owner = owner->parentWidget();
    }
    if (owner == nullptr || owner->objectName().toStdString() != entry.panel) {
      faults.push_back("control " + label + " sits on " +
                       (owner ? owner->objectName().toStdString() : std::string("nothing")));
    }
  }
  return faults;
}

int UiModel::Load(int parent, const std::string& layoutFile, int resourceId) {
  if (resourceId < 1 || static_cast<size_t>(resourceId) > std::min<size_t>(2, panelNames_.size())) {
    return -2;
  }
  QWidget* parentWidget = nullptr;
  if (parent != 0) {
    parentWidget = Panel(parent);
    if (parentWidget == nullptr) return -4;
  }
  const std::string_view name = panelNames_[static_cast<size_t>(resourceId) - 1];
  std::string error;
  std::unique_ptr<QWidget> panel =
      layouts_.TakePanel(layoutFile, QString::fromUtf8(name.data(), name.size()), &error);
  if (!panel) {
    std::cerr << "LoadPanel: " << error << '\n';
    return -1;
  }
  const std::vector<std::string> faults = CheckLayoutControls(panel.get(), table_, panelNames_);
  if (!faults.empty()) {
    for (const std::string& fault : faults) std::cerr << "LoadPanel: " << layoutFile << ": " << fault << '\n';
    return -3;
  }

  QWidget* w = panel.release();
  if (parentWidget != nullptr) {
    // A pop-up panel floats over its parent's controls, hidden until shown.
    w->setParent(parentWidget);
    w->setAutoFillBackground(true);
    w->setFocusPolicy(Qt::StrongFocus);
    w->hide();
  }
  const int handle = AddPanel(w, std::string(name), true);
  for (std::string_view pageName : panelNames_) {
    auto* page = w->findChild<QWidget*>(QString::fromUtf8(pageName.data(), pageName.size()));
    if (page != nullptr) AddPanel(page, std::string(pageName), false);
  }
  // A click on a panel's background or on a label takes the focus to the
  // panel, as it does in any window: a pop-up panel is left that way too.
  for (auto& [h, p] : panels_) {
    if (p.widget && p.widget->focusPolicy() == Qt::NoFocus) p.widget->setFocusPolicy(Qt::ClickFocus);
  }
  for (const ControlSpec& entry : table_) {
    auto* c = w->findChild<QWidget*>(QString::fromUtf8(entry.name.data(), entry.name.size()));
    if (c == nullptr) continue;
    ApplyItemValues(c);
    RegisterCtrl(std::string(entry.name), c);
  }
  Watch(w);
  if (parentWidget == nullptr) {
    panels_[handle].anchors = std::make_shared<AnchorLayout>();
    panels_[handle].anchors->Capture(w);
  }
  return handle;
}

}  // namespace torix
