// Builds TForm1 top-down: the three outer tabs, the editors from the field
// table, the button bars; then connects the handlers.
#include "builders/cteos/form/unit1.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "builders/cteos/form/field_table.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"

namespace oskatel {

cteOS_v300::TXMLTCTeOS CurrentCTeOS;
cteModalRodoviarioOS_v300::TXMLRodoOS CurrentRodoOS;
retCTeOS_v300::TXMLTRetCTeOS CurrentRetCTeOS;
// Starts empty, so a "3. Salvar" before any "2. Novo" passes the refusal check and instead throws
// on the empty CurrentCTeOS, logging the save error.
QString LastBuildFailure;
QString LastOpenedFile;

namespace {

// The same width goes to the top editor and to every page editor, so all the key columns line up.
constexpr int kKeyColumnWidth = 150;

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  const cte::gui::InfoPanelTexts panel{QStringLiteral("Demo v1.0"), QStringLiteral("Formatado para PL_CTe_300"),
                                       QStringLiteral("Conforme Manual Versão 3.00"),
                                       QStringLiteral("portal nacional do CT-e em breve")};
  // BuildMainPages makes PageControl25 with the "Informações" page. The widgets are read out of
  // its result before the other tabs are added.
  const cte::gui::MainPages main = cte::gui::BuildMainPages(
      this, QStringLiteral("Demo de Conhecimento de Transporte Eletrônico Outros Serviços"), {1123, 630}, panel, {});
  PageControl25 = main.PageControl25;
  WebBrowser1 = main.info.WebBrowser1;
  Memo1 = main.info.Memo1;
  Memo3 = main.info.Memo3;
  // This addTab order fixes the indices: 0 is "Informações", 1 the CT-e OS tab, 2 the answer tab.
  // The handlers switch to 0 to show the XML view, and Button5Click returns to 1.
  PageControl25->addTab(BuildCteOSTab(), QStringLiteral("CTe Outros Serviços (CTeOS)"));
  PageControl25->addTab(BuildAnswerTab(), QStringLiteral("Retorno CTe Outros Serviços (CTeOS)"));
  PageControl25->setCurrentIndex(1);

  using cte::gui::ConnectHandler;
  // Connected only after both Build functions ran, because those set the button pointers; before
  // that every pointer is null.
  ConnectHandler(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  ConnectHandler(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  ConnectHandler(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
  ConnectHandler(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  // Button14 and Button4 share Button5Click, so "Limpar Campos" on the answer tab also clears the
  // CT-e OS editors and switches to the CT-e OS tab.
  ConnectHandler(Button14, &QPushButton::clicked, this, &TForm1::Button5Click);
  ConnectHandler(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  ConnectHandler(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  ConnectHandler(Button4, &QPushButton::clicked, this, &TForm1::Button5Click);
}

QWidget* TForm1::BuildCteOSTab() {
  auto* top = new cte::gui::ValueListEditor(nullptr, kKeyColumnWidth);
  top->setObjectName(QString::fromUtf8(kTopEditor));
  // Added before the page editors so ValueListEditor1 comes first in editors_.
  editors_.Add(top);

  PageControl1 = new QTabWidget;
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  const cte::gui::EditorSet pages = cte::gui::BuildPageTree(PageControl1, PageTree(), kKeyColumnWidth);
  for (cte::gui::ValueListEditor* e : pages.InOrder()) editors_.Add(e);
  // Filled only once every editor is in editors_, since FillEditors finds each row's editor there.
  const std::vector<cte::gui::EditorRow> rows = FormRows();
  cte::gui::FillEditors(editors_, rows);
  // Sized after filling, because the height follows the number of rows.
  cte::gui::FitHeightToRows(top);

  QWidget* bar = cte::gui::BuildButtonBar();
  Button10 = cte::gui::AddBarButton(bar, "Button10", QStringLiteral("2. Novo"));
  Button12 = cte::gui::AddBarButton(bar, "Button12", QStringLiteral("Abrir"));
  Button11 = cte::gui::AddBarButton(bar, "Button11", QStringLiteral("3. Salvar"));
  Button2 = cte::gui::AddBarButton(bar, "Button2", QStringLiteral("1. Calcular Id"));
  Button14 = cte::gui::AddBarButton(bar, "Button14", QStringLiteral("Limpar Campos"));
  return cte::gui::BuildDocumentTab(nullptr, top, PageControl1, bar);
}

QWidget* TForm1::BuildAnswerTab() {
  Memo4 = new QPlainTextEdit;
  Memo4->setObjectName(QStringLiteral("Memo4"));

  QWidget* bar = cte::gui::BuildButtonBar();
  Button3 = cte::gui::AddBarButton(bar, "Button3", QStringLiteral("Abrir"));
  Button1 = cte::gui::AddBarButton(bar, "Button1", QStringLiteral("Testa Retorno"));
  Button4 = cte::gui::AddBarButton(bar, "Button4", QStringLiteral("Limpar Campos"));
  return cte::gui::BuildDocumentTab(nullptr, nullptr, Memo4, bar);
}

cte::gui::ValueListEditor& TForm1::Editor(int number) const {
  // For example, number 2 looks up "ValueListEditor2"; Get throws std::out_of_range when no editor
  // has that name.
  return editors_.Get("ValueListEditor" + std::to_string(number));
}

}  // namespace oskatel
