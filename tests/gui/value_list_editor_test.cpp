#include "platform/gui/value_list_editor.h"

#include <gtest/gtest.h>

namespace cte::gui {
namespace {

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

}  // namespace
}  // namespace cte::gui
