/*
 * Tests how an over-long value is shown on one line: CutForLine and CutUtf8ForLine keep at most
 * `most` characters, draw line breaks as ↵, never split a two-unit character or a letter from its
 * accent, and append a mark with the whole length. LineStart and Utf8LineStart give the same start
 * without the mark. Also tests LongTextEdit, which lays a long line out in pieces yet returns and
 * copies the text whole.
 */
#include "platform/gui/long_text.h"

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>
#include <gtest/gtest.h>

#include "common/text/quoted_text.h"
#include "platform/gui/long_text_edit.h"

namespace cte::gui {
namespace {

// Builds the expected mark with cte::Thousands, so 10485760 reads "10.485.760".
QString Mark(uint64_t characters) {
  return QStringLiteral("… (%1 caracteres)").arg(QString::fromStdString(cte::Thousands(characters)));
}

TEST(CutForLine, KeepsWhatALineShowsAndMarksTheWholeLength) {
  const QString e = QStringLiteral("e\u0301");   // an e and its combining accent: one letter
  const QString clef = QStringLiteral("\U0001D11E");  // one character in two UTF-16 units
  // `most` counts characters, not UTF-16 units; the clef case holds 12 units but counts 6.
  struct Case {
    const char* why;
    QString value;
    qsizetype most;
    QString want;
  } cases[] = {
      {"short: whole", QStringLiteral("abc"), 5, QStringLiteral("abc")},
      {"exactly what a line shows: whole", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
      {"one past: cut", QStringLiteral("abcdef"), 5, QStringLiteral("abcde") + Mark(6)},
      {"empty", QString(), 5, QString()},
      {"line breaks drawn on the line, CR LF as one", QStringLiteral("a\r\nb\nc\rd"), 10,
       QStringLiteral("a↵b↵c↵d")},
      {"a pair of units is one character", clef.repeated(6), 5, clef.repeated(5) + Mark(6)},
      {"a letter is not parted from its accent", QStringLiteral("abcd") + e + QStringLiteral("xyz"), 5,
       QStringLiteral("abcd") + Mark(9)},
      {"the default line", QString(kLineCharacters + 1, u'x'), kLineCharacters,
       QString(kLineCharacters, u'x') + Mark(kLineCharacters + 1)},
  };
  // Each case is checked on the QString and the UTF-8 forms alike. The expected start is the
  // expected cut up to "… (", or the whole text when no mark was added.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CutForLine(c.value, c.most), c.want);
    EXPECT_EQ(CutUtf8ForLine(c.value.toStdString(), c.most), c.want);
    const qsizetype markAt = c.want.indexOf(QStringLiteral("… ("));
    const QString start = markAt < 0 ? c.want : c.want.left(markAt);
    EXPECT_EQ(LineStart(c.value, c.most), start);
    EXPECT_EQ(Utf8LineStart(c.value.toStdString(), c.most), start);
  }
}

TEST(CutForLine, ATenMegabyteValueDrawsAShortLine) {
  const std::string value(10 * 1024 * 1024, 'a');
  const QString want = QString(kLineCharacters, u'a') + QStringLiteral("… (10.485.760 caracteres)");
  EXPECT_EQ(CutUtf8ForLine(value), want);
  EXPECT_EQ(CutForLine(QString::fromStdString(value)), want);
  // A length of one takes the singular "caractere".
  EXPECT_EQ(LengthMark(1), QStringLiteral("… (1 caractere)"));
}

// A long line is held in pieces the box lays out one by one; the text read
// back or copied is whole.
TEST(LongTextEdit, HoldsALongLineInPiecesAndGivesItBackWhole) {
  // 2·kPieceCharacters x's, then a clef of two units and a y, 2·kPieceCharacters+3 units in all.
  const QString line = QString(LongTextEdit::kPieceCharacters * 2, u'x') + QStringLiteral("\U0001D11Ey");
  LongTextEdit box;
  // CR LF and a lone CR both come back as LF.
  box.SetText(QStringLiteral("a\r\nb\n") + line + QStringLiteral("\rc"));
  const QString whole = QStringLiteral("a\nb\n") + line + QStringLiteral("\nc");
  EXPECT_EQ(box.Text(), whole);
  int longest = 0;
  // length() counts the block's separator, so one is taken off.
  for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next()) longest = std::max(longest, b.length() - 1);
  EXPECT_LE(longest, LongTextEdit::kPieceCharacters);
  // Six blocks: "a", "b", the long line's three pieces, and "c".
  EXPECT_EQ(box.document()->blockCount(), 6);
  box.selectAll();
  box.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), whole);
  // A selection inside the long line, across its pieces (the break between
  // them takes a place in the box).
  QTextCursor cursor(box.document());
  // "a\n" and "b\n" take 4 positions. The selection runs 6 positions across the break between the
  // first two pieces, and the break is not copied, so 5 x's.
  cursor.setPosition(4 + LongTextEdit::kPieceCharacters - 2);
  cursor.setPosition(4 + LongTextEdit::kPieceCharacters + 4, QTextCursor::KeepAnchor);
  box.setTextCursor(cursor);
  box.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("xxxxx"));
  // Lines short enough are shown as they are.
  box.SetText(QStringLiteral("curta\nlinha"));
  EXPECT_EQ(box.toPlainText(), QStringLiteral("curta\nlinha"));
}

}  // namespace
}  // namespace cte::gui
