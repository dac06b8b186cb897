// Panels and tab pages of the Qt platform.
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>

#include "platform/qt/qt_platform.h"
#include "platform/qt/ui_model.h"

namespace torix {
namespace {

Rect ToRect(const QRect& r) { return {r.top(), r.left(), r.height(), r.width()}; }

}  // namespace

// Negative results: -1 the file cannot be read or lacks the panel, -2 no such
// resource number, -3 the layout does not match the control table (each
// fault is written to stderr), -4 no such parent panel.
int QtPlatform::LoadPanel(int parent, const std::string& layoutFile, int resourceId) {
  UiModel::QuietScope quiet(*ui_);
  return ui_->Load(parent, layoutFile, resourceId);
}

int QtPlatform::GetPanelHandleFromTabPage(const std::string& tabControl, int index) {
  return ui_->PageHandle(tabControl, index);
}

void QtPlatform::DisplayPanel(int panel) {
  QWidget* w = ui_->Panel(panel);
  if (w == nullptr) return;
  w->show();
  if (!w->isWindow() && ui_->IsRootPanel(panel)) {
    // A pop-up panel floats above the controls and takes the focus, so that
    // leaving it can close it.
    w->raise();
    w->setFocus(Qt::PopupFocusReason);
  }
}

void QtPlatform::HidePanel(int panel) {
  if (QWidget* w = ui_->Panel(panel)) w->hide();
}

void QtPlatform::DiscardPanel(int panel) { ui_->Discard(panel); }

bool QtPlatform::IsPanelVisible(int panel) {
  const QWidget* w = ui_->Panel(panel);
  return w != nullptr && !w->isHidden();
}

void QtPlatform::SetActivePanel(int panel) {
  QWidget* w = ui_->Panel(panel);
  if (w == nullptr) return;
  if (w->isWindow()) {
    w->raise();
    w->activateWindow();
  } else {
    w->setFocus(Qt::OtherFocusReason);
  }
}

void QtPlatform::SetActiveCtrl(const std::string& control) {
  if (QWidget* w = ui_->Ctrl(control)) w->setFocus(Qt::OtherFocusReason);
}

void QtPlatform::SetActiveTabPage(const std::string& tabControl, int index) {
  if (ui_->HoldWrite(tabControl, [this, tabControl, index] { SetActiveTabPage(tabControl, index); })) {
    return;
  }
  auto* tab = qobject_cast<QTabWidget*>(ui_->Ctrl(tabControl));
  if (tab == nullptr) return;
  UiModel::QuietScope quiet(*ui_);
  tab->setCurrentIndex(index);
}

int QtPlatform::GetActiveTabPage(const std::string& tabControl) {
  auto* tab = qobject_cast<QTabWidget*>(ui_->Ctrl(tabControl));
  return tab == nullptr ? -1 : tab->currentIndex();
}

void QtPlatform::SetPanelPos(int panel, int top, int left) {
  QWidget* w = ui_->Panel(panel);
  if (w == nullptr) return;
  // Windows are placed by their inner area, as GetPanelRect reports it, so
  // a stored placement comes back where it was.
  if (w->isWindow()) {
    w->setGeometry(left, top, w->width(), w->height());
  } else {
    w->move(left, top);
  }
}

void QtPlatform::SetPanelSize(int panel, int height, int width) {
  if (QWidget* w = ui_->Panel(panel)) w->resize(width, height);
}

Rect QtPlatform::GetPanelRect(int panel) {
  const QWidget* w = ui_->Panel(panel);
  if (w == nullptr) return {};
  if (ui_->IsRootPanel(panel)) return ToRect(w->geometry());
  // A tab page: relative to the panel that holds its tab control.
  const QWidget* holder = ui_->Panel(ui_->OwnerPanel(w->parentWidget()));
  if (holder == nullptr) return ToRect(w->geometry());
  return ToRect(QRect(w->mapTo(holder, QPoint(0, 0)), w->size()));
}

bool QtPlatform::IsPanelMaximized(int panel) {
  const QWidget* w = ui_->Panel(panel);
  return w != nullptr && (w->windowState() & Qt::WindowMaximized) != 0;
}

void QtPlatform::SetPanelMaximized(int panel, bool maximized) {
  QWidget* w = ui_->Panel(panel);
  if (w == nullptr || !w->isWindow()) return;
  // The state only: a hidden window opens maximised when it is displayed.
  w->setWindowState(maximized ? (w->windowState() | Qt::WindowMaximized)
                              : (w->windowState() & ~Qt::WindowMaximized));
}

void QtPlatform::SetPanelTitle(int panel, const std::string& title) {
  if (QWidget* w = ui_->Panel(panel)) w->setWindowTitle(QString::fromStdString(title));
}

Rect QtPlatform::ScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? Rect{} : ToRect(screen->availableGeometry());
}

std::vector<Rect> QtPlatform::ScreenRects() {
  std::vector<Rect> rects;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary != nullptr) rects.push_back(ToRect(primary->availableGeometry()));
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) rects.push_back(ToRect(screen->availableGeometry()));
  }
  return rects;
}

void QtPlatform::SetPanelCallback(int panel, Callback callback) {
  ui_->SetPanelCallback(panel, std::move(callback));
}

int QtPlatform::PanelOfCtrl(const std::string& control) { return ui_->PanelOfCtrl(control); }

bool QtPlatform::HasCtrl(const std::string& control) { return ui_->Ctrl(control) != nullptr; }

}  // namespace torix
