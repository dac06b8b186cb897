// Control values, attributes and callbacks of the Qt platform.
//
//   widget           int / double value            text
//   QDoubleSpinBox   value (int rounded)           shown text
//   LabeledSlider    value                         value as text
//   QComboBox        value of the current item     current text (editable: the typed text)
//                    (item data, else its index)
//   check box, radio, checkable button, tool button: checked 0/1; text = caption
//   Lamp             0/1                           -
//   QTabWidget       current page index            -
//   QLabel, QLineEdit, QPlainTextEdit: the text, read as a number for int/double
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <span>

#include "platform/qt/labeled_slider.h"
#include "platform/qt/lamp.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/ui_model.h"
#include "platform/windowless/windowless_view.h"

namespace torix {
namespace {

QColor Rgb(double value) { return QColor::fromRgb(static_cast<QRgb>(value) & 0xFFFFFFu); }
double RgbValue(const QColor& c) { return static_cast<double>(c.rgb() & 0xFFFFFFu); }

QString Qs(const std::string& s) { return QString::fromStdString(s); }

using Memo = UiModel::WriteMemo;

int ComboValue(const QComboBox* combo, int index) {
  const QVariant data = combo->itemData(index);
  return data.isValid() ? data.toInt() : index;
}

// Radio buttons of one parent exclude each other in Qt; the program sets
// each of them itself, so a set must not be refused or spill over.
void SetChecked(QAbstractButton* button, bool on) {
  const bool exclusive = button->autoExclusive();
  button->setAutoExclusive(false);
  button->setChecked(on);
  button->setAutoExclusive(exclusive);
}

void SetNumber(QWidget* w, Memo& memo, double value) {
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
    // The box rounds to its decimals; the program reads back the exact
    // number it set (a slope must not lose a step on every round trip)
    // until the user changes what the box shows. Like the box, it keeps
    // to the range.
    const double exact = std::clamp(value, spin->minimum(), spin->maximum());
    // The loops write every display each cycle; the same number again
    // would only format its text anew.
    if (memo.exact == exact && memo.exactShown == spin->value()) return;
    // A new number the box shows as it shows the one before (the same
    // digits at its decimals) changes nothing on the screen; setting it
    // would lay out the same text again. While the box has the focus its
    // text may be the user's, and the write replaces it as ever.
    const double shown = std::clamp(QString::number(value, 'f', spin->decimals()).toDouble(),
                                    spin->minimum(), spin->maximum());
    if (memo.exact && shown == spin->value() && !spin->hasFocus()) {
      memo.exact = exact;
      memo.exactShown = spin->value();
      return;
    }
    spin->setValue(value);
    memo.exact = exact;
    memo.exactShown = spin->value();
  } else if (auto* slider = qobject_cast<LabeledSlider*>(w)) {
    slider->setValue(value);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < combo->count(); ++i) {
      if (ComboValue(combo, i) == static_cast<int>(value)) {
        combo->setCurrentIndex(i);
        break;
      }
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    if (button->isCheckable()) SetChecked(button, value != 0.0);
  } else if (auto* lamp = qobject_cast<Lamp*>(w)) {
    lamp->setValue(value != 0.0 ? 1 : 0);
  } else if (auto* tab = qobject_cast<QTabWidget*>(w)) {
    tab->setCurrentIndex(static_cast<int>(value));
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    if (memo.shownNumber == value) return;
    label->setText(QString::number(value));
    memo.shownNumber = value;
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(QString::number(value));
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
    box->setPlainText(QString::number(value));
  }
}

double Number(const QWidget* w, const Memo& memo) {
  if (auto* spin = qobject_cast<const QDoubleSpinBox*>(w)) {
    if (memo.exact && memo.exactShown == spin->value()) {
      // A narrowed range may leave the shown number alone but not the exact one.
      return std::clamp(*memo.exact, spin->minimum(), spin->maximum());
    }
    return spin->value();
  }
  if (auto* slider = qobject_cast<const LabeledSlider*>(w)) return slider->value();
  if (auto* combo = qobject_cast<const QComboBox*>(w)) {
    return combo->currentIndex() < 0 ? 0 : ComboValue(combo, combo->currentIndex());
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->isChecked() ? 1 : 0;
  if (auto* lamp = qobject_cast<const Lamp*>(w)) return lamp->value();
  if (auto* tab = qobject_cast<const QTabWidget*>(w)) return tab->currentIndex();
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text().trimmed().toDouble();
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text().trimmed().toDouble();
  if (auto* box = qobject_cast<const QPlainTextEdit*>(w)) return box->toPlainText().trimmed().toDouble();
  return 0.0;
}

QString Text(const QWidget* w) {
  if (auto* spin = qobject_cast<const QDoubleSpinBox*>(w)) return spin->text();
  if (auto* slider = qobject_cast<const LabeledSlider*>(w)) {
    return QString::number(slider->value(), 'f', slider->decimals());
  }
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentText();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  if (auto* box = qobject_cast<const QPlainTextEdit*>(w)) return box->toPlainText();
  return QString();
}

void SetText(QWidget* w, Memo& memo, const QString& text) {
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) {
      combo->setEditText(text);
    } else if (const int i = combo->findText(text); i >= 0) {
      combo->setCurrentIndex(i);
    }
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(text);
    memo.shownNumber.reset();
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(text);
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
    box->setPlainText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(text);
  } else {
    SetNumber(w, memo, text.trimmed().toDouble());
  }
}

