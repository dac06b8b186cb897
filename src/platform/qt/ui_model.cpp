// Handles and names of the loaded panels, pages and controls.
#include "platform/qt/ui_model.h"

#include <QApplication>
#include <QTabWidget>
#include <QWidget>
#include <utility>
#include <vector>

namespace torix {

UiModel::UiModel(std::span<const ControlSpec> controls, std::span<const std::string_view> panels)
    : table_(controls), panelNames_(panels) {
  // Without a widget application (serial and TCP only) there is no focus.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    connect(app, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
  }
}

// Focus changes can still reach FocusChanged while the windows are deleted, so discarding_ goes up
// first. The maps are emptied before the deletes, which is why the windows are copied into roots;
// a root panel embedded in another widget is left to its parent.
UiModel::~UiModel() {
  discarding_ = true;
  std::vector<QWidget*> roots;
  for (auto& [handle, p] : panels_) {
    if (p.root && p.widget && p.widget->isWindow()) roots.push_back(p.widget);
  }
  panels_.clear();
  ctrls_.clear();
  panelByWidget_.clear();
  ctrlByWidget_.clear();
  for (QWidget* w : roots) delete w;
}

QWidget* UiModel::Panel(int handle) const {
  auto it = panels_.find(handle);
  return it == panels_.end() ? nullptr : it->second.widget.data();
}

QWidget* UiModel::Ctrl(const std::string& name) const {
  auto it = ctrls_.find(name);
  return it == ctrls_.end() ? nullptr : it->second.widget.data();
}

UiModel::Control UiModel::Find(const std::string& name) {
  // The page name is copied because BuildPage erases this control's entry from pendingCtrls_,
  // which owns the string that page points to, and still reads the name afterwards.
  if (const std::string* page = PendingPageOf(name)) BuildPage(std::string(*page));
  // An entry whose widget has died falls through to the search below. The memo pointer stays good
  // while other controls are added, since unordered_map keeps its elements in place, but not once
  // Purge erases the entry.
  if (auto it = ctrls_.find(name); it != ctrls_.end() && it->second.widget) {
    return {it->second.widget.data(), &it->second.memo};
  }
  if (name.empty()) return {};
  // A widget of the layout that the control table does not list: found by
  // name once, then known like any other control.
  const QString objectName = QString::fromStdString(name);
  for (auto& [handle, p] : panels_) {
    if (!p.root || !p.widget) continue;
    if (auto* w = p.widget->findChild<QWidget*>(objectName)) {
      if (panelByWidget_.count(w) != 0) return {};  // a page is no control
      RegisterCtrl(name, w);
      return {w, &ctrls_.at(name).memo};
    }
  }
  return {};
}

int UiModel::OwnerPanel(const QWidget* widget) const {
  for (const QWidget* p = widget; p != nullptr; p = p->parentWidget()) {
    if (auto it = panelByWidget_.find(p); it != panelByWidget_.end()) return it->second;
  }
  return 0;
}

// Gives -1 for an unknown control and 0 for one outside every registered panel. The const Ctrl
// used here sees only registered controls, so a built widget missing from the table counts as
// unknown until Find has met it.
int UiModel::PanelOfCtrl(const std::string& name) const {
  if (const LayoutWidget* later = PendingWidget(name)) return PanelHandleByName(later->owner);
  const QWidget* w = Ctrl(name);
  return w == nullptr ? -1 : OwnerPanel(w->parentWidget());
}

