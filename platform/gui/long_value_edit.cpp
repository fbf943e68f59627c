#include "platform/gui/long_value_edit.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <vector>

namespace cte::gui {

namespace {

// What stands in the value before a block: absent for an LF, "" where the
// editor broke the line itself, else the value's own break ("\r\n", "\r"...).
constexpr int kLeadProperty = QTextFormat::UserProperty + 1;
const QString kLf = QStringLiteral("\n");

// The characters Qt turns into the end of a block when they are inserted.
bool EndsBlock(QChar c) {
  switch (c.unicode()) {
    case u'\n': case u'\r': case 0x2029: case 0xFDD0: case 0xFDD1: return true;
    default: return false;
  }
}

// The value as the editor's lines: their texts joined by LF, and what the
// value holds before each line after the first.
struct Lines {
  QString text;
  std::vector<QString> leads;
};

// Where the editor breaks a line that starts at `start` and runs past its
// reach: after a blank in the line's second half, so that words stay whole;
// never inside a character of two units nor before the accent of a letter.
qsizetype OwnBreak(QStringView v, qsizetype start) {
  const qsizetype reach = start + LongValueEdit::kLineUnits;
  for (qsizetype at = reach; at > start + LongValueEdit::kLineUnits / 2; --at)
    if (v[at - 1] == u' ') return at;
  qsizetype at = reach;
  while (at > start + 1 && (v[at].isLowSurrogate() || v[at].isMark())) --at;
  return at;
}

Lines LinesOf(QStringView v) {
  Lines lines;
  lines.text.reserve(v.size() + v.size() / (LongValueEdit::kLineUnits / 2) + 1);
  qsizetype start = 0;
  for (;;) {
    const qsizetype reach = std::min(v.size(), start + LongValueEdit::kLineUnits);
    qsizetype end = start;
    while (end < reach && !EndsBlock(v[end])) ++end;
    if (end < v.size() && EndsBlock(v[end])) {
      qsizetype after = end + 1;
      if (v[end] == u'\r' && after < v.size() && v[after] == u'\n') ++after;
      lines.text += v.sliced(start, end - start);
      lines.text += u'\n';
      lines.leads.push_back(v.sliced(end, after - end).toString());
      start = after;
    } else if (end == v.size()) {
      lines.text += v.sliced(start);
      return lines;
    } else {
      const qsizetype cut = OwnBreak(v, start);
      lines.text += v.sliced(start, cut - start);
      lines.text += u'\n';
      lines.leads.push_back(QStringLiteral(""));
      start = cut;
    }
  }
}

QString LeadOf(const QTextBlock& block) {
  const QTextBlockFormat format = block.blockFormat();
  return format.hasProperty(kLeadProperty) ? format.stringProperty(kLeadProperty) : kLf;
}

void SetLead(const QTextBlock& block, const QString& lead) {
  QTextBlockFormat format = block.blockFormat();
  if (lead == kLf) {
    if (!format.hasProperty(kLeadProperty)) return;
    format.clearProperty(kLeadProperty);
  } else {
    format.setProperty(kLeadProperty, lead);
  }
  QTextCursor(block).setBlockFormat(format);
}

// Gives the leads to the blocks from `block` on, one each, in one edit.
void SetLeads(QTextBlock block, const std::vector<QString>& leads) {
  QTextCursor edit(block);
  edit.beginEditBlock();
  for (const QString& lead : leads) {
    SetLead(block, lead);
    block = block.next();
  }
  edit.endEditBlock();
}

}  // namespace

LongValueEdit::LongValueEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The keyboard leaves the text for the window's buttons.
  setTabChangesFocus(true);
}

void LongValueEdit::SetValue(QStringView value) {
  const Lines lines = LinesOf(value);
  setPlainText(lines.text);
  SetLeads(document()->begin().next(), lines.leads);
  document()->clearUndoRedoStacks();
  document()->setModified(false);
}

QString LongValueEdit::Value() const { return ValueBetween(0, document()->characterCount() - 1); }

QString LongValueEdit::ValueBetween(int from, int to) const {
  QString out;
  for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
       block = block.next()) {
    // The break before a block lies between the two positions when the block starts after the first.
    if (block.position() > from) out += LeadOf(block);
    const QString text = block.text();
    const int begin = std::max(from - block.position(), 0);
    const int end = std::min(to - block.position(), static_cast<int>(text.size()));
    if (end > begin) out += QStringView(text).sliced(begin, end - begin);
  }
  return out;
}

void LongValueEdit::keyPressEvent(QKeyEvent* event) {
  QTextCursor cursor = textCursor();
  if (event == QKeySequence::InsertParagraphSeparator) {
    QTextBlockFormat lf = cursor.blockFormat();
    lf.clearProperty(kLeadProperty);
    cursor.insertBlock(lf);
    setTextCursor(cursor);
    ensureCursorVisible();
    return;
  }
  const bool plain = !cursor.hasSelection() && event->modifiers() == Qt::NoModifier;
  if (plain && event->key() == Qt::Key_Backspace && cursor.atBlockStart() && LeadOf(cursor.block()).isEmpty()) {
    while (cursor.atBlockStart() && cursor.block().previous().isValid() && LeadOf(cursor.block()).isEmpty())
      cursor.movePosition(QTextCursor::PreviousCharacter);
    cursor.deletePreviousChar();
    setTextCursor(cursor);
    return;
  }
  if (plain && event->key() == Qt::Key_Delete && cursor.atBlockEnd() && cursor.block().next().isValid() &&
      LeadOf(cursor.block().next()).isEmpty()) {
    while (cursor.atBlockEnd() && cursor.block().next().isValid() && LeadOf(cursor.block().next()).isEmpty())
      cursor.movePosition(QTextCursor::NextCharacter);
    cursor.deleteChar();
    setTextCursor(cursor);
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void LongValueEdit::AppendValue(QStringView value) {
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  InsertValue(end, value);
}

QMimeData* LongValueEdit::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  const QTextCursor cursor = textCursor();
  data->setText(ValueBetween(cursor.selectionStart(), cursor.selectionEnd()));
  return data;
}

void LongValueEdit::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  QTextCursor cursor = textCursor();
  InsertValue(cursor, source->text());
  setTextCursor(cursor);
  ensureCursorVisible();
}

void LongValueEdit::InsertValue(QTextCursor& cursor, QStringView value) {
  const Lines lines = LinesOf(value);
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  const int first = cursor.blockNumber();
  // The blocks the text makes copy the format of the one it goes into:
  // each is given what stands before it in the value.
  cursor.insertText(lines.text);
  SetLeads(document()->findBlockByNumber(first).next(), lines.leads);
  cursor.endEditBlock();
}

LongValueWindow::LongValueWindow(const QString& key, const QString& value, QWidget* parent)
    : QDialog(parent), edit_(new LongValueEdit), original_(value) {
  setObjectName(QStringLiteral("LongValueWindow"));
  setWindowTitle(key);
  edit_->SetValue(value);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edit_, 1);
  layout->addWidget(buttons);
  resize(760, 480);
  edit_->setFocus();
}

bool LongValueWindow::Changed() const { return edit_->Value() != original_; }

}  // namespace cte::gui