// The label a layout gives a control that has no caption of its own: a
// QLabel whose buddy it is.
QLabel* BuddyLabel(const QWidget* w, Memo& memo) {
  if (w->parentWidget() == nullptr) return nullptr;
  // The lamps are relabelled every cycle of the measurement loop: the label
  // found once is remembered.
  if (auto* label = qobject_cast<QLabel*>(memo.buddy.data()); label && label->buddy() == w) {
    return label;
  }
  for (QLabel* label : w->parentWidget()->findChildren<QLabel*>()) {
    if (label->buddy() == w) {
      memo.buddy = label;
      return label;
    }
  }
  return nullptr;
}

QString LabelText(const QWidget* w, Memo& memo) {
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* slider = qobject_cast<const LabeledSlider*>(w)) return slider->text();
  if (w->inherits("QGroupBox")) return w->property("title").toString();
  if (QLabel* buddy = BuddyLabel(w, memo)) return buddy->text();
  return QString();
}

void SetLabelText(QWidget* w, Memo& memo, const QString& text) {
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(text);
    memo.shownNumber.reset();
  } else if (auto* slider = qobject_cast<LabeledSlider*>(w)) {
    slider->setText(text);
  } else if (QLabel* buddy = BuddyLabel(w, memo)) {
    buddy->setText(text);
  }
}

// Colours through the palette (text on every kind of widget, background of
// labels, fields and buttons); the value is kept for reading it back.
// The live loops colour their displays every cycle; a palette change costs
// a repaint and events, so the same colour again changes nothing.
bool HasOwnColor(const QWidget* w, std::span<const QPalette::ColorRole> roles, const QColor& c) {
  if (!w->testAttribute(Qt::WA_SetPalette)) return false;
  const QPalette& p = w->palette();
  for (auto role : roles) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      if (!p.isBrushSet(group, role) || p.color(group, role) != c) return false;
    }
  }
  return true;
}

// Where a control's text and background colours go. A spin box shows them
// through its edit field: the style draws a spin box from pixmaps it caches
// under the palette's key, and every new palette on the box itself would
// leave another set of them in the cache for as long as the loops colour a
// verdict display (the cache grows by megabytes an hour). The field draws
// its colours directly, and the box keeps its one palette.
QWidget* ColourCarrier(QWidget* w) {
  if (qobject_cast<QAbstractSpinBox*>(w) == nullptr) return w;
  auto* field = w->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
  return field != nullptr ? field : w;
}
const QWidget* ColourCarrier(const QWidget* w) { return ColourCarrier(const_cast<QWidget*>(w)); }

void SetTextColor(QWidget* control, const QColor& c) {
  static constexpr QPalette::ColorRole kRoles[] = {QPalette::WindowText, QPalette::Text,
                                                  QPalette::ButtonText};
  QWidget* w = ColourCarrier(control);
  if (HasOwnColor(w, kRoles, c)) return;
  QPalette p = w->palette();
  for (auto role : kRoles) p.setColor(role, c);
  w->setPalette(p);
}

void SetTextBgColor(QWidget* control, const QColor& c) {
  static constexpr QPalette::ColorRole kRoles[] = {QPalette::Window, QPalette::Base,
                                                  QPalette::Button};
  QWidget* w = ColourCarrier(control);
  // Labels and a spin box's field paint no background of their own.
  const bool fill = qobject_cast<QLabel*>(w) != nullptr || w != control;
  if (HasOwnColor(w, kRoles, c) && (!fill || w->autoFillBackground())) return;
  QPalette p = w->palette();
  for (auto role : kRoles) p.setColor(role, c);
  w->setPalette(p);
  if (fill) w->setAutoFillBackground(true);
}

// Decorations and boxes: a style-sheet background, bound to this widget
// alone so the controls on top keep their own look.
void SetFrameColor(QWidget* w, const QColor& c) {
  if (w->objectName().isEmpty()) return;
  w->setStyleSheet(QStringLiteral("#%1 { background-color: %2; }").arg(w->objectName(), c.name()));
  w->setProperty("torixFrameColor", c);
}

