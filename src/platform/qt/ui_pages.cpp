// Pages of the main tab control built when first needed. Building the
// widgets is the dearest step of the start; the window shows at once with
// the page in front, and the other pages follow when the program waits
// anyway, when they are shown, or when one of their controls is looked up.
// Until then a write to their controls is held and made, in order, on the
// built page, so the page opens exactly as the writes left it.
#include <QEvent>
#include <QTabWidget>
#include <QWidget>
#include <iostream>
#include <utility>

#include "platform/qt/ui_model.h"

namespace torix {

void UiModel::TakePendingPages(std::vector<LayoutPage> pages) {
  for (LayoutPage& page : pages) {
    for (const LayoutWidget& w : page.widgets) pendingCtrls_[w.name] = page.name;
    // Pages inside the page have their handles from the start; their
    // widgets come with the page.
    for (const auto& [tab, names] : page.tabPages) {
      for (const std::string& name : names) AddPanel(nullptr, name, false);
    }
    pageOrder_.push_back(page.name);
    std::string name = page.name;
    pendingPages_[name] = PendingPage{std::move(page), {}};
  }
}

void UiModel::DropPendingPages() {
  pendingPages_.clear();
  pendingCtrls_.clear();
  pendingCallbacks_.clear();
  pageOrder_.clear();
}

const std::string* UiModel::PendingPageOf(const std::string& control) const {
  if (pendingCtrls_.empty()) return nullptr;  // every page is built: no hashing
  auto it = pendingCtrls_.find(control);
  return it == pendingCtrls_.end() ? nullptr : &it->second;
}

const LayoutWidget* UiModel::PendingWidget(const std::string& control) const {
  const std::string* page = PendingPageOf(control);
  if (page == nullptr) return nullptr;
  auto it = pendingPages_.find(*page);
  if (it == pendingPages_.end()) return nullptr;
  for (const LayoutWidget& w : it->second.layout.widgets) {
    if (w.name == control) return &w;
  }
  return nullptr;
}

int UiModel::PanelHandleByName(const std::string& name) const {
  for (const auto& [handle, p] : panels_) {
    if (p.name == name) return handle;
  }
  return 0;
}

void UiModel::ApplyTabStops(QWidget* root) {
  // The layout's Tab order over the widgets built so far, as the loader
  // sets it over a whole layout.
  QWidget* previous = nullptr;
  for (const std::string& name : tabStops_) {
    auto* w = root->findChild<QWidget*>(QString::fromStdString(name));
    if (w == nullptr) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

void UiModel::Hold(const std::string& page, std::function<void()> write) {
  pendingPages_[page].writes.push_back(std::move(write));
}

bool UiModel::BuildNextPage() {
  while (!pageOrder_.empty()) {
    const std::string page = pageOrder_.front();
    pageOrder_.erase(pageOrder_.begin());
    if (pendingPages_.count(page) != 0) {
      BuildPage(page);
      return true;
    }
  }
  return false;
}

void UiModel::BuildPage(const std::string& page) {
  auto it = pendingPages_.find(page);
  if (it == pendingPages_.end()) return;
  PendingPage pending = std::move(it->second);
  pendingPages_.erase(it);
  for (const LayoutWidget& w : pending.layout.widgets) pendingCtrls_.erase(w.name);
  QWidget* holder = Panel(PanelHandleByName(page));
  std::unique_ptr<QWidget> contents =
      holder != nullptr ? layouts_.BuildContents(pending.layout.contents) : nullptr;
  if (!contents) {
    std::cerr << "LoadPanel: page " << page << " cannot be built\n";
    return;
  }
  {
    QuietScope quiet(*this);
    for (QWidget* child : contents->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      const bool hidden = child->isHidden();
      child->setParent(holder);
      child->setVisible(!hidden);
    }
    contents.reset();
    // The pages inside it are there now.
    for (auto& [handle, p] : panels_) {
      if (p.widget || p.root) continue;
      if (auto* w = holder->findChild<QWidget*>(QString::fromStdString(p.name))) {
        p.widget = w;
        panelByWidget_[w] = handle;
        if (w->focusPolicy() == Qt::NoFocus) w->setFocusPolicy(Qt::ClickFocus);
      }
    }
    for (const ControlSpec& entry : table_) {
      auto* c = holder->findChild<QWidget*>(QString::fromUtf8(entry.name.data(), entry.name.size()));
      if (c == nullptr) continue;
      ApplyItemValues(c);
      RegisterCtrl(std::string(entry.name), c);
      const std::string name(entry.name);
      if (auto cb = pendingCallbacks_.find(name); cb != pendingCallbacks_.end()) {
        ctrls_[name].callback = std::move(cb->second);
        pendingCallbacks_.erase(cb);
      }
    }
    Watch(holder);
    ApplyTabStops(holder->window());
  }
  for (const std::function<void()>& write : pending.writes) write();
}

}  // namespace torix
