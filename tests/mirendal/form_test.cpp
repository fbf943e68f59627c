/*
 * Builds TForm1 instances and checks the window against the field table and page tree. It covers
 * tab captions and start pages, that 78 editors sit on their tab paths, editor rows against
 * FieldTable, Tab leaving grids, and the button bar's order, geometry and focus chain. It also
 * covers the Funções Diversas page. TabTexts and Keys flatten widgets into string lists for
 * comparison. Each test builds its own form, so nothing carries over between them.
 */
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "builders/cte/form/field_table.h"
#include "builders/cte/form/help_texts.h"
#include "builders/cte/form/unit1.h"
#include "platform/gui/value_list_editor.h"
#include "tests/gui/focus_walk.h"

namespace mirendal {
namespace {

QStringList TabTexts(const QTabWidget* tabs) {
  QStringList out;
  for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i);
  return out;
}

QStringList Keys(const cte::gui::ValueListEditor& e) {
  QStringList out;
  // Row 0 is the editor's title row, so keys start at row 1.
  for (int row = 1; row < e.RowCount(); ++row) out << e.KeyAt(row);
  return out;
}

TEST(Form, OuterTabsAndPages) {
  TForm1 form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Demo de Conhecimento de Transporte Eletrônico"));
  EXPECT_EQ(TabTexts(form.PageControl25), QStringList({"Informações", "Cte"}));
  // The outer control opens on "Cte" (index 1), while the inner control opens on its first page.
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  EXPECT_EQ(TabTexts(form.PageControl1), QStringList({"InfCTe", "InfCTeSupl", "Funções Diversas"}));
  EXPECT_EQ(form.PageControl1->currentIndex(), 0);
  EXPECT_EQ(cte::gui::MemoLines(form.Memo3), Memo3StartLines());
  EXPECT_EQ(cte::gui::MemoLines(form.Memo3)[0],
            QStringLiteral("Para testar este demo exetute os procedimentos a seguir: "));
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
}

TEST(Form, SeventyEightEditorsOnTheirTabs) {
  TForm1 form;
  const auto& editors = form.Editors().InOrder();
  ASSERT_EQ(editors.size(), 78u);
  for (const cte::gui::ValueListEditor* e : editors) {
    SCOPED_TRACE(e->objectName().toStdString());
    // PagePathOf walks from PageControl1 to the editor; the result must match the path
    // EditorTabPath gives for its object name.
    EXPECT_EQ(cte::gui::PagePathOf(form.PageControl1, e).toStdString(), EditorTabPath(e->objectName().toStdString()));
    EXPECT_EQ(e->columnWidth(0), 160);
  }
  // Each page control shows its start page.
  for (const cte::gui::PageEntry& page : PageTree()) {
    if (!page.start) continue;
    QWidget* w = cte::gui::PageAt(form.PageControl1, page.path);
    ASSERT_TRUE(w) << page.path;
    // A page sits in the tab widget's internal stack, so the tab widget is the page's grandparent.
    auto* stack = w->parentWidget();
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    EXPECT_EQ(tabs->currentWidget(), w) << page.path;
  }
}

TEST(Form, EditorRowsComeFromTheFieldTable) {
  TForm1 form;
  // Every row of the table reaches the row of its own key: no earlier row
  // of the editor shadows it.
  for (const cte::gui::FieldRow& row : FieldTable()) {
    // mid(15) drops the 15 letters of "ValueListEditor", leaving the number: "ValueListEditor40"
    // gives 40.
    cte::gui::ValueListEditor& e = form.Editor(QString(row.block->editor).mid(15).toInt());
    int first = 0;
    for (int r = 1; r < e.RowCount() && !first; ++r)
      if (e.KeyAt(r).compare(QString::fromUtf8(row.key), Qt::CaseInsensitive) == 0) first = r;
    ASSERT_GT(first, 0) << row.block->editor << " " << row.key;
    EXPECT_EQ(e.KeyAt(first), QString::fromUtf8(row.key));
  }
  EXPECT_EQ(Keys(form.Editor(87)),
            QStringList({"xLgr", "nro", "xCpl", "xBairro", "cMun", "xMun", "UF", "CEP", "fone"}));
  EXPECT_EQ(Keys(form.Editor(29)), QStringList({"CST", "VBCSTRet", "PICMSSTRet", "VICMSSTRet", "VCred"}));
  // Keys may repeat within one editor: VTotTrib and InfAdFisco each appear twice.
  EXPECT_EQ(Keys(form.Editor(22)), QStringList({"VTotTrib", "InfAdFisco", "VTotTrib", "InfAdFisco"}));
  EXPECT_EQ(Keys(form.Editor(103)), QStringList({"CNPJ", "CPF", "mod", "serie", "subserie", "nro", "valor", "dEmi",
                                                  "refCte"}));
  EXPECT_EQ(Keys(form.Editor(76)), QStringList({"toma", "CNPJ", "CPF", "IE", "xNome", "xFant", "fone", "Email"}));
  EXPECT_EQ(form.Editor(1).RowCount(), 33);  // 32 rows and the title row
  // The lookup by "tpserv" still finds the TpServ row.
  EXPECT_EQ(form.Editor(1).Values(QStringLiteral("tpserv")), QStringLiteral("0"));
  // Dates show in the user's locale.
  EXPECT_EQ(form.Editor(1).Values(QStringLiteral("dhEmi")), QStringLiteral("10/03/2025 09:30:00"));
  // Date presets are shown day first, as dd/MM/yyyy.
  EXPECT_EQ(form.Editor(52).Values(QStringLiteral("DPrev")), QStringLiteral("14/03/2025"));
}

// The tab widget that holds the nested tabs of the page at path.
QTabWidget* TabsBelow(const TForm1& form, const char* path) {
  QWidget* page = cte::gui::PageAt(form.PageControl1, path);
  // Only a direct child tab widget counts, and a path with no page gives nullptr.
  return page ? page->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TEST(Form, TabLeavesTheGridsForTheNextAndPreviousControl) {
  using cte::gui::testing::BarOf;
  TForm1 form;
  // The form is shown and made active first, since keyboard focus moves only within an active
  // window.
  cte::gui::testing::ShowActive(&form);
  // The two widgets are the controls that Tab and back-Tab reach from the editor, in that order.
  cte::gui::testing::ExpectTabLeavesGrid(&form.Editor(8), BarOf(TabsBelow(form, "InfCTe")), BarOf(form.PageControl1));
  cte::gui::testing::ExpectTabLeavesGrid(&form.Editor(87), form.Button1, BarOf(TabsBelow(form, "InfCTe/Emit")));
}

TEST(Form, ButtonBarAndFuncoesDiversas) {
  TForm1 form;
  struct Case {
    QPushButton* button;
    const char* caption;
  } cases[] = {{form.Button1, "1.Novo CT-e"},  {form.Button2, "2.Salvar CT-e"}, {form.Button3, "Abrir CT-e"},
               {form.Button4, "Imprimir DACTE"}, {form.Button5, "Limpar Campos"}, {form.Button6, "Gerar cCT"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.button->text(), QString::fromUtf8(c.caption));
    EXPECT_TRUE(c.button->font().bold()) << c.caption;
  }
  // Left to right along the bar.
  QLayout* bar = form.Button1->parentWidget()->layout();
  QList<QWidget*> order;
  for (int i = 0; i < bar->count(); ++i)
    if (bar->itemAt(i)->widget()) order << bar->itemAt(i)->widget();
  // The visual order is 1, 3, 2, 6, 5, the radio group, 4, which differs from the keyboard order
  // checked below.
  EXPECT_EQ(order, QList<QWidget*>({form.Button1, form.Button3, form.Button2, form.Button6, form.Button5,
                                     form.RadioGroup1, form.Button4}));
  // One row at the window's usual size.
  form.show();
  // Geometry is checked only after the window is exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.Button1->parentWidget()->height(), 54);
  // Each widget is centred vertically on Button1. For example, with Button1 at y 10 and 30 high, a
  // widget 24 high must be at y 13.
  for (QWidget* w : order) EXPECT_EQ(w->y(), order[0]->y() + (order[0]->height() - w->height()) / 2);
  // Keyboard order: 1, 2, 3, 4, 5, the radio group, 6.
  QWidget* radio = form.RadioGroup1->findChild<QRadioButton*>();
  QList<QWidget*> chain;
  // Only the seven watched widgets are collected, in the order nextInFocusChain reaches them.
  for (QWidget* w = form.Button1; chain.size() < 7; w = w->nextInFocusChain())
    if (w == form.Button1 || w == form.Button2 || w == form.Button3 || w == form.Button4 || w == form.Button5 ||
        w == radio || w == form.Button6)
      chain << w;
  EXPECT_EQ(chain, QList<QWidget*>({form.Button1, form.Button2, form.Button3, form.Button4, form.Button5, radio,
                                     form.Button6}));
  EXPECT_EQ(form.RadioGroup1->title(), QStringLiteral(" DACTE: "));
  const auto radios = form.RadioGroup1->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  EXPECT_EQ(radios[0]->text(), QStringLiteral("Retrato"));
  EXPECT_TRUE(radios[0]->isChecked());
  EXPECT_EQ(radios[1]->text(), QStringLiteral("Paisagem"));

  QWidget* page = cte::gui::PageAt(form.PageControl1, "Funções Diversas");
  QStringList titles;
  for (auto* g : page->findChildren<QGroupBox*>()) titles << g->title();
  EXPECT_EQ(titles, QStringList({" Chave de Acesso do CT-e: ", " Dígito Verificador do CT-e: ",
                                 "Informações do Emitente"}));
  EXPECT_EQ(form.Edit1->parentWidget(), form.Button7->parentWidget());
  EXPECT_EQ(form.Button7->text(), QStringLiteral("Gerar chave"));
  QStringList captions;
  for (QLineEdit* e : form.IssuerEdits) {
    // Each issuer edit's caption is the label its parent's form layout pairs with it.
    auto* form_layout = qobject_cast<QFormLayout*>(e->parentWidget()->layout());
    captions << qobject_cast<QLabel*>(form_layout->labelForField(e))->text();
    EXPECT_FALSE(e->text().isEmpty());
  }
  EXPECT_EQ(captions, QStringList({"Nome/Razão Social:", "Endereço:", "Bairro:", "Município:", "UF:",
                                   "Telefone/Fax:", "CEP:"}));
  // Seven captions are expected, and the edits run from Edit6 to Edit12.
  EXPECT_EQ(form.IssuerEdits.first()->objectName(), QStringLiteral("Edit6"));
  EXPECT_EQ(form.IssuerEdits.last()->objectName(), QStringLiteral("Edit12"));
}

}  // namespace
}  // namespace mirendal
