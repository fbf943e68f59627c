#include "platform/gui/long_text_edit.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <vector>

namespace cte::gui {

namespace {

// A block's state when it goes on the line of the block before it.
constexpr int kPieceOfTheLineBefore = 1;

bool EndsBlock(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; }

// Where the block that starts at `from` ends: at the next CR, LF or
// paragraph separator, or at the end.
qsizetype BlockEnd(const QString& text, qsizetype from) {
  while (from < text.size() && !EndsBlock(text[from])) ++from;
  return from;
}

}  // namespace

LongTextEdit::LongTextEdit(QWidget* parent) : QPlainTextEdit(parent) { setReadOnly(true); }

void LongTextEdit::SetText(const QString& text) {
  bool longLine = false;
  for (qsizetype at = 0; !longLine && at <= text.size(); at = BlockEnd(text, at) + 1)
    longLine = BlockEnd(text, at) - at > kPieceCharacters;
  if (!longLine) {
    setPlainText(text);
    return;
  }
  // The text with a line break after each piece of a long line, and the
  // numbers of the blocks that go on the line before them.
  QString pieces;
  pieces.reserve(text.size() + text.size() / kPieceCharacters + 1);
  std::vector<int> continued;
  int block = 0;
  for (qsizetype at = 0; at <= text.size();) {
    const qsizetype end = BlockEnd(text, at);
    while (end - at > kPieceCharacters) {
      qsizetype cut = at + kPieceCharacters;
      if (text[cut].isLowSurrogate()) --cut;  // a pair of UTF-16 units stays in one piece
      pieces += QStringView(text).mid(at, cut - at);
      pieces += u'\n';
      continued.push_back(++block);
      at = cut;
    }
    pieces += QStringView(text).mid(at, end - at);
    if (end == text.size()) break;
    const qsizetype next = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    pieces += QStringView(text).mid(end, next - end);
    ++block;
    at = next;
  }
  setPlainText(pieces);
  for (int number : continued) document()->findBlockByNumber(number).setUserState(kPieceOfTheLineBefore);
}

QString LongTextEdit::Joined(int from, int to) const {
  QString out;
  for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
    if (b.position() > from && b.userState() != kPieceOfTheLineBefore) out += u'\n';
    const int start = std::max(from, b.position()) - b.position();
    const int end = std::min(to, b.position() + b.length() - 1) - b.position();
    if (end > start) out += b.text().mid(start, end - start);
  }
  return out;
}

QString LongTextEdit::Text() const { return Joined(0, document()->characterCount() - 1); }

QMimeData* LongTextEdit::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  auto* data = new QMimeData;
  data->setText(Joined(cursor.selectionStart(), cursor.selectionEnd()));
  return data;
}

}  // namespace cte::gui
