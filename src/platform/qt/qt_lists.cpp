// List items of drop-downs and combo boxes, lines of text boxes.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "platform/qt/qt_platform.h"
#include "platform/qt/ui_model.h"
#include "platform/windowless/windowless_view.h"

namespace torix {
namespace {

// Lines as the program counts them: a text ending in a line break has no
// extra empty line after it, and an empty box has none at all.
int LineCount(const QPlainTextEdit* box) {
  // A document has at least one block even when empty, so "" counts 1 - 1 = 0 lines, "a\nb" counts
  // 2, and "a\nb\n" has three blocks but also counts 2.
  const QTextDocument* doc = box->document();
  int count = doc->blockCount();
  if (doc->lastBlock().text().isEmpty()) --count;
  return std::max(0, count);
}

// An editable box shows what was typed or set into it: Qt puts the current
// item's text back into the field when the list changes under it, and the
// box would then show (and Connect read) an address the user did not enter.
// The item that matches the text, if any, becomes the current one.
class KeepEditText {
 public:
  // Construct it before the list changes, since the text is captured here and put back by the
  // destructor. A box that is not editable gets a null pointer, which turns the restore off.
  explicit KeepEditText(QComboBox* combo, bool showFirstItemOfEmptyList = false)
      : combo_(combo->isEditable() ? combo : nullptr),
        text_(combo->currentText()),
        keep_(!(showFirstItemOfEmptyList && combo->count() == 0 && text_.isEmpty())) {}
  ~KeepEditText() {
    if (combo_ == nullptr || !keep_) return;
    // With duplicate labels the first match becomes current. Without a match the index stays where
    // Qt left it and only the field's text is put back.
    const int match = combo_->findText(text_, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match >= 0) combo_->setCurrentIndex(match);
    if (combo_->currentText() != text_) combo_->setEditText(text_);
  }
  KeepEditText(const KeepEditText&) = delete;
  KeepEditText& operator=(const KeepEditText&) = delete;