// A frame round a control that marks it; 0 takes it away. Bound to this
// widget alone, like the decorations' colour.
void SetMarkColor(QWidget* w, int rgb) {
  if (w->objectName().isEmpty()) return;
  w->setProperty("torixMarkColor", rgb);
  if (rgb == 0) {
    w->setStyleSheet(QString());
    return;
  }
  w->setAttribute(Qt::WA_StyledBackground, true);
  w->setStyleSheet(QStringLiteral("#%1 { border: 2px solid %2; }")
                       .arg(w->objectName(), Rgb(rgb).name()));
}

QColor FrameColor(const QWidget* w) {
  const QVariant kept = w->property("torixFrameColor");
  return kept.isValid() ? kept.value<QColor>() : w->palette().color(QPalette::Window);
}

// Geometry on the control's own panel or page (it may sit in a frame).
QRect PanelGeometry(const UiModel& ui, const QWidget* w) {
  const QWidget* panel = ui.Panel(ui.OwnerPanel(w->parentWidget()));
  if (panel == nullptr || w->parentWidget() == panel) return w->geometry();
  return QRect(w->mapTo(panel, QPoint(0, 0)), w->size());
}

void SetPanelGeometry(UiModel& ui, QWidget* w, QRect r) {
  const QWidget* panel = ui.Panel(ui.OwnerPanel(w->parentWidget()));
  if (panel != nullptr && w->parentWidget() != panel) {
    const QPoint origin = w->parentWidget()->mapTo(panel, QPoint(0, 0));
    r.translate(-origin);
  }
  w->setGeometry(r);
  ui.NoteGeometry(w);
}

}  // namespace

// ---------------------------------------------------------------- values

void QtPlatform::SetCtrlInt(const std::string& control, int value) { SetCtrlDouble(control, value); }

void QtPlatform::SetCtrlDouble(const std::string& control, double value) {
  if (ui_->HoldWrite(control, [this, control, value] { SetCtrlDouble(control, value); })) {
    heldView_->SetCtrlDouble(control, value);
    return;
  }
  const UiModel::Control c = ui_->Find(control);
  if (c.widget == nullptr) return;
  UiModel::QuietScope quiet(*ui_);
  SetNumber(c.widget, *c.memo, value);
}

void QtPlatform::SetCtrlText(const std::string& control, const std::string& value) {
  if (ui_->HoldWrite(control, [this, control, value] { SetCtrlText(control, value); })) {
    heldView_->SetCtrlText(control, value);
    return;
  }
  const UiModel::Control c = ui_->Find(control);
  if (c.widget == nullptr) return;
  UiModel::QuietScope quiet(*ui_);
  SetText(c.widget, *c.memo, Qs(value));
}

int QtPlatform::GetCtrlInt(const std::string& control) {
  if (Held(control)) return heldView_->GetCtrlInt(control);
  const UiModel::Control c = ui_->Find(control);
  return c.widget == nullptr ? 0 : static_cast<int>(std::lround(Number(c.widget, *c.memo)));
}

double QtPlatform::GetCtrlDouble(const std::string& control) {
  if (Held(control)) return heldView_->GetCtrlDouble(control);
  const UiModel::Control c = ui_->Find(control);
  return c.widget == nullptr ? 0.0 : Number(c.widget, *c.memo);
}

std::string QtPlatform::GetCtrlText(const std::string& control) {
  if (Held(control)) return heldView_->GetCtrlText(control);
  const QWidget* w = ui_->Ctrl(control);
  return w == nullptr ? std::string() : Text(w).toStdString();
}

// ---------------------------------------------------------------- attributes

void QtPlatform::SetCtrlAttr(const std::string& control, Attr attr, double value) {
  if (ui_->HoldWrite(control, [this, control, attr, value] { SetCtrlAttr(control, attr, value); })) {
    heldView_->SetCtrlAttr(control, attr, value);
    return;
  }
  const UiModel::Control c = ui_->Find(control);
  QWidget* w = c.widget;
  if (w == nullptr) return;
  UiModel::QuietScope quiet(*ui_);
  const int n = static_cast<int>(std::lround(value));
  auto* spin = qobject_cast<QDoubleSpinBox*>(w);
  auto* slider = qobject_cast<LabeledSlider*>(w);
  QRect r = PanelGeometry(*ui_, w);
  switch (attr) {
    case Attr::Dimmed: w->setEnabled(n == 0); break;
    case Attr::Visible:
      w->setVisible(n != 0);
      // A control's caption comes and goes with it.
      if (QLabel* buddy = BuddyLabel(w, *c.memo)) buddy->setVisible(n != 0);
      break;
    case Attr::TextColor: SetTextColor(w, Rgb(value)); break;
    case Attr::TextBgColor: SetTextBgColor(w, Rgb(value)); break;
    case Attr::FrameColor: SetFrameColor(w, Rgb(value)); break;
    case Attr::MarkColor: SetMarkColor(w, n); break;
    // The scan rate's decimals are set with every cycle shown; the same
    // decimals or range again would format and lay out the box's text anew.
    case Attr::Precision:
      if (spin && spin->decimals() != n) spin->setDecimals(n);
      if (slider && slider->decimals() != n) slider->setDecimals(n);
      break;
    case Attr::MinValue:
      if (spin && spin->minimum() != value) spin->setMinimum(value);
      if (slider && slider->minimum() != value) slider->setMinimum(value);
      break;
    case Attr::MaxValue:
      if (spin && spin->maximum() != value) spin->setMaximum(value);
      if (slider && slider->maximum() != value) slider->setMaximum(value);
      break;
    case Attr::Top: r.moveTop(n); SetPanelGeometry(*ui_, w, r); break;
    case Attr::Left: r.moveLeft(n); SetPanelGeometry(*ui_, w, r); break;
    case Attr::Width: r.setWidth(n); SetPanelGeometry(*ui_, w, r); break;
    case Attr::Height: r.setHeight(n); SetPanelGeometry(*ui_, w, r); break;
    case Attr::LabelText:
    case Attr::Tooltip:
    case Attr::Title: break;  // texts: SetCtrlAttrText
  }
}

