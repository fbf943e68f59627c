// Builds TForm1 top-down: the three outer tabs, the editors from the field
// table, the button bars; then connects the handlers.
#include "builders/cteos/form/unit1.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "builders/cteos/form/field_table.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"

namespace oskatel {

cteOS_v300::TXMLTCTeOS CurrentCTeOS;
cteModalRodoviarioOS_v300::TXMLRodoOS CurrentRodoOS;
retCTeOS_v300::TXMLTRetCTeOS CurrentRetCTeOS;
QString LastOpenedFile;

namespace {

constexpr int kKeyColumnWidth = 150;

// An editor above other controls takes no more height than its rows need.
void FitHeightToRows(cte::gui::ValueListEditor* editor) {
  int rowsHeight = 0;
  for (int r = 0; r < editor->rowCount(); ++r) rowsHeight += editor->rowHeight(r);
  const int chrome = editor->horizontalHeader()->sizeHint().height() + 2 * editor->frameWidth() + 2;
  editor->setMaximumHeight(chrome + rowsHeight);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Demo de Conhecimento de Transporte Eletrônico Outros Serviços"));
  resize(1123, 630);

  PageControl25 = new QTabWidget;
  PageControl25->setObjectName(QStringLiteral("PageControl25"));
  const cte::gui::InfoPanelTexts panel{QStringLiteral("Demo v1.0"), QStringLiteral("Formatado para PL_CTe_300"),
                                       QStringLiteral("Conforme Manual Versão 3.00"),
                                       QStringLiteral("portal nacional do CT-e em breve")};
  cte::gui::InfoTab info = cte::gui::BuildInfoTab(panel, {});
  WebBrowser1 = info.WebBrowser1;
  Memo1 = info.Memo1;
  Memo3 = info.Memo3;
  PageControl25->addTab(info.page, QStringLiteral("Informações"));
  PageControl25->addTab(BuildCteOSTab(), QStringLiteral("CTe Outros Serviços (CTeOS)"));
  PageControl25->addTab(BuildAnswerTab(), QStringLiteral("Retorno CTe Outros Serviços (CTeOS)"));
  PageControl25->setCurrentIndex(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PageControl25);

  using cte::gui::ConnectHandler;
  ConnectHandler(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  ConnectHandler(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  ConnectHandler(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
  ConnectHandler(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  ConnectHandler(Button14, &QPushButton::clicked, this, &TForm1::Button5Click);
  ConnectHandler(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  ConnectHandler(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  ConnectHandler(Button4, &QPushButton::clicked, this, &TForm1::Button5Click);
}

QWidget* TForm1::BuildCteOSTab() {
  auto* tab = new QWidget;
  auto* top = new cte::gui::ValueListEditor(nullptr, kKeyColumnWidth);
  top->setObjectName(QString::fromUtf8(kTopEditor));
  editors_.Add(top);

  PageControl1 = new QTabWidget;
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  const cte::gui::EditorSet pages = cte::gui::BuildPageTree(PageControl1, PageTree(), kKeyColumnWidth);
  for (cte::gui::ValueListEditor* e : pages.InOrder()) editors_.Add(e);
  const std::vector<cte::gui::EditorRow> rows = FormRows();
  cte::gui::FillEditors(editors_, rows);
  FitHeightToRows(top);

  QWidget* bar = cte::gui::BuildButtonBar();
  Button10 = cte::gui::AddBarButton(bar, "Button10", QStringLiteral("2. Novo"));
  Button12 = cte::gui::AddBarButton(bar, "Button12", QStringLiteral("Abrir"));
  Button11 = cte::gui::AddBarButton(bar, "Button11", QStringLiteral("3. Salvar"));
  Button2 = cte::gui::AddBarButton(bar, "Button2", QStringLiteral("1. Calcular Id"));
  Button14 = cte::gui::AddBarButton(bar, "Button14", QStringLiteral("Limpar Campos"));

  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(top);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(bar);
  return tab;
}

QWidget* TForm1::BuildAnswerTab() {
  auto* tab = new QWidget;
  Memo4 = new QPlainTextEdit;
  Memo4->setObjectName(QStringLiteral("Memo4"));

  QWidget* bar = cte::gui::BuildButtonBar();
  Button3 = cte::gui::AddBarButton(bar, "Button3", QStringLiteral("Abrir"));
  Button1 = cte::gui::AddBarButton(bar, "Button1", QStringLiteral("Testa Retorno"));
  Button4 = cte::gui::AddBarButton(bar, "Button4", QStringLiteral("Limpar Campos"));

  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo4, 1);
  layout->addWidget(bar);
  return tab;
}

cte::gui::ValueListEditor& TForm1::Editor(int number) const {
  return editors_.Get("ValueListEditor" + std::to_string(number));
}

}  // namespace oskatel