 private:
  QComboBox* combo_;
  QString text_;
  // Declared after text_, because its initialiser reads text_ and members are initialised in
  // declaration order.
  bool keep_;
};

void ScrollToEnd(QPlainTextEdit* box) {
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

}  // namespace

void QtPlatform::ClearListItems(const std::string& control) {
  // The closure repeats the whole call and captures its arguments by value, so it does not depend
  // on the caller's strings. A held write also goes to the held view, where the list reads below
  // find it.
  if (ui_->HoldWrite(control, [this, control] { ClearListItems(control); })) {
    heldView_->ClearListItems(control);
    return;
  }
  auto* combo = qobject_cast<QComboBox*>(ui_->Ctrl(control));
  if (combo == nullptr) return;
  UiModel::QuietScope quiet(*ui_);
  // Declared after the quiet scope and so destroyed before it: the text is put back while the
  // scope is still in force. The other list writes rely on the same order.
  KeepEditText keep(combo);
  combo->clear();
}

void QtPlatform::InsertListItem(const std::string& control, int index, const std::string& label,
                                int value) {
  if (ui_->HoldWrite(control, [this, control, index, label, value] {
        InsertListItem(control, index, label, value);
      })) {
    heldView_->InsertListItem(control, index, label, value);
    return;
  }
  auto* combo = qobject_cast<QComboBox*>(ui_->Ctrl(control));
  if (combo == nullptr) return;
  UiModel::QuietScope quiet(*ui_);
  // When both list and field are empty there is nothing to keep, so the first item inserted may
  // show its text.
  KeepEditText keep(combo, /*showFirstItemOfEmptyList=*/true);
  // With three items, an index of -1 or 7 becomes 3, which appends.
  const int at = index < 0 || index > combo->count() ? combo->count() : index;
  combo->insertItem(at, QString::fromStdString(label), value);
}

void QtPlatform::DeleteListItem(const std::string& control, int index, int count) {
  if (ui_->HoldWrite(control, [this, control, index, count] { DeleteListItem(control, index, count); })) {
    heldView_->DeleteListItem(control, index, count);
    return;
  }
  auto* combo = qobject_cast<QComboBox*>(ui_->Ctrl(control));
  if (combo == nullptr || index < 0 || index >= combo->count()) return;
  UiModel::QuietScope quiet(*ui_);
  KeepEditText keep(combo);
  // A negative count deletes to the end of the list.
  const int last = count < 0 ? combo->count() : std::min(combo->count(), index + count);
  // Removal runs backwards because each one shifts the later items down. With five items, index 1
  // and count 3, last is 4 and items 3, 2 and 1 go. A count of 0 removes nothing.
  for (int i = last - 1; i >= index; --i) combo->removeItem(i);
}

int QtPlatform::ListItemCount(const std::string& control) {
  if (Held(control)) return heldView_->ListItemCount(control);
  auto* combo = qobject_cast<QComboBox*>(ui_->Ctrl(control));
  return combo == nullptr ? 0 : combo->count();
}

std::string QtPlatform::GetListItemLabel(const std::string& control, int index) {
  if (Held(control)) return heldView_->GetListItemLabel(control, index);
  auto* combo = qobject_cast<QComboBox*>(ui_->Ctrl(control));
  // An empty result can mean a bad index or an item with an empty label.
  if (combo == nullptr || index < 0 || index >= combo->count()) return std::string();
  return combo->itemText(index).toStdString();
}

int QtPlatform::GetIndexFromValue(const std::string& control, int value) {
  if (Held(control)) return heldView_->GetIndexFromValue(control, value);
  auto* combo = qobject_cast<QComboBox*>(ui_->Ctrl(control));
  if (combo == nullptr) return -1;
  for (int i = 0; i < combo->count(); ++i) {
    const QVariant data = combo->itemData(i);
    // An item without a stored value counts as its own position, so the second item answers to 1.
    // The first match wins.
    if ((data.isValid() ? data.toInt() : i) == value) return i;
  }
  return -1;
}

void QtPlatform::AppendTextBox(const std::string& control, const std::string& text) {
  if (ui_->HoldWrite(control, [this, control, text] { AppendTextBox(control, text); })) {
    heldView_->AppendTextBox(control, text);
    return;
  }
  auto* box = qobject_cast<QPlainTextEdit*>(ui_->Ctrl(control));
  if (box == nullptr) return;
  UiModel::QuietScope quiet(*ui_);
  QTextCursor cursor(box->document());
  cursor.movePosition(QTextCursor::End);
  // The text continues the last line, since no break is added: "ab" followed by "c\n" gives the
  // single line "abc".
  cursor.insertText(QString::fromStdString(text));
  ScrollToEnd(box);
}

void QtPlatform::ReplaceTextBoxLine(const std::string& control, int line, const std::string& text) {
  if (ui_->HoldWrite(control, [this, control, line, text] { ReplaceTextBoxLine(control, line, text); })) {
    heldView_->ReplaceTextBoxLine(control, line, text);
    return;
  }
  auto* box = qobject_cast<QPlainTextEdit*>(ui_->Ctrl(control));
  if (box == nullptr || line < 0 || line >= LineCount(box)) return;
  UiModel::QuietScope quiet(*ui_);
  QTextCursor cursor(box->document()->findBlockByNumber(line));
  // The selection stops before the line break, so inserting replaces only this line's text and the
  // next line stays separate.
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(QString::fromStdString(text));
}

int QtPlatform::TextBoxLineCount(const std::string& control) {
  auto* box = qobject_cast<QPlainTextEdit*>(ui_->Ctrl(control));
  return box == nullptr ? 0 : LineCount(box);
}

std::string QtPlatform::GetTextBoxLine(const std::string& control, int line) {
  auto* box = qobject_cast<QPlainTextEdit*>(ui_->Ctrl(control));
  // Uses the same count as TextBoxLineCount, so the last readable line is that count minus one.
  if (box == nullptr || line < 0 || line >= LineCount(box)) return std::string();
  return box->document()->findBlockByNumber(line).text().toStdString();
}

}  // namespace torix
