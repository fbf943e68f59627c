// Builds TForm1 top-down: the three tabs, the request editor with its start
// rows, the answer memo, the button bars; then connects the handlers.
#include "queries/brisquel/unit1.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "platform/gui/error_handler.h"
#include "platform/gui/form_kit.h"
#include "platform/gui/long_value_edit.h"
#include "platform/gui/value_list_editor.h"

namespace brisquel {

// Kept at namespace scope so the document outlives any one handler. Button10Click and
// Button12Click replace it, and Button2Click's save throws while it is null. main empties both
// documents after the event loop ends, so they are released while the program is still in main.
consSitCTe_v300::IXMLTConsSitCTe ConsSitCTeDoc;
retConsSitCTe_v300::IXMLTRetConsSitCTe RetConsSitCTeDoc;

// BuildMainPages supplies page 0, "Informações". The request tab is added next and becomes index
// 1, and the answer tab index 2. The buttons exist only after the Build*Tab calls, so the handlers
// are connected last.
TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  const cte::gui::MainPages main = cte::gui::BuildMainPages(
      this, QStringLiteral("Demo de Conhecimento de Transporte Eletrônico"), {1123, 630},
      {QStringLiteral("Demo v1.0"), QStringLiteral("Formatado para PL_CTe_300"),
       QStringLiteral("Conforme Manual v3.00"), QStringLiteral("portal nacional do CT-e em breve!")},
      {});
  PageControl25 = main.PageControl25;
  WebBrowser1 = main.info.WebBrowser1;
  Memo1 = main.info.Memo1;
  Memo3 = main.info.Memo3;
  PageControl25->addTab(BuildRequestTab(), QStringLiteral("Consulta da situação atual do CT-e (consSitCTe)"));
  PageControl25->addTab(BuildAnswerTab(),
                        QStringLiteral("Retorno da Consulta da situação atual do CT-e (retconsSitCTe)"));
  PageControl25->setCurrentIndex(1);

  using cte::gui::ConnectHandler;
  // The handler names do not match the buttons. Button11 ("2.Salvar") runs Button2Click, and both
  // "Limpar Campos" buttons, Button14 and Button4, run Button5Click.
  ConnectHandler(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  ConnectHandler(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  ConnectHandler(Button11, &QPushButton::clicked, this, &TForm1::Button2Click);
  ConnectHandler(Button14, &QPushButton::clicked, this, &TForm1::Button5Click);
  ConnectHandler(Button4, &QPushButton::clicked, this, &TForm1::Button5Click);
  ConnectHandler(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  ConnectHandler(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

QWidget* TForm1::BuildRequestTab() {
  ValueListEditor76 = new cte::gui::ValueListEditor(nullptr, 160);
  ValueListEditor76->setObjectName(QStringLiteral("ValueListEditor76"));
  // Rows are looked up by key: Button2Click builds its suggested file name from the chCTe row's
  // value, so that key must stay as it is.
  ValueListEditor76->AppendRow(QStringLiteral("versao"), QStringLiteral("3.00"));
  ValueListEditor76->AppendRow(QStringLiteral("tpAmb"), QStringLiteral("2"));
  ValueListEditor76->AppendRow(QStringLiteral("xServ"), QStringLiteral("CONSULTAR"));
  ValueListEditor76->AppendRow(QStringLiteral("chCTe"), QStringLiteral("35190612345678000199570010000001231000001232"));
  // The buttons are kept in fields because the constructor connects them after this tab is built.
  QWidget* bar = cte::gui::BuildButtonBar();
  Button10 = cte::gui::AddBarButton(bar, "Button10", QStringLiteral("1.Novo"));
  Button12 = cte::gui::AddBarButton(bar, "Button12", QStringLiteral("Abrir"));
  Button11 = cte::gui::AddBarButton(bar, "Button11", QStringLiteral("2.Salvar"));
  Button14 = cte::gui::AddBarButton(bar, "Button14", QStringLiteral("Limpar Campos"));
  // The first slot is empty because the request tab has no header editor; Quendrift passes its
  // answer header editor there.
  return cte::gui::BuildDocumentTab("TabSheet86", nullptr, ValueListEditor76, bar);
}

// The answer tab holds only the memo, which Button3Click appends to below what it already shows.
// It has no "1.Novo" or "2.Salvar".
QWidget* TForm1::BuildAnswerTab() {
  Memo4 = new cte::gui::LongValueEdit;
  Memo4->setObjectName(QStringLiteral("Memo4"));
  QWidget* bar = cte::gui::BuildButtonBar();
  Button3 = cte::gui::AddBarButton(bar, "Button3", QStringLiteral("Abrir"));
  Button1 = cte::gui::AddBarButton(bar, "Button1", QStringLiteral("Testa Retorno"));
  Button4 = cte::gui::AddBarButton(bar, "Button4", QStringLiteral("Limpar Campos"));
  return cte::gui::BuildDocumentTab("TabSheet2", nullptr, Memo4, bar);
}

}  // namespace brisquel
