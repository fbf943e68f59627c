/*
 * Tests LongValueEdit, which lays a value out in blocks of at most kLineUnits units without
 * splitting a two-unit character or a letter from its accent, and maps every edit back onto the
 * value's own characters. Value() must return exactly what SetValue was given, line breaks and
 * all. Typing, Return, Backspace, Delete, undo, redo, copy, cut and paste act at the value
 * position the cursor stands for, and the editor's own breaks are never part of the value.
 */
#include "platform/gui/long_value_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace cte::gui {
namespace {

// Each block the editor lays out holds at most a short line, never parts a
// character of two units, nor a letter from its accent.
void ExpectShortWholeLines(const LongValueEdit& edit) {
  // block.text() excludes the separator between blocks.
  for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
    const QString text = b.text();
    EXPECT_LE(text.size(), LongValueEdit::kLineUnits) << b.blockNumber();
    if (!text.isEmpty()) {
      // A block opening on a low surrogate or a combining mark would mean the break fell inside
      // one character.
      EXPECT_FALSE(text[0].isLowSurrogate() || text[0].isMark()) << b.blockNumber();
    }
  }
}

// Repeats 0 to 9, so Digits(12) is "012345678901" and any offset can be checked by its digit.
QString Digits(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QChar(u'0' + i % 10);
  return s;
}

TEST(LongValueEdit, KeepsEveryValueAsItIs) {
  QString letters;
  while (letters.size() < 3'000'000) letters += QStringLiteral("Rejeicao do lote ");
  struct Case {
    const char* why;
    QString value;
  } cases[] = {
      {"empty", QString()},
      {"short", QStringLiteral("Lote processado")},
      {"its own line breaks, each as it is", QStringLiteral("a\nb\r\nc\rd\u2029e\r\n\r\n")},
      {"only a break", QStringLiteral("\n")},
      {"ends with CR", QStringLiteral("fim\r")},
      {"a long line without a blank", Digits(1000)},
      {"characters of two units across the editor's breaks", QStringLiteral("\U0001D11E").repeated(400)},
      {"letters with accents across the editor's breaks", QStringLiteral("e\u0301").repeated(400)},
      {"blanks where a line may break", QStringLiteral("ab ").repeated(400)},
      {"three megabytes", letters},
  };
  // One editor serves every case, so each SetValue must wholly replace the value before it.
  LongValueEdit edit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    edit.SetValue(c.value);
    EXPECT_EQ(edit.Value(), c.value);
    // Loading a value leaves the document unmodified; only edits such as the typing at the end of
    // the editing tests set the flag.
    EXPECT_FALSE(edit.document()->isModified());
    ExpectShortWholeLines(edit);
  }
}

// The value 0123456789... of 400 digits lies in lines of 160, 160 and 80:
// position p of line 1 stands for the value's 160 + p.
class LongValueEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    edit.SetValue(value);
    ASSERT_EQ(edit.document()->blockCount(), 3);
  }
  // Breaks between blocks take one position each, so Position(1, 10) is document position 171
  // while it stands for the value's index 170.
  int Position(int line, int at) const { return edit.document()->findBlockByNumber(line).position() + at; }
  void PutCursor(int line, int at) {
    QTextCursor cursor(edit.document());
    cursor.setPosition(Position(line, at));
    edit.setTextCursor(cursor);
  }
  void Select(int line, int at, int toLine, int toAt) {
    QTextCursor cursor(edit.document());
    cursor.setPosition(Position(line, at));
    cursor.setPosition(Position(toLine, toAt), QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
  }

  const QString value = Digits(400);
  LongValueEdit edit;
};

TEST_F(LongValueEditing, KeysChangeTheValueWhereTheyArePressed) {
  PutCursor(1, 10);
  QTest::keyClick(&edit, Qt::Key_Return);  // a line break of the clerk's
  EXPECT_EQ(edit.Value(), value.left(170) + u'\n' + value.mid(170));
  edit.undo();
  EXPECT_EQ(edit.Value(), value);
  edit.redo();
  EXPECT_EQ(edit.Value(), value.left(170) + u'\n' + value.mid(170));

  edit.SetValue(value);
  PutCursor(1, 0);
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(edit.Value(), value.left(160) + u'\n' + value.mid(160));

  edit.SetValue(value);
  PutCursor(1, 0);
  QTest::keyClick(&edit, Qt::Key_Backspace);  // the editor's break is no character: the one before it goes
  EXPECT_EQ(edit.Value(), value.left(159) + value.mid(160));
  QTest::keyClick(&edit, Qt::Key_Backspace);
  // A second Backspace removes value[158]. The two undos below take back one press each.
  EXPECT_EQ(edit.Value(), value.left(158) + value.mid(160));
  edit.undo();
  edit.undo();
  EXPECT_EQ(edit.Value(), value);
  ExpectShortWholeLines(edit);

  edit.SetValue(value);
  PutCursor(0, 160);
  QTest::keyClick(&edit, Qt::Key_Delete);
  EXPECT_EQ(edit.Value(), value.left(160) + value.mid(161));

  edit.SetValue(value);
  PutCursor(2, 80);
  QTest::keyClicks(&edit, QStringLiteral("fim"));
  // The end of the last block is the end of the value, so typed text is appended.
  EXPECT_EQ(edit.Value(), value + QStringLiteral("fim"));
  EXPECT_TRUE(edit.document()->isModified());
}

TEST_F(LongValueEditing, CopyCutAndPasteCarryTheValuesOwnCharacters) {
  Select(0, 150, 1, 10);  // ten digits before the editor's break, ten after
  QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
  // The copy holds value[150..170) without the editor's break in it; the cut then removes those 20
  // digits.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), value.mid(150, 20).toStdString());
  QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit.Value().toStdString(), (value.left(150) + value.mid(170)).toStdString());

  // CR LF, a lone CR and 500 digits must all be kept as they are. The editor is reset first, since
  // the cut above changed its value.
  const QString pasted = QStringLiteral("x\r\ny\r") + Digits(500);
  QApplication::clipboard()->setText(pasted);
  edit.SetValue(value);
  PutCursor(1, 5);
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.Value().toStdString(), (value.left(165) + pasted + value.mid(165)).toStdString());
  QTest::keyClick(&edit, Qt::Key_Return);  // after a paste, the clerk's own break is a plain LF
  EXPECT_EQ(edit.Value().toStdString(), (value.left(165) + pasted + u'\n' + value.mid(165)).toStdString());
  // Two undos take back the Return, then the paste; a single redo brings back the paste alone.
  edit.undo();
  edit.undo();
  EXPECT_EQ(edit.Value(), value);
  edit.redo();
  EXPECT_EQ(edit.Value().toStdString(), (value.left(165) + pasted + value.mid(165)).toStdString());
}

}  // namespace
}  // namespace cte::gui
