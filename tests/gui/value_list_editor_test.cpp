#include "platform/gui/value_list_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "common/text/quoted_text.h"
#include "platform/gui/long_text.h"
#include "platform/gui/long_value_edit.h"
#include "tests/gui/drawn_text.h"
#include "tests/gui/focus_walk.h"

namespace cte::gui {
namespace {

// "… (3.000.000 caracteres)"
QString Mark(uint64_t characters) {
  return QStringLiteral("… (%1 caracteres)").arg(QString::fromStdString(cte::Thousands(characters)));
}

// Three million letters and blanks, as an authority's long xMotivo.
QString LongMotivo() {
  QString text;
  text.reserve(3'000'000);
  while (text.size() < 3'000'000) text += QStringLiteral("Rejeicao do lote ");
  text.truncate(3'000'000);
  return text;
}

// A form as the programs lay theirs out: a field above the grid, a button
// below it; shown and active, so the focus moves as a clerk's keys move it.
struct GridForm {
  QWidget form;
  QLineEdit* above = new QLineEdit;
  ValueListEditor* grid = new ValueListEditor;
  QPushButton* below = new QPushButton(QStringLiteral("Abrir"));

  GridForm() {
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(above);
    layout->addWidget(grid);
    layout->addWidget(below);
    grid->AppendRow(QStringLiteral("cStat"), QStringLiteral("104"));
    grid->AppendRow(QStringLiteral("xMotivo"), QStringLiteral("Lote processado"));
    grid->AppendRow(QStringLiteral("cUF"), QStringLiteral("35"));
    form.resize(700, 300);
    testing::ShowActive(&form);
  }
  QWidget* Focus() const { return testing::FocusedControl(); }
  QLineEdit* CellEditor() const {
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return edit && grid->isAncestorOf(edit) ? edit : nullptr;
  }
  LongValueWindow* Window() const { return grid->findChild<LongValueWindow*>(); }
};

// Runs the same operations on the editor and on the in-memory rows: field
// cleaning must see no difference between them.
TEST(ValueListEditor, BehavesAsKeyedRows) {
  ValueListEditor editor;
  const std::vector<std::pair<std::string, std::string>> start = {
      {"dhEmi", "10/03/2025"}, {"VTotTrib", "1"}, {"InfAdFisco", "a"}, {"VTotTrib", "2"}, {"Ação", "x"}};
  for (const auto& [k, v] : start) editor.AppendRow(QString::fromStdString(k), QString::fromStdString(v));
  MemoryRows memory(start);
  std::vector<cte::KeyedRows*> both = {&editor, &memory};

  for (cte::KeyedRows* rows : both) {
    SCOPED_TRACE(rows == &editor ? "editor" : "memory");
    EXPECT_EQ(rows->RowCount(), 6);  // the title row counts
    EXPECT_EQ(rows->Key(1), "dhEmi");
    EXPECT_EQ(rows->Key(0), "");  // the title row has no data key
    EXPECT_EQ(rows->Key(6), "");
    EXPECT_EQ(rows->Value("DHEMI"), "10/03/2025");  // case does not matter
    EXPECT_EQ(rows->Value("ação"), "x");            // nor for accented letters
    EXPECT_EQ(rows->Value("vtottrib"), "1");        // the first of two rows
    EXPECT_EQ(rows->Value("absent"), "");
    rows->SetValue("VTOTTRIB", "9");
    EXPECT_EQ(rows->Value("VTotTrib"), "9");
    rows->SetValue("novo", "n");  // absent: appended at the end
    EXPECT_EQ(rows->RowCount(), 7);
    EXPECT_EQ(rows->Key(6), "novo");
    EXPECT_EQ(rows->Value("NOVO"), "n");
  }
  EXPECT_EQ(editor.ValueAt(4), QStringLiteral("2"));  // the second VTotTrib kept its value
  EXPECT_EQ(editor.KeyAt(0), QStringLiteral("Key"));
}

TEST(ValueListEditor, OnlyValuesAreEditable) {
  ValueListEditor editor(nullptr, 150);
  editor.AppendRow(QStringLiteral("cUF"), QStringLiteral("35"));
  EXPECT_FALSE(editor.item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(editor.item(0, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(editor.columnWidth(0), 150);
  editor.SetValueAt(1, QStringLiteral("29"));
  editor.SetValueAt(0, QStringLiteral("title"));  // the title row is no data row
  editor.SetValueAt(2, QStringLiteral("none"));
  EXPECT_EQ(editor.Values(QStringLiteral("CUF")), QStringLiteral("29"));
  EXPECT_EQ(editor.RowCount(), 2);
}


TEST(ValueListEditor, TabAndShiftTabLeaveTheGridFromItsCellsAndTheirEditors) {
  GridForm f;
  testing::ExpectTabLeavesGrid(f.grid, f.below, f.above);
}

TEST(ValueListEditor, CellsAreEditedFromTheKeyboard) {
  GridForm f;
  f.grid->setFocus();
  f.grid->setCurrentCell(0, 0);
  QTest::keyClick(f.grid, Qt::Key_Right);  // onto the value: its editor opens, the value selected
  ASSERT_TRUE(f.CellEditor());
  QTest::keyClicks(f.CellEditor(), QStringLiteral("100"));
  QTest::keyClick(f.CellEditor(), Qt::Key_Return);  // commits
  QCoreApplication::processEvents();  // the delegate commits on the next turn of the loop
  EXPECT_EQ(f.grid->Values(QStringLiteral("cStat")), QStringLiteral("100"));
  EXPECT_EQ(f.Focus(), f.grid);
  EXPECT_FALSE(f.CellEditor());

  QTest::keyClick(f.grid, Qt::Key_F2);  // starts an edit of the value as it is
  ASSERT_TRUE(f.CellEditor());
  QTest::keyClick(f.CellEditor(), Qt::Key_End);
  QTest::keyClicks(f.CellEditor(), QStringLiteral("1"));
  QTest::keyClick(f.CellEditor(), Qt::Key_Down);  // commits and moves down
  EXPECT_EQ(f.grid->Values(QStringLiteral("cStat")), QStringLiteral("1001"));
  EXPECT_EQ(f.grid->currentRow(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(f.grid->currentRow(), 2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(f.grid->currentRow(), 1);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // the editor the move opened
  QCoreApplication::processEvents();
  EXPECT_FALSE(f.CellEditor());
  QTest::keyClicks(f.grid, QStringLiteral("L"));  // typing starts an edit that replaces the value
  ASSERT_TRUE(f.CellEditor());
  QTest::keyClick(f.CellEditor(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.grid->Values(QStringLiteral("xMotivo")), QStringLiteral("L"));
}

TEST(ValueListEditor, DrawsALongValueCutWithItsWholeLength) {
  const QString motivo = LongMotivo();
  ValueListEditor grid;
  grid.AppendRow(QStringLiteral("cStat"), QStringLiteral("217"));
  grid.AppendRow(QStringLiteral("xMotivo"), motivo);
  grid.resize(900, 120);
  grid.show();
  for (int width : {900, 420}) {
    SCOPED_TRACE(width);
    grid.resize(width, 120);
    const QStringList lines = testing::DrawnLines(&grid);
    EXPECT_TRUE(lines.contains(QStringLiteral("cStat217"))) << lines.join(u'|').toStdString();
    const QStringList drawn = lines.filter(QStringLiteral("xMotivo"));
    ASSERT_EQ(drawn.size(), 1) << lines.join(u'|').left(2000).toStdString();
    EXPECT_TRUE(drawn[0].startsWith(QStringLiteral("xMotivoRejeicao do l"))) << drawn[0].toStdString();
    EXPECT_TRUE(drawn[0].endsWith(Mark(3'000'000))) << drawn[0].toStdString();
    EXPECT_LE(drawn[0].size(), kLineCharacters + 40);
  }
  // What the programs read back is the whole value.
  EXPECT_EQ(grid.Values(QStringLiteral("XMOTIVO")), motivo);
  EXPECT_EQ(grid.ValueAt(2), motivo);
  EXPECT_EQ(grid.Value("xMotivo"), motivo.toStdString());
}

TEST(ValueListEditor, CopyTakesTheWholeValue) {
  GridForm f;
  const QString motivo = LongMotivo();
  f.grid->SetValues(QStringLiteral("xMotivo"), motivo);
  f.grid->setFocus();
  f.grid->setCurrentCell(1, 1);
  EXPECT_FALSE(f.CellEditor());  // a long value opens no line editor in its cell
  QApplication::clipboard()->clear();
  QTest::keyClick(f.grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), motivo);
  EXPECT_FALSE(f.Window());

  f.grid->setCurrentCell(0, 1);  // a short one: its editor, the value selected
  ASSERT_TRUE(f.CellEditor());
  QTest::keyClick(f.CellEditor(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("104"));
}

TEST(ValueListEditor, ALongValueIsReadAndEditedWholeInItsWindow) {
  GridForm f;
  const QString motivo = LongMotivo();
  f.grid->SetValues(QStringLiteral("xMotivo"), motivo);
  f.grid->setFocus();
  f.grid->setCurrentCell(1, 1);
  ASSERT_FALSE(f.Window());  // made current: nothing opens

  // Each way of asking for an edit opens the window; Escape leaves the value as it was.
  const std::vector<std::pair<const char*, std::function<void()>>> asks = {
      {"F2", [&] { QTest::keyClick(f.grid, Qt::Key_F2); }},
      {"Enter", [&] { QTest::keyClick(f.grid, Qt::Key_Return); }},
      {"a letter typed", [&] { QTest::keyClicks(f.grid, QStringLiteral("x")); }},
      {"double click", [&] {
         const QPoint at = f.grid->visualItemRect(f.grid->item(1, 1)).center();
         QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, at);
       }},
  };
  for (const auto& [why, ask] : asks) {
    SCOPED_TRACE(why);
    ask();
    QPointer<LongValueWindow> window = f.Window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("xMotivo"));
    EXPECT_EQ(window->Value(), motivo);
    QTest::keyClick(window->Edit(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(f.grid->Values(QStringLiteral("xMotivo")), motivo);
  }

  QTest::keyClick(f.grid, Qt::Key_F2);
  LongValueWindow* window = f.Window();
  ASSERT_TRUE(window);
  window->Edit()->moveCursor(QTextCursor::End);
  QTest::keyClicks(window->Edit(), QStringLiteral(" (fim)"));
  EXPECT_EQ(window->Value(), motivo + QStringLiteral(" (fim)"));
  QTest::keyClick(window->Edit(), Qt::Key_Tab);  // the keyboard reaches the buttons
  auto* ok = qobject_cast<QPushButton*>(window->focusWidget());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
  QTest::keyClick(ok, Qt::Key_Space);
  EXPECT_EQ(f.grid->Values(QStringLiteral("xMotivo")), motivo + QStringLiteral(" (fim)"));
}

}  // namespace
}  // namespace cte::gui