void QtPlatform::SetCtrlAttrText(const std::string& control, Attr attr, const std::string& value) {
  if (ui_->HoldWrite(control, [this, control, attr, value] { SetCtrlAttrText(control, attr, value); })) {
    heldView_->SetCtrlAttrText(control, attr, value);
    return;
  }
  const UiModel::Control c = ui_->Find(control);
  QWidget* w = c.widget;
  if (w == nullptr) return;
  UiModel::QuietScope quiet(*ui_);
  switch (attr) {
    case Attr::LabelText: SetLabelText(w, *c.memo, Qs(value)); break;
    case Attr::Tooltip: w->setToolTip(Qs(value)); break;
    default: break;
  }
}

double QtPlatform::GetCtrlAttr(const std::string& control, Attr attr) {
  // The held view knows a control's range and decimals from the layout;
  // everything else is read from the built control.
  const bool range = attr == Attr::MinValue || attr == Attr::MaxValue || attr == Attr::Precision;
  if (range && Held(control)) return heldView_->GetCtrlAttr(control, attr);
  const QWidget* w = ui_->Ctrl(control);
  if (w == nullptr) return 0.0;
  auto* spin = qobject_cast<const QDoubleSpinBox*>(w);
  auto* slider = qobject_cast<const LabeledSlider*>(w);
  const QRect r = PanelGeometry(*ui_, w);
  switch (attr) {
    // The control's own state, whatever its panel shows.
    case Attr::Dimmed: return w->isEnabledTo(w->parentWidget()) ? 0 : 1;
    case Attr::Visible: return w->isHidden() ? 0 : 1;
    case Attr::TextColor: {
      const QWidget* carrier = ColourCarrier(w);
      return RgbValue(carrier->palette().color(carrier->foregroundRole()));
    }
    case Attr::TextBgColor:
      return RgbValue(ColourCarrier(w)->palette().color(qobject_cast<const QLabel*>(w) ? QPalette::Window
                                                                                       : QPalette::Base));
    case Attr::FrameColor: return RgbValue(FrameColor(w));
    case Attr::MarkColor: return w->property("torixMarkColor").toInt();
    case Attr::Precision: return spin ? spin->decimals() : slider ? slider->decimals() : 0;
    case Attr::MinValue: return spin ? spin->minimum() : slider ? slider->minimum() : 0;
    case Attr::MaxValue: return spin ? spin->maximum() : slider ? slider->maximum() : 0;
    case Attr::Top: return r.top();
    case Attr::Left: return r.left();
    case Attr::Width: return r.width();
    case Attr::Height: return r.height();
    default: return 0.0;
  }
}

std::string QtPlatform::GetCtrlAttrText(const std::string& control, Attr attr) {
  const UiModel::Control c = ui_->Find(control);
  const QWidget* w = c.widget;
  if (w == nullptr) return std::string();
  switch (attr) {
    case Attr::LabelText: return LabelText(w, *c.memo).toStdString();
    case Attr::Tooltip: return w->toolTip().toStdString();
    default: return std::string();
  }
}

Rect QtPlatform::GetCtrlBoundingRect(const std::string& control) {
  const QWidget* w = ui_->Ctrl(control);
  if (w == nullptr) return {};
  const QRect r = PanelGeometry(*ui_, w);
  return {r.top(), r.left(), r.height(), r.width()};
}

void QtPlatform::SetCtrlCallback(const std::string& control, Callback callback) {
  ui_->SetCtrlCallback(control, std::move(callback));
}

std::string QtPlatform::CtrlCallbackName(const std::string& control) {
  return ui_->CallbackName(control);
}

}  // namespace torix
