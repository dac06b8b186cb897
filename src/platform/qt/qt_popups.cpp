// Pop-up dialogs, pictures, run-time text controls and the wait cursor.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QToolButton>

#include "platform/qt/qt_platform.h"
#include "platform/qt/ui_model.h"

namespace torix {
namespace {

QString Qs(const std::string& s) { return QString::fromStdString(s); }

// The mask drops the top byte, so 0x01FF8000 gives red 255, green 128, blue 0.
QColor Rgb(uint32_t value) { return QColor::fromRgb(value & 0xFFFFFFu); }

// Dialogs belong to the active window, so they open over it.
QWidget* DialogParent() { return QApplication::activeWindow(); }

}  // namespace

// Returns 0 once the picture is shown. -1 stands for an unknown control, a control that is neither
// label nor tool button, or a file that does not load; in the last case the control also loses the
// picture it had.
int QtPlatform::DisplayImageFile(const std::string& control, const std::string& path) {
  QWidget* w = ui_->Ctrl(control);
  if (w == nullptr) return -1;
  QPixmap picture;
  const bool loaded = picture.load(Qs(path));
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (loaded) {
      label->setPixmap(picture);
    } else {
      label->clear();
    }
  } else if (auto* button = qobject_cast<QToolButton*>(w)) {
    button->setIcon(loaded ? QIcon(picture) : QIcon());
    // Fitted to the button's size at this moment; a later resize of the button leaves the icon
    // size as it is.
    if (loaded) button->setIconSize(button->size());
  } else {
    return -1;
  }
  return loaded ? 0 : -1;
}

// Returns 1 when the label is made, -1 for an unknown panel and -2 for a name already taken. The
// panel's widget is the label's parent and so owns it.
int QtPlatform::NewTextCtrl(int panel, const std::string& name, const std::string& text, int top,
                            int left, const TextCtrlStyle& style) {
  QWidget* parent = ui_->Panel(panel);
  if (parent == nullptr) return -1;
  if (HasCtrl(name)) return -2;
  auto* label = new QLabel(Qs(text), parent);
  QFont font = QApplication::font();
  // The strip's positions are laid out for sizes in pixels of the layout grid.
  font.setPixelSize(style.pointSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Rgb(style.textColor));
  palette.setColor(QPalette::Window, Rgb(style.bgColor));
  label->setPalette(palette);
  // A label leaves its background unpainted by default, so without this the Window colour set
  // above would not show.
  label->setAutoFillBackground(true);
  label->setToolTip(Qs(style.tooltip));
  label->move(left, top);
  // Must follow the text and the font, since the size is worked out from both.
  label->adjustSize();
  // If the name is refused here, the label has to go, or it would stay a child of the panel that
  // no name reaches.
  if (!ui_->AddRuntimeCtrl(name, label)) {
    delete label;
    return -2;
  }
  label->show();
  label->raise();
  return 1;
}

void QtPlatform::SetWaitCursor(bool on) {
  // Qt stacks override cursors, one restore undoing one set. Ignoring repeats keeps them paired:
  // on, on, off makes one set and one restore.
  if (on == waitCursor_) return;
  waitCursor_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtPlatform::MessagePopup(const std::string& title, const std::string& message) {
  QMessageBox::information(DialogParent(), Qs(title), Qs(message));
}

int QtPlatform::ConfirmPopup(const std::string& title, const std::string& message) {
  // With no buttons named, the box offers Yes and No; closing it with Escape counts as No and
  // gives 0.
  return QMessageBox::question(DialogParent(), Qs(title), Qs(message)) == QMessageBox::Yes ? 1 : 0;
}

// Returns 0 when cancelled, leaving `path` untouched, 1 when the chosen file exists and 2 when it
// does not exist yet. `path` may be null.
int QtPlatform::FileSelectPopup(const FileSelectOptions& options, std::string* path) {
  QFileDialog dialog(DialogParent(), Qs(options.title), Qs(options.startDir));
  // Qt's own dialog: the same on every desktop and under the offscreen platform.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The program decides what an existing file means.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::ReadOnly, !options.allowMakeDir);
  dialog.setAcceptMode(options.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(options.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!options.buttonLabel.empty()) dialog.setLabelText(QFileDialog::Accept, Qs(options.buttonLabel));
  if (!options.filter.empty()) {
    QStringList filters{Qs(options.filter)};
    if (!options.fixedFilter) filters << QStringLiteral("*");
    dialog.setNameFilters(filters);
    const QString suffix = QFileInfo(Qs(options.filter)).suffix();
    // With the filter "*.ini" a typed "plot" comes back as "plot.ini". A suffix that is itself a
    // wildcard, as in "*.*", is not added.
    if (options.save && options.enforceExtension && !suffix.contains('*')) dialog.setDefaultSuffix(suffix);
  }
  if (!options.defaultName.empty()) dialog.selectFile(Qs(options.defaultName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
  const QString chosen = dialog.selectedFiles().constFirst();
  if (path != nullptr) *path = chosen.toStdString();
  return QFileInfo::exists(chosen) ? 1 : 2;
}

}  // namespace torix
