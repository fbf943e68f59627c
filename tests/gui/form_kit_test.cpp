/*
 * Tests the form kit: building nested tab pages and their value-list editors from a table of
 * slash-separated paths, finding pages and editors again, zeroing every editor's data rows,
 * turning ISO preset values into locale text, working out which repeated-item groups open before
 * each field row, and the layout of the info tab. BuildPageTree returns an EditorSet, and the
 * later calls in the tests look pages and editors up through that set and the root tab widget.
 */
#include "platform/gui/form_kit.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/gui/value_list_editor.h"

namespace cte::gui {
namespace {

// Each entry gives a page path, its editor's name (nullptr for a page with no editor) and whether
// that page starts as its tab control's current page. The tests expect G current at the root, F
// inside A, and D inside A/B.
constexpr PageEntry kPages[] = {
    {"A", "E1", false},
    {"A/B", nullptr, false},
    {"A/B/C", "E2", false},
    {"A/B/D", "E3", true},
    {"A/F", "E4", true},
    {"G", "E5", true},
};

TEST(BuildPageTree, NestsPagesAndPlacesEditors) {
  QTabWidget root;
  // 150 is the width given to each editor's first column, checked on E2 at the end.
  EditorSet editors = BuildPageTree(&root, kPages, 150);
  // A/B has no editor, so six pages yield five editors, listed in table order.
  ASSERT_EQ(editors.InOrder().size(), 5u);
  EXPECT_EQ(editors.InOrder()[0]->objectName(), QStringLiteral("E1"));
  EXPECT_EQ(root.count(), 2);
  EXPECT_EQ(root.currentIndex(), 1);  // G is its control's start page

  QWidget* a = PageAt(&root, "A");
  ASSERT_TRUE(a);
  // The editor at the top of the page, its nested tabs below it.
  auto* column = static_cast<QVBoxLayout*>(a->layout());
  EXPECT_EQ(column->itemAt(0)->widget(), editors.Find("E1"));
  auto* tabs = qobject_cast<QTabWidget*>(column->itemAt(1)->widget());
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("B"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("F"));
  EXPECT_EQ(tabs->currentIndex(), 1);
  // A/B has no editor, so its child tabs are the first item of its layout.
  EXPECT_EQ(qobject_cast<QTabWidget*>(PageAt(&root, "A/B")->layout()->itemAt(0)->widget())->currentIndex(), 1);

  EXPECT_EQ(PagePathOf(&root, editors.Find("E3")), QStringLiteral("A/B/D"));
  EXPECT_EQ(PagePathOf(&root, editors.Find("E5")), QStringLiteral("G"));
  // An unknown path or name yields nullptr from PageAt and Find, while Get throws
  // std::out_of_range.
  EXPECT_EQ(PageAt(&root, "A/X"), nullptr);
  EXPECT_EQ(editors.Find("E9"), nullptr);
  EXPECT_THROW(editors.Get("E9"), std::out_of_range);
  EXPECT_EQ(editors.Get("E2").columnWidth(0), 150);
}

TEST(ClearEditors, EveryDataRowGetsZeroRepeatedKeysIncluded) {
  QTabWidget root;
  EditorSet editors = BuildPageTree(&root, kPages, 150);
  // E1 receives VTotTrib and InfAdFisco twice each. Each pair stays as separate rows, giving 4
  // data rows below row 0 and so RowCount 5.
  const EditorRow rows[] = {{"E1", "VTotTrib", "1"}, {"E1", "InfAdFisco", "a"}, {"E1", "VTotTrib", ""},
                            {"E1", "InfAdFisco", "b"}, {"E5", "x", "y"}};
  FillEditors(editors, rows);
  ClearEditors(editors);
  ValueListEditor& e1 = editors.Get("E1");
  ASSERT_EQ(e1.RowCount(), 5);
  // Row 0 is left alone. Every data row, including the one filled with "", becomes "0".
  for (int row = 1; row < 5; ++row) EXPECT_EQ(e1.ValueAt(row), QStringLiteral("0")) << row;
  // Clearing changes values only: the repeated key at row 3 is still there.
  EXPECT_EQ(e1.KeyAt(3), QStringLiteral("VTotTrib"));
  EXPECT_EQ(editors.Get("E5").ValueAt(1), QStringLiteral("0"));
  // E2 got no rows, so it keeps only its row 0.
  EXPECT_EQ(editors.Get("E2").RowCount(), 1);
}

TEST(PresetText, ShowsIsoDatesInTheLocale) {
  const QLocale br(QLocale::Portuguese, QLocale::Brazil);
  constexpr FieldBlock b{1, "E", "g"};
  // Only the DateKind matters here: DateTime and Date presets are rewritten in the locale's short
  // form, a None field keeps its ISO-looking text, and an empty preset gives a null QString.
  const FieldRow dateTime{&b, "dhEmi", "dhEmi", kLeaf, '\0', -1, DateKind::DateTime, OpenRule::AlwaysDateTime,
                          "2025-03-10T09:30:00"};
  const FieldRow date{&b, "dPrev", "dPrev", kLeaf, '\0', -1, DateKind::Date, OpenRule::Raw, "2025-03-14"};
  const FieldRow text{&b, "x", "x", kLeaf, 'C', 10, DateKind::None, OpenRule::Raw, "2025-03-14"};
  const FieldRow empty{&b, "d", "d", kLeaf, '\0', -1, DateKind::Date, OpenRule::Raw, ""};
  EXPECT_EQ(PresetText(dateTime, br), QStringLiteral("10/03/2025 09:30:00"));
  EXPECT_EQ(PresetText(date, br), QStringLiteral("14/03/2025"));
  EXPECT_EQ(PresetText(text, br), QStringLiteral("2025-03-14"));
  EXPECT_EQ(PresetText(empty, br), QString());
}

// Block paths end in indexed steps such as list[0]. For each row, the test expects the item groups
// that must open before it, outer first, each listed only once while it stays open.
TEST(FieldTable, ItemsOpenOnceOuterFirst) {
  constexpr FieldBlock b1{1, "E", "a/list[0]"}, b2{2, "E", "a/list[0]/in[0]/deep[0]"}, b3{3, "E", "a/list[0]/in[0]"},
      b4{4, "E", "a/other[0]"}, b5{5, "E", "a"};
  const FieldRow rows[] = {{&b1, "k", "k", kLeaf, 'C', 1, DateKind::None, OpenRule::Raw, ""},
                           {&b1, "l", "l", kLeaf, 'C', 1, DateKind::None, OpenRule::Raw, ""},
                           {&b2, "m", "m", kLeaf, 'C', 1, DateKind::None, OpenRule::Raw, ""},
                           {&b3, "n", "n", kLeaf, 'C', 1, DateKind::None, OpenRule::Raw, ""},
                           {&b4, "o", "o", kLeaf, 'C', 1, DateKind::None, OpenRule::Raw, ""},
                           {&b5, "p", "p", kLeaf, 'C', 1, DateKind::None, OpenRule::Raw, ""}};
  using V = std::vector<std::string>;
  // Trace: row 0 opens a/list[0]; row 1 shares its block; row 2 opens in[0] then deep[0]; row 3's
  // a/list[0]/in[0] is already open; row 4 opens a/other[0]; row 5's "a" has no indexed step.
  const auto opened = ItemsOpenedBefore(rows);
  EXPECT_EQ(opened[0], V({"a/list[0]"}));
  EXPECT_EQ(opened[1], V());
  EXPECT_EQ(opened[2], V({"a/list[0]/in[0]", "a/list[0]/in[0]/deep[0]"}));
  EXPECT_EQ(opened[3], V());
  EXPECT_EQ(opened[4], V({"a/other[0]"}));
  EXPECT_EQ(opened[5], V());
  // A path splits at each '/'. An empty path gives no steps, and StepElement drops the "[n]" index
  // that makes a step an item.
  EXPECT_EQ(GroupSteps("infCte/compl/fluxo/pass[0]"), V({"infCte", "compl", "fluxo", "pass[0]"}));
  EXPECT_EQ(GroupSteps(""), V());
  EXPECT_EQ(StepElement("pass[0]"), "pass");
  EXPECT_TRUE(StepIsItem("pass[0]"));
  EXPECT_FALSE(StepIsItem("fluxo"));
}

TEST(InfoTab, HelpAndLogAreasKeepTheirLines) {
  const QStringList help = {QStringLiteral("primeira "), QString(), QStringLiteral("  terceira")};
  // The help lines come back exactly as given, outer blanks and the empty line included. The log
  // memo starts empty, and both memos have the heights checked below.
  InfoTab tab = BuildInfoTab({"Demo v1.0", "Formatado", "Manual", "portal"}, help);
  EXPECT_EQ(MemoLines(tab.Memo3), help);
  EXPECT_EQ(tab.Memo3->height(), 200);
  EXPECT_EQ(tab.Memo1->height(), 93);
  EXPECT_TRUE(MemoLines(tab.Memo1).isEmpty());
  delete tab.page;
}

}  // namespace
}  // namespace cte::gui