int UiModel::PageHandle(const std::string& tabControl, int index) {
  if (const std::string* page = PendingPageOf(tabControl)) {
    // A tab control on a page not built yet: its pages have their handles.
    const auto& tabs = pendingPages_.at(*page).layout.tabPages;
    auto it = tabs.find(tabControl);
    // With two inner pages, indexes 0 and 1 pass and 2 gives -1.
    if (it == tabs.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return -1;
    return PanelHandleByName(it->second[static_cast<size_t>(index)]);
  }
  auto* tab = qobject_cast<QTabWidget*>(Ctrl(tabControl));
  if (tab == nullptr) return -1;
  QWidget* page = tab->widget(index);
  if (page == nullptr) return -1;
  if (auto it = panelByWidget_.find(page); it != panelByWidget_.end()) return it->second;
  return AddPanel(page, page->objectName().toStdString(), false);
}

QWidget* UiModel::RootOf(int handle) const {
  QWidget* w = Panel(handle);
  return w == nullptr ? nullptr : w->window();
}

bool UiModel::IsRootPanel(int handle) const {
  auto it = panels_.find(handle);
  return it != panels_.end() && it->second.root;
}

int UiModel::AddPanel(QWidget* widget, const std::string& name, bool root) {
  // Handles start at 1 and are not reused after Discard, so a stale one finds no panel and 0 is
  // free to mean none.
  const int handle = nextHandle_++;
  PanelEntry& entry = panels_[handle];
  entry.widget = widget;
  entry.name = name;
  entry.root = root;
  if (widget != nullptr) panelByWidget_[widget] = handle;
  return handle;
}

// Registering a name again keeps its callback but clears the memo, whose values describe the
// former widget and would make a needed write look like a repeat.
void UiModel::RegisterCtrl(const std::string& name, QWidget* widget) {
  CtrlEntry& entry = ctrls_[name];
  entry.widget = widget;
  entry.memo = {};
  ctrlByWidget_[widget] = name;
  WireCtrl(name, widget);
  Watch(widget);
}

// Covers only the descendants present at this moment, so widgets added later need another call.
// Repeating it does not double the events: Qt moves an already installed filter instead of adding
// it twice.
void UiModel::Watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

// A root panel takes its widget along; for a tab page only the entry goes and the widget stays.
// Both values are read before the erase, which invalidates the iterator.
void UiModel::Discard(int handle) {
  auto it = panels_.find(handle);
  if (it == panels_.end()) return;
  QWidget* widget = it->second.widget;
  const bool root = it->second.root;
  panels_.erase(it);
  if (root && widget != nullptr) {
    discarding_ = true;
    delete widget;  // its pages and controls go with it
    discarding_ = false;
    // So did the pages still to be built.
    if (!pendingPages_.empty() && Panel(PanelHandleByName(pendingPages_.begin()->first)) == nullptr) {
      DropPendingPages();
    }
  }
  // Runs after the pending pages are dropped, because it keeps the entries of inner pages still
  // waiting to be built.
  Purge();
}

// Drops every entry whose widget is gone.
void UiModel::Purge() {
  // The reverse maps are rebuilt from the surviving entries: their keys are bare addresses, and a
  // new widget allocated at a dead one's address would inherit its handle.
  panelByWidget_.clear();
  for (auto it = panels_.begin(); it != panels_.end();) {
    if (it->second.widget) {
      panelByWidget_[it->second.widget] = it->first;
      ++it;
    } else if (!it->second.root && PendingPageOf(it->second.name) != nullptr) {
      ++it;
    } else {
      it = panels_.erase(it);
    }
  }
  ctrlByWidget_.clear();
  for (auto it = ctrls_.begin(); it != ctrls_.end();) {
    if (it->second.widget) {
      ctrlByWidget_[it->second.widget] = it->first;
      ++it;
    } else {
      it = ctrls_.erase(it);
    }
  }
}

void UiModel::SetPanelCallback(int handle, Callback callback) {
  if (auto it = panels_.find(handle); it != panels_.end()) it->second.callback = std::move(callback);
}

void UiModel::SetCtrlCallback(const std::string& name, Callback callback) {
  if (PendingPageOf(name) != nullptr) {
    pendingCallbacks_[name] = std::move(callback);
    return;
  }
  if (Ctrl(name) == nullptr) return;
  ctrls_[name].callback = std::move(callback);
}

std::string UiModel::CallbackName(const std::string& name) {
  if (const LayoutWidget* later = PendingWidget(name)) return later->callback;
  const QWidget* w = Ctrl(name);
  return w == nullptr ? std::string() : w->property("callback").toString().toStdString();
}

bool UiModel::AddRuntimeCtrl(const std::string& name, QWidget* widget) {
  // The lookup builds a pending page that holds this name, so a control not built yet also makes
  // the name taken.
  if (name.empty() || Ctrl(name) != nullptr) return false;
  widget->setObjectName(QString::fromStdString(name));
  RegisterCtrl(name, widget);
  return true;
}

void UiModel::NoteGeometry(QWidget* widget) {
  QWidget* parent = widget->parentWidget();
  if (parent == nullptr) return;
  auto it = panelByWidget_.find(parent);
  if (it == panelByWidget_.end()) return;
  const PanelEntry& panel = panels_.at(it->second);
  if (panel.anchors) panel.anchors->NoteGeometry(parent, widget);
}

}  // namespace torix
