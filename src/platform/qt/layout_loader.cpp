/*
 * Builds panels from Qt Designer form files, checks them against the table of expected controls
 * and enters them in the UI model. UiModel::Load drives the work: it names the tab control whose
 * pages may wait, takes the panel from LayoutCache, collects the pages split off it, checks built
 * and waiting controls alike, and then registers panels and controls. The cache keeps the built
 * widget tree between calls, so two panels of one file need one parse, and each panel taken leaves
 * that tree for good.
 */
#include "platform/qt/layout_loader.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUiLoader>
#include <QWidget>
#include <algorithm>
#include <cstring>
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
  // QUiLoader calls this for each widget in the form. The program's own classes are made here,
  // under their plain or namespaced name, and all other names go to the base class.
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
    // The base class names its widgets itself; here it must be done by hand, since controls are
    // later found by object name.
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
  // The paths belong to the whole application, so they are put back at once: Qt looks there for
  // plugins it loads later, such as image formats.
  QCoreApplication::setLibraryPaths(paths);
  return loader;
}

// One Qt class serves several kinds, so a property has to tell them apart: a combo box is a
// DropDown or a ComboBox depending on whether it is editable. Kinds in the default branch are
// checked by class alone, and subclasses pass.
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

// Must word the same conditions that HasKindClass tests, or a fault message would ask for
// something other than what the check accepts.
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

// The names are compared with meta-object class names, which carry the namespace for classes
// declared inside one; hence "torix::Lamp" and not "Lamp".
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
  // Numbers go to items by position: "10, 20" gives item 0 the data 10 and item 1 the data 20.
  // Items past the end of the list, or whose text is no integer, keep the data they had.
  for (int i = 0; i < combo->count() && i < values.size(); ++i) {
    bool ok = false;
    const int value = values[i].trimmed().toInt(&ok);
    if (ok) combo->setItemData(i, value);
  }
}

LayoutCache::LayoutCache() = default;
LayoutCache::~LayoutCache() = default;

// Hands the named panel to the caller, who then owns it. On failure it returns nullptr and fills
// *error, which must not be null.
std::unique_ptr<QWidget> LayoutCache::TakePanel(const std::string& layoutFile,
                                                const QString& panelName, std::string* error) {
  const auto find = [&]() -> QWidget* {
    if (!root_ || file_ != layoutFile) return nullptr;
    // findChild looks at descendants and not at the widget itself, so the root's own name is
    // compared separately.
    return root_->objectName() == panelName ? root_.get() : root_->findChild<QWidget*>(panelName);
  };
  QWidget* panel = find();
  if (panel == nullptr) {
    // Reached for another file, but also when the panel was already taken out of the cached tree:
    // asking twice for the same panel builds the whole file afresh. Everything left from the
    // earlier parse is dropped first.
    root_.reset();
    pages_.clear();
    tabStops_.clear();
    file_ = layoutFile;
    QFile file(QString::fromStdString(layoutFile));
    if (!file.open(QIODevice::ReadOnly)) {
      *error = "cannot read " + layoutFile;
      return nullptr;
    }
    QByteArray layout = file.readAll();
    // Relative paths in the form, such as pictures, are resolved against the layout's own folder.
    // It is kept because BuildContents needs it later for the waiting pages.
    workingDir_ = QFileInfo(file).absolutePath();
    if (!deferredTab_.empty()) {
      SplitLayout split = SplitTabPages(layout, deferredTab_, panelNames_);
      // If the split does not succeed, the bytes stay whole and the loader builds every page right
      // away.
      if (split.ok) {
        layout = std::move(split.panel);
        pages_ = std::move(split.pages);
        tabStops_ = std::move(split.tabStops);
      }
    }
    const std::unique_ptr<LayoutLoader> loader = MakeLayoutLoader();
    loader->setWorkingDirectory(QDir(workingDir_));
    QBuffer buffer(&layout);
    buffer.open(QIODevice::ReadOnly);
    root_.reset(loader->load(&buffer));
    if (!root_) {
      *error = layoutFile + ": " + loader->errorString().toStdString();
      // Pages of a form that failed to load must not be handed out by a later TakeDeferredPages.
      pages_.clear();
      return nullptr;
    }
    StyleTabBars(*root_);
    panel = find();
  }
  if (panel == nullptr) {
    *error = layoutFile + " holds no panel " + panelName.toStdString();
    return nullptr;
  }
  // Taking the root empties the cache, so the next request parses the file again.
  if (panel == root_.get()) return std::move(root_);
  // Detached from the tree first: otherwise the root would delete the panel along with its other
  // children while the caller also owns it.
  panel->setParent(nullptr);
  return std::unique_ptr<QWidget>(panel);
}

