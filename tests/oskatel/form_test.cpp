/*
 * Checks the layout of a freshly built CT-e OS form. It covers the window title, the names and
 * order of the outer and nested tabs, the fixed labels, the 37 value editors with their tab,
 * column width and preset rows, Tab-key focus leaving the grids, and the captions, bold font and
 * left-to-right order of both button bars. TabsBelow follows a slash path through PageControl1 to
 * reach a page's own nested tab widget. Each test builds its own TForm1 and needs no clock or
 * dialog fakes.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "builders/cteos/form/field_table.h"
#include "builders/cteos/form/unit1.h"
#include "platform/gui/value_list_editor.h"
#include "tests/gui/focus_walk.h"

namespace oskatel {
namespace {

// Captions of every tab, in index order.
QStringList TabTexts(const QTabWidget* tabs) {
  QStringList out;
  for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i);
  return out;
}

// The tab widget that holds the nested tabs of the page at path.
QTabWidget* TabsBelow(const TForm1& form, const char* path) {
  // A path that PageAt does not resolve gives nullptr. Only direct children of the page are
  // searched, so a page's own tabs are found, not those of pages nested below it.
  QWidget* page = cte::gui::PageAt(form.PageControl1, path);
  return page ? page->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TEST(OskatelForm, WindowAndOuterTabs) {
  TForm1 form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Demo de Conhecimento de Transporte Eletrônico Outros Serviços"));
  EXPECT_EQ(TabTexts(form.PageControl25),
            QStringList({"Informações", "CTe Outros Serviços (CTeOS)", "Retorno CTe Outros Serviços (CTeOS)"}));
  // The form opens on the CT-e OS tab, index 1, and its group tabs open on Emit.
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  EXPECT_EQ(TabTexts(form.PageControl1), QStringList({"InfCte"}));
  EXPECT_EQ(TabsBelow(form, "InfCte")->tabText(TabsBelow(form, "InfCte")->currentIndex()), QStringLiteral("Emit"));
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
  EXPECT_TRUE(form.Memo3->toPlainText().isEmpty());
  EXPECT_TRUE(form.Memo4->toPlainText().isEmpty());
  QStringList labels;
  for (const QLabel* l : form.findChildren<QLabel*>()) labels << l->text();
  for (const char* text : {"Demo v1.0", "Formatado para PL_CTe_300", "Conforme Manual Versão 3.00",
                           "portal nacional do CT-e em breve"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
}

// Focus moves only in a shown, active window. From editor 1, Tab must reach PageControl1's tab bar
// and the previous control is the outer tab bar. From editor 9, the next control is Button10 and
// the previous is the Emit page's nested tab bar.
TEST(OskatelForm, TabLeavesTheGridsForTheNextAndPreviousControl) {
  using cte::gui::testing::BarOf;
  TForm1 form;
  cte::gui::testing::ShowActive(&form);
  cte::gui::testing::ExpectTabLeavesGrid(&form.Editor(1), BarOf(form.PageControl1), BarOf(form.PageControl25));
  cte::gui::testing::ExpectTabLeavesGrid(&form.Editor(9), form.Button10, BarOf(TabsBelow(form, "InfCte/Emit")));
}

TEST(OskatelForm, GroupTabsInOrder) {
  TForm1 form;
  EXPECT_EQ(TabTexts(TabsBelow(form, "InfCte")),
            QStringList({"Ide", "Compl", "Emit", "Toma", "VPrest", "Imp", "InfCTeNorm", "InfCteComp", "InfCteAnu",
                         "AutXML", "InfRespTec"}));
  EXPECT_EQ(TabTexts(TabsBelow(form, "InfCte/Imp")), QStringList({"ICMS", "ICMSUFFim", "InfTribFed"}));
  EXPECT_EQ(TabTexts(TabsBelow(form, "InfCte/Imp/ICMS")),
            QStringList({"ICMS00", "ICMS20", "ICMS45", "ICMS90", "ICMSOutraUF", "ICMSSN"}));
  EXPECT_EQ(TabTexts(TabsBelow(form, "InfCte/InfCTeNorm")),
            QStringList({"InfServico", "InfDocRef", "Seg", "InfModal", "InfCteSub", "Cobr"}));
  EXPECT_EQ(TabTexts(TabsBelow(form, "InfCte/InfCTeNorm/Cobr")), QStringList({"Fat", "Dup"}));
}

// InOrder gives the editors in build order. The first, kTopEditor, sits on the outer CTeOS page;
// every other editor's page path under PageControl1 must match the field table.
TEST(OskatelForm, ThirtySevenEditorsOnTheirTabsWithTheirStartValues) {
  TForm1 form;
  const auto& editors = form.Editors().InOrder();
  ASSERT_EQ(editors.size(), 37u);
  // ValueListEditor1 stands above the group tabs, on the CT-e OS tab itself.
  EXPECT_EQ(editors[0]->objectName(), QString::fromUtf8(kTopEditor));
  EXPECT_EQ(cte::gui::PagePathOf(form.PageControl25, editors[0]), QStringLiteral("CTe Outros Serviços (CTeOS)"));
  for (const cte::gui::ValueListEditor* e : editors) {
    SCOPED_TRACE(e->objectName().toStdString());
    if (e != editors[0]) {
      EXPECT_EQ(cte::gui::PagePathOf(form.PageControl1, e).toStdString(), EditorTabPath(e->objectName().toStdString()));
    }
    EXPECT_EQ(e->columnWidth(0), 150);
  }
  std::map<std::string, int> rowsPerEditor;
  for (const cte::gui::EditorRow& row : FormRows()) {
    const cte::gui::ValueListEditor& e = form.Editors().Get(row.editor);
    // The count per editor starts at 1 because row 0 holds no field, so an editor's first field
    // sits at row 1.
    const int r = ++rowsPerEditor[row.editor];
    EXPECT_EQ(e.KeyAt(r).toStdString(), row.key);
    EXPECT_EQ(e.ValueAt(r).toStdString(), row.preset);
  }
  EXPECT_EQ(form.Editor(3).Values("DhEmi"), QStringLiteral("10/03/2025 09:30"));
  // The preset's trailing tab character is shown as it is; nothing trims it when the form is
  // built.
  EXPECT_EQ(form.Editor(9).Values("XMun"), QStringLiteral("SALVADOR\t"));
}

// Each bar is checked on its own tab. processEvents lets the newly current tab lay out its buttons
// before their x positions are compared.
TEST(OskatelForm, ButtonsLeftToRight) {
  TForm1 form;
  form.show();
  const std::vector<std::pair<QPushButton*, const char*>> cteOS = {
      {form.Button10, "2. Novo"}, {form.Button12, "Abrir"}, {form.Button11, "3. Salvar"},
      {form.Button2, "1. Calcular Id"}, {form.Button14, "Limpar Campos"}};
  const std::vector<std::pair<QPushButton*, const char*>> answer = {
      {form.Button3, "Abrir"}, {form.Button1, "Testa Retorno"}, {form.Button4, "Limpar Campos"}};
  for (const auto* bar : {&cteOS, &answer}) {
    form.PageControl25->setCurrentIndex(bar == &cteOS ? 1 : 2);
    QCoreApplication::processEvents();
    // Starts at -1 so the first button passes at any x ≥ 0; each later button must lie strictly to
    // the right of the one before it.
    int lastX = -1;
    for (const auto& [button, caption] : *bar) {
      EXPECT_EQ(button->text(), QString::fromUtf8(caption));
      EXPECT_TRUE(button->font().bold()) << caption;
      EXPECT_GT(button->x(), lastX) << caption;
      lastX = button->x();
    }
  }
}

}  // namespace
}  // namespace oskatel
