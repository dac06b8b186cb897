// Qt signals and input events -> the program's events.
//
//   Qt                                         program event (control callback)
//   left mouse press                           LeftButtonDown  data1/2 = y/x on the panel
//   right mouse press                          RightClick      data1/2 = y/x on the panel
//   left / right double click                  LeftDoubleClick / RightDoubleClick
//   key press                                  KeyPress        data1 = Qt key code
//   focus moves into / out of the control      GotFocus / LostFocus
//   push/tool button clicked                   Commit
//   checkable button, check box, radio button
//     clicked by the user                      ValueChanged, then Commit
//   drop-down activated (user's choice)        ValueChanged, then Commit
//   spin box value changed by the user
//     (Enter, leaving the field, arrows)       ValueChanged, then Commit
//   slider dragged                             ValueChanged per step, Commit on release
//   slider moved by keyboard or page click     ValueChanged, then Commit
//   line edit / editable combo typed into      ValueChanged per edit
//   line edit Enter                            Commit
//   line edit or editable combo left after an
//     edit, editable combo Enter after an edit,
//     editable combo item chosen               Commit
//   tab widget page changed by the user        TabChanged      data1 = new page index
//   wheel over a strip chart showing its whole
//     screen (see GraphBook)                   StripZoom       data1 = +1 out, -1 in
//
//   panel callback: window close request (the close itself is refused; the
//   program decides) -> Close; window resized -> PanelResize; mouse events on
//   the panel or on controls without a callback -> the mouse events above;
//   focus leaving the panel -> LostFocus.
//
//   Where the program takes the right click (a control or panel with a
//   callback), Qt's own context menu (Undo/Cut/Copy/Paste) stays shut.
//
// Values the program sets raise nothing, and dimmed controls raise nothing
// but the right click that asks for their help.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include "platform/qt/labeled_slider.h"
#include "platform/qt/ui_model.h"

namespace torix {

int UiModel::Call(const Target& target, Event event, int data1, int data2) {
  const Callback callback = target.callback;  // the callback may replace itself
  return callback(CallbackArgs{target.panel, target.control, event, data1, data2});
}

int UiModel::CtrlEvent(const std::string& name, Event event, int data1, int data2) {
  if (quiet_ > 0) return 0;
  auto it = ctrls_.find(name);
  if (it == ctrls_.end() || !it->second.callback || !it->second.widget) return 0;
  return Call(Target{OwnerPanel(it->second.widget->parentWidget()), name, it->second.callback},
              event, data1, data2);
}

int UiModel::RaiseUserEvent(const std::string& name, Event event, int data1) {
  QWidget* widget = Ctrl(name);
  if (widget == nullptr || !widget->isEnabled()) return 0;
  return CtrlEvent(name, event, data1);
}

void UiModel::WireCtrl(const std::string& name, QWidget* widget) {
  auto changedAndCommit = [this, name] {
    CtrlEvent(name, Event::ValueChanged);
    CtrlEvent(name, Event::Commit);
  };
  if (auto* slider = qobject_cast<LabeledSlider*>(widget)) {
    connect(slider, &LabeledSlider::valueChanged, this, [this, name, slider] {
      CtrlEvent(name, Event::ValueChanged);
      if (!slider->slider()->isSliderDown()) CtrlEvent(name, Event::Commit);
    });
    connect(slider->slider(), &QSlider::sliderReleased, this, [this, name] { CtrlEvent(name, Event::Commit); });
  } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) {
    // Only whole values: typing raises nothing until Enter or leaving the field.
    spin->setKeyboardTracking(false);
    connect(spin, &QDoubleSpinBox::valueChanged, this, changedAndCommit);
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    connect(combo, &QComboBox::activated, this, changedAndCommit);
    if (QLineEdit* edit = combo->lineEdit()) {
      // The program keeps the list; the user's text is not inserted into it.
      combo->setInsertPolicy(QComboBox::NoInsert);
      // No completion from the list: it would turn a typed "192.168.2.1"
      // into a listed "192.168.2.153", and Enter would take that one.
      combo->setCompleter(nullptr);
      auto edited = std::make_shared<bool>(false);
      connect(edit, &QLineEdit::textEdited, this, [this, name, edited] {
        *edited = true;
        CtrlEvent(name, Event::ValueChanged);
      });
      auto commitEdit = [this, name, edited] {
        if (!std::exchange(*edited, false)) return;
        CtrlEvent(name, Event::Commit);
      };
      connect(edit, &QLineEdit::returnPressed, this, commitEdit);
      connect(edit, &QLineEdit::editingFinished, this, commitEdit);
      connect(combo, &QComboBox::activated, this, [edited] { *edited = false; });
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    auto edited = std::make_shared<bool>(false);
    connect(edit, &QLineEdit::textEdited, this, [this, name, edited] {
      *edited = true;
      CtrlEvent(name, Event::ValueChanged);
    });
    connect(edit, &QLineEdit::returnPressed, this, [this, name, edited] {
      *edited = false;
      CtrlEvent(name, Event::Commit);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, name, edited] {
      if (std::exchange(*edited, false)) CtrlEvent(name, Event::Commit);
    });
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    connect(button, &QAbstractButton::clicked, this, [this, name, button] {
      if (button->isCheckable()) CtrlEvent(name, Event::ValueChanged);
      CtrlEvent(name, Event::Commit);
    });
  } else if (auto* tab = qobject_cast<QTabWidget*>(widget)) {
    connect(tab, &QTabWidget::currentChanged, this,
            [this, name](int index) { CtrlEvent(name, Event::TabChanged, index); });
  }
}

std::optional<UiModel::Target> UiModel::Resolve(QWidget* widget, bool* blocked) const {
  *blocked = false;
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto c = ctrlByWidget_.find(w); c != ctrlByWidget_.end()) {
      const CtrlEntry& entry = ctrls_.at(c->second);
      if (entry.callback) {
        *blocked = !w->isEnabled();
        return Target{OwnerPanel(w->parentWidget()), c->second, entry.callback};
      }
    }
    if (auto p = panelByWidget_.find(w); p != panelByWidget_.end()) {
      const PanelEntry& entry = panels_.at(p->second);
      if (!entry.callback) return std::nullopt;  // a page without callback keeps its clicks
      return Target{p->second, std::string(), entry.callback};
    }
  }
  return std::nullopt;
}