// Takes effect at the next parse, so it has to be called before TakePanel; a tree already cached
// stays as it was built. An empty name turns the splitting off.
void LayoutCache::DeferPagesOf(const std::string& tabControl,
                               std::span<const std::string_view> panelNames) {
  deferredTab_ = tabControl;
  panelNames_ = panelNames;
}

std::vector<LayoutPage> LayoutCache::TakeDeferredPages(const QWidget* panel) {
  std::vector<LayoutPage> taken;
  for (auto it = pages_.begin(); it != pages_.end();) {
    // A page belongs to the panel that contains a widget of the page's name. Pages that match
    // nothing stay here for the panel they belong to, and each page is handed out once.
    if (panel->findChild<QWidget*>(QString::fromStdString(it->name)) != nullptr) {
      taken.push_back(std::move(*it));
      it = pages_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

std::unique_ptr<QWidget> LayoutCache::BuildContents(const QByteArray& contents) {
  const std::unique_ptr<LayoutLoader> loader = MakeLayoutLoader();
  loader->setWorkingDirectory(QDir(workingDir_));
  // QBuffer needs an array it may modify, hence the copy of the const argument.
  QByteArray bytes = contents;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  std::unique_ptr<QWidget> built(loader->load(&buffer));
  if (built) StyleTabBars(*built);
  return built;
}

// Answers from the remembered samples, then from the fixed table, and builds a widget as the last
// resort. The result is nullptr when the loader cannot make the class.
const QMetaObject* LayoutCache::ClassOf(const std::string& className) {
  if (auto it = classes_.find(className); it != classes_.end()) return it->second;
  static const std::map<std::string, const QMetaObject*> kKnown = {
      {"QWidget", &QWidget::staticMetaObject},
      {"QLabel", &QLabel::staticMetaObject},
      {"QFrame", &QFrame::staticMetaObject},
      {"Line", &QFrame::staticMetaObject},
      {"QGroupBox", &QGroupBox::staticMetaObject},
      {"QPushButton", &QPushButton::staticMetaObject},
      {"QToolButton", &QToolButton::staticMetaObject},
      {"QCheckBox", &QCheckBox::staticMetaObject},
      {"QRadioButton", &QRadioButton::staticMetaObject},
      {"QComboBox", &QComboBox::staticMetaObject},
      {"QDoubleSpinBox", &QDoubleSpinBox::staticMetaObject},
      {"QLineEdit", &QLineEdit::staticMetaObject},
      {"QPlainTextEdit", &QPlainTextEdit::staticMetaObject},
      {"QTabWidget", &QTabWidget::staticMetaObject},
      {"LabeledSlider", &LabeledSlider::staticMetaObject},
      {"torix::LabeledSlider", &LabeledSlider::staticMetaObject},
      {"Lamp", &Lamp::staticMetaObject},
      {"torix::Lamp", &Lamp::staticMetaObject},
      {"QCustomPlot", &QCustomPlot::staticMetaObject},
  };
  if (auto it = kKnown.find(className); it != kKnown.end()) return it->second;
  // The loader builds a widget of that class once; its class is the answer.
  const std::unique_ptr<LayoutLoader> loader = MakeLayoutLoader();
  const std::unique_ptr<QWidget> sample(loader->createWidget(QString::fromStdString(className), nullptr, QString()));
  const QMetaObject* meta = sample ? sample->metaObject() : nullptr;
  // A nullptr is remembered too, so an unknown class is tried once. The meta-object is static data
  // of its class and outlives the sample widget.
  classes_[className] = meta;
  return meta;
}

namespace {

// A widget of a page not built yet, by name; nullptr when none.
const LayoutWidget* FindDeferred(std::span<const LayoutPage> deferred, std::string_view name) {
  for (const LayoutPage& page : deferred) {
    for (const LayoutWidget& w : page.widgets) {
      if (w.name == name) return &w;
    }
  }
  return nullptr;
}

// Does what QObject::inherits does, but from a meta-object, so no widget has to exist. A null
// meta-object inherits nothing.
bool InheritsClass(const QMetaObject* meta, const char* className) {
  for (; meta != nullptr; meta = meta->superClass()) {
    if (std::strcmp(meta->className(), className) == 0) return true;
  }
  return false;
}

// The checks of a built control, on what the layout file says of one not built yet.
void CheckDeferredControl(const LayoutWidget& w, const ControlSpec& entry, const std::string& label,
                          LayoutCache* classes, std::vector<std::string>* faults) {
  // Without a class cache the class stays unknown, and the control then counts as not fitting.
  const QMetaObject* meta = classes != nullptr ? classes->ClassOf(w.className) : nullptr;
  bool fits = InheritsClass(meta, WidgetClassOf(entry.kind));
  if (entry.kind == ControlKind::ToggleButton) fits = fits && w.checkable;
  if (entry.kind == ControlKind::DropDown) fits = fits && !w.editable;
  if (entry.kind == ControlKind::ComboBox) fits = fits && w.editable;
  if (!fits) {
    faults->push_back("control " + label + " is a " + (meta ? meta->className() : w.className.c_str()) +
                      ", expected " + KindDescription(entry.kind));
  }
  if (w.callback != entry.callback) {
    faults->push_back("control " + label + " has callback \"" + w.callback + "\", expected \"" +
                      std::string(entry.callback) + "\"");
  }
  if (w.owner != entry.panel) faults->push_back("control " + label + " sits on " + w.owner);
}

}  // namespace

// Gathers all faults instead of stopping at the first, so one run lists everything to correct in
// the layout. An empty result means that the panel fits the table.
std::vector<std::string> CheckLayoutControls(const QWidget* panel, std::span<const ControlSpec> table,
                                             std::span<const std::string_view> panelNames,
                                             std::span<const LayoutPage> deferred,
                                             LayoutCache* classes) {
  std::vector<std::string> faults;
  const std::string panelName = panel->objectName().toStdString();
  // The panels and pages this resource holds.
  auto holds = [&](std::string_view name) {
    if (name == panelName) return true;
    const QWidget* page = panel->findChild<QWidget*>(QString::fromUtf8(name.data(), name.size()));
    return page != nullptr || FindDeferred(deferred, name) != nullptr;
  };
  for (std::string_view name : panelNames) {
    // Pages come after the two resource panels and all live on the first one.
    const bool isPage = name != panelNames[0] && (panelNames.size() < 2 || name != panelNames[1]);
    // Just the first panel is asked for pages. With the names A, B, C and D, loading A requires C
    // and D, while loading B requires neither.
    if (isPage && panelName == panelNames[0] && !holds(name)) {
      faults.push_back("page " + std::string(name) + " is missing");
    }
  }
  for (const ControlSpec& entry : table) {
    if (!holds(entry.panel)) continue;  // another resource's control
    const QString objectName = QString::fromUtf8(entry.name.data(), entry.name.size());
    const QWidget* w = panel->findChild<QWidget*>(objectName);
    const std::string label = std::string(entry.name) + " (" + std::string(entry.panel) + ")";
    // A built widget takes precedence; the waiting pages are searched only when the panel holds no
    // widget of that name.
    if (const LayoutWidget* later = w == nullptr ? FindDeferred(deferred, entry.name) : nullptr) {
      CheckDeferredControl(*later, entry, label, classes, &faults);
      continue;
    }
    if (w == nullptr) {
      faults.push_back("control " + label + " is missing");
      continue;
    }
    if (!HasKindClass(w, entry.kind)) {
      faults.push_back("control " + label + " is a " + w->metaObject()->className() +
                       ", expected " + KindDescription(entry.kind));
    }
    // A widget without the property yields an empty string, which matches a table entry that has
    // no callback.
    const std::string callback = w->property("callback").toString().toStdString();
    if (callback != entry.callback) {
      faults.push_back("control " + label + " has callback \"" + callback + "\", expected \"" +
                       std::string(entry.callback) + "\"");
    }
    // The control must sit on its own panel or page, not on another one.
    const QWidget* owner = w->parentWidget();
    // Climbs past frames and group boxes to the nearest named page or the panel itself. A button
    // in a group box on page C thus belongs to C, and is a fault if the table puts it on the
    // panel.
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

// Returns the panel's handle, or a negative code: -1 when the panel cannot be read or built, -2
// for a resource id out of range, -3 when it does not fit the control table, -4 for an unknown
// parent.
int UiModel::Load(int parent, const std::string& layoutFile, int resourceId) {
  // Ids count from 1 and go no higher than 2 or the number of names, whichever is less. This also
  // guarantees that panelNames_[0] exists below.
  if (resourceId < 1 || static_cast<size_t>(resourceId) > std::min<size_t>(2, panelNames_.size())) {
    return -2;
  }
  QWidget* parentWidget = nullptr;
  if (parent != 0) {
    parentWidget = Panel(parent);
    if (parentWidget == nullptr) return -4;
  }
  const std::string_view name = panelNames_[static_cast<size_t>(resourceId) - 1];
  // The pages of the first panel's tab control are built when first needed.
  std::string deferredTab;
  for (const ControlSpec& entry : table_) {
    if (entry.kind == ControlKind::Tab && entry.panel == panelNames_[0]) deferredTab = entry.name;
  }
  layouts_.DeferPagesOf(deferredTab, panelNames_);
  std::string error;
  std::unique_ptr<QWidget> panel =
      layouts_.TakePanel(layoutFile, QString::fromUtf8(name.data(), name.size()), &error);
  if (!panel) {
    std::cerr << "LoadPanel: " << error << '\n';
    return -1;
  }
  // Taken before the check, which would otherwise report every control on a waiting page as
  // missing.
  std::vector<LayoutPage> pages = layouts_.TakeDeferredPages(panel.get());
  const std::vector<std::string> faults =
      CheckLayoutControls(panel.get(), table_, panelNames_, pages, &layouts_);
  if (!faults.empty()) {
    for (const std::string& fault : faults) std::cerr << "LoadPanel: " << layoutFile << ": " << fault << '\n';
    // Nothing has been registered in the model yet, so the rejected panel and its pages are simply
    // destroyed on return.
    return -3;
  }

  // Every failure return lies above this line; from here the unique_ptr no longer deletes the
  // tree.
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
    // The panel itself is not among its own descendants, so it is not added a second time here.
    auto* page = w->findChild<QWidget*>(QString::fromUtf8(pageName.data(), pageName.size()));
    if (page != nullptr) AddPanel(page, std::string(pageName), false);
  }
  // A click on a panel's background or on a label takes the focus to the
  // panel, as it does in any window: a pop-up panel is left that way too.
  for (auto& [h, p] : panels_) {
    // Only widgets that take no focus at all are changed, so the pop-up's StrongFocus set above
    // survives. ClickFocus keeps the panel out of the Tab order.
    if (p.widget && p.widget->focusPolicy() == Qt::NoFocus) p.widget->setFocusPolicy(Qt::ClickFocus);
  }
  for (const ControlSpec& entry : table_) {
    auto* c = w->findChild<QWidget*>(QString::fromUtf8(entry.name.data(), entry.name.size()));
    // Controls of the other panel and of pages still waiting are not in this tree and are passed
    // over.
    if (c == nullptr) continue;
    ApplyItemValues(c);
    RegisterCtrl(std::string(entry.name), c);
  }
  Watch(w);
  // This test has to come before the pages are moved away below. A panel without waiting pages
  // leaves the stored tab stops alone, so loading the second panel does not overwrite those of the
  // first.
  if (!pages.empty()) {
    tabStops_ = layouts_.TabStops();
    ApplyTabStops(w);
  }
  TakePendingPages(std::move(pages));
  if (parentWidget == nullptr) {
    // Captured from the panel as loaded, and for a top-level panel only; a pop-up gets no anchors
    // here.
    panels_[handle].anchors = std::make_shared<AnchorLayout>();
    panels_[handle].anchors->Capture(w);
  }
  return handle;
}

}  // namespace torix