std::optional<UiModel::Target> UiModel::ResolveCtrl(QWidget* widget) const {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto c = ctrlByWidget_.find(w); c != ctrlByWidget_.end()) {
      const CtrlEntry& entry = ctrls_.at(c->second);
      if (entry.callback) return Target{OwnerPanel(w->parentWidget()), c->second, entry.callback};
    }
    if (panelByWidget_.count(w) != 0) return std::nullopt;
  }
  return std::nullopt;
}

bool UiModel::MouseEvent(QWidget* widget, QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPointF global = mouse->globalPosition();
  const InputStamp stamp{event->type(), mouse->timestamp(), global.x(), global.y(),
                         static_cast<int>(mouse->button())};
  if (lastMouse_ == stamp) return false;  // handed on from a child: raised already
  lastMouse_ = stamp;
  const bool left = mouse->button() == Qt::LeftButton;
  if (!left && mouse->button() != Qt::RightButton) return false;
  bool blocked = false;
  const std::optional<Target> target = Resolve(widget, &blocked);
  if (!target) return false;
  // Qt leaves a dimmed control to itself, but its help must still open: a
  // user who cannot change a field most needs to learn why.
  if (blocked && (left || event->type() == QEvent::MouseButtonDblClick)) return false;
  QWidget* panel = Panel(target->panel);
  const QPoint at = panel != nullptr ? panel->mapFromGlobal(global.toPoint()) : QPoint();
  Event kind = left ? Event::LeftButtonDown : Event::RightClick;
  if (event->type() == QEvent::MouseButtonDblClick) {
    kind = left ? Event::LeftDoubleClick : Event::RightDoubleClick;
  }
  Call(*target, kind, at.y(), at.x());
  return false;
}

bool UiModel::KeyEvent(QWidget* widget, QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  const InputStamp stamp{event->type(), key->timestamp(), 0.0, 0.0, key->key()};
  if (lastKey_ == stamp) return false;
  lastKey_ = stamp;
  if (std::optional<Target> target = ResolveCtrl(widget); target && widget->isEnabled()) {
    Call(*target, Event::KeyPress, key->key());
  }
  return false;
}

void UiModel::FocusChanged(QWidget* old, QWidget* now) {
  if (discarding_) return;
  const std::optional<Target> from = old ? ResolveCtrl(old) : std::nullopt;
  const std::optional<Target> to = now ? ResolveCtrl(now) : std::nullopt;
  const bool moved = !from || !to || from->control != to->control;
  if (from && moved) Call(*from, Event::LostFocus);
  if (to && moved) Call(*to, Event::GotFocus);
  if (old == nullptr) return;
  // Panels the focus has left (the help pop-up closes that way).
  std::vector<Target> left;
  for (const auto& [handle, p] : panels_) {
    if (!p.callback || !p.widget) continue;
    const bool wasIn = p.widget == old || p.widget->isAncestorOf(old);
    const bool isIn = now != nullptr && (p.widget == now || p.widget->isAncestorOf(now));
    if (wasIn && !isIn) left.push_back(Target{handle, std::string(), p.callback});
  }
  for (const Target& t : left) Call(t, Event::LostFocus);
}

bool UiModel::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::Show: {
      // A page comes into view: it is built before it is painted.
      if (!pendingPages_.empty()) {
        if (auto it = panelByWidget_.find(widget); it != panelByWidget_.end()) {
          BuildPage(panels_.at(it->second).name);
        }
      }
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: return MouseEvent(widget, event);
    case QEvent::MouseButtonRelease: lastMouse_.reset(); return false;
    case QEvent::KeyPress: return KeyEvent(widget, event);
    case QEvent::KeyRelease: lastKey_.reset(); return false;
    case QEvent::ContextMenu: {
      // A right click the program takes (help, closing the help) opens no
      // edit menu of Qt's over it; controls without a callback keep theirs.
      bool blocked = false;
      return Resolve(widget, &blocked).has_value();
    }
    case QEvent::ChildAdded: {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) child->installEventFilter(this);
      return false;
    }
    case QEvent::Close: {
      auto it = panelByWidget_.find(widget);
      if (it == panelByWidget_.end() || !widget->isWindow()) return false;
      // The window stays: the program's close handling saves and ends the run.
      event->ignore();
      const PanelEntry& panel = panels_.at(it->second);
      if (panel.callback) Call(Target{it->second, std::string(), panel.callback}, Event::Close);
      return true;
    }
    case QEvent::Resize: {
      auto it = panelByWidget_.find(widget);
      if (it == panelByWidget_.end()) return false;
      const PanelEntry& panel = panels_.at(it->second);
      if (panel.anchors) panel.anchors->Apply(widget);
      if (panel.callback && widget->isWindow()) {
        Call(Target{it->second, std::string(), panel.callback}, Event::PanelResize);
      }
      return false;
    }
    default: return false;
  }
}

}  // namespace torix
