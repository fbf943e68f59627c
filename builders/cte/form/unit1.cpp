// Builds TForm1 top-down: the two outer tabs, the editors from the field
// table, "Funções Diversas", the button bar; then connects the handlers.
#include "builders/cte/form/unit1.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "builders/cte/form/field_table.h"
#include "builders/cte/form/help_texts.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"

namespace mirendal {

// These live at namespace scope, so they persist between handler calls and outlast any one click.
// Oskatel's main resets its own counterparts after the event loop ends.
cte_v300::IXMLTCTe CurrentCTe;
cteModalRodoviario_v300::IXMLRodo CurrentRodo;
QString LastBuildFailure;
QString LastOpenedFile;

// BuildCteTab creates the buttons, so the ConnectHandler calls and the event-filter setup below
// must follow it. "Informações" is added first and becomes index 0, and index 1 ("Cte") is made
// current.
TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Demo de Conhecimento de Transporte Eletrônico"));
  resize(1123, 630);

  PageControl25 = new QTabWidget;
  PageControl25->setObjectName(QStringLiteral("PageControl25"));
  cte::gui::InfoTab info = cte::gui::BuildInfoTab(InfoPanel(), Memo3StartLines());
  WebBrowser1 = info.WebBrowser1;
  Memo1 = info.Memo1;
  Memo3 = info.Memo3;
  PageControl25->addTab(info.page, QStringLiteral("Informações"));
  PageControl25->addTab(BuildCteTab(), QStringLiteral("Cte"));
  PageControl25->setCurrentIndex(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PageControl25);

  using cte::gui::ConnectHandler;
  // Per the header, each click reaches its handler through the default error handler, so an
  // exception thrown in a handler, such as Button7Click's, ends there.
  ConnectHandler(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  ConnectHandler(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  ConnectHandler(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  ConnectHandler(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  ConnectHandler(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  ConnectHandler(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  ConnectHandler(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  // Mouse tracking makes Qt deliver MouseMove events without a pressed button. Without it,
  // eventFilter would see moves only while dragging.
  for (QPushButton* b : {Button1, Button4}) {
    b->setMouseTracking(true);
    b->installEventFilter(this);
  }
}

// The page tree must exist before FillEditors fills the editors and before PageAt looks up
// "Funções Diversas". The document tab opens on its first page.
QWidget* TForm1::BuildCteTab() {
  PageControl1 = new QTabWidget;
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  editors_ = cte::gui::BuildPageTree(PageControl1, PageTree(), 160);
  const std::vector<cte::gui::EditorRow> rows = FormRows();
  cte::gui::FillEditors(editors_, rows);
  BuildFuncoesDiversas(cte::gui::PageAt(PageControl1, "Funções Diversas"));
  PageControl1->setCurrentIndex(0);

  QWidget* bar = cte::gui::BuildButtonBar();
  Button1 = cte::gui::AddBarButton(bar, "Button1", QStringLiteral("1.Novo CT-e"));
  Button3 = cte::gui::AddBarButton(bar, "Button3", QStringLiteral("Abrir CT-e"));
  Button2 = cte::gui::AddBarButton(bar, "Button2", QStringLiteral("2.Salvar CT-e"));
  Button6 = cte::gui::AddBarButton(bar, "Button6", QStringLiteral("Gerar cCT"));
  Button5 = cte::gui::AddBarButton(bar, "Button5", QStringLiteral("Limpar Campos"));
  RadioGroup1 = cte::gui::AddBarRadioGroup(bar, "RadioGroup1", QStringLiteral(" DACTE: "),
                                           {QStringLiteral("Retrato"), QStringLiteral("Paisagem")});
  Button4 = cte::gui::AddBarButton(bar, "Button4", QStringLiteral("Imprimir DACTE"));
  // Focus follows the button numbers rather than bar position. Button3 sits before Button2 on the
  // bar but is reached after it, then come Button4, Button5, the group's first radio button and
  // Button6.
  QWidget* firstRadio = RadioGroup1->findChild<QRadioButton*>();
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, Button4);
  setTabOrder(Button4, Button5);
  setTabOrder(Button5, firstRadio);
  setTabOrder(firstRadio, Button6);

  return cte::gui::BuildDocumentTab(nullptr, nullptr, PageControl1, bar);
}

// The page must already carry a QVBoxLayout, since the cast assumes it. The three groups go below
// whatever it holds, and the final stretch keeps them packed at the top.
void TForm1::BuildFuncoesDiversas(QWidget* page) {
  auto* keyGroup = new QGroupBox(QStringLiteral(" Chave de Acesso do CT-e: "));
  Edit1 = new QLineEdit;
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Button7 = new QPushButton(QStringLiteral("Gerar chave"));
  Button7->setObjectName(QStringLiteral("Button7"));
  auto* keyRow = new QHBoxLayout(keyGroup);
  keyRow->addWidget(Edit1, 1);
  keyRow->addWidget(Button7);

  auto* dvGroup = new QGroupBox(QStringLiteral(" Dígito Verificador do CT-e: "));
  Edit2 = new QLineEdit;
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setMaximumWidth(80);
  auto* dvRow = new QHBoxLayout(dvGroup);
  dvRow->addWidget(Edit2);
  dvRow->addStretch(1);

  auto* issuerGroup = new QGroupBox(QStringLiteral("Informações do Emitente"));
  auto* form = new QFormLayout(issuerGroup);
  for (const IssuerEdit& e : IssuerEditRows()) {
    auto* edit = new QLineEdit(e.preset);
    edit->setObjectName(QString::fromUtf8(e.name));
    form->addRow(new QLabel(e.caption), edit);
    IssuerEdits.append(edit);
  }

  auto* column = static_cast<QVBoxLayout*>(page->layout());
  column->addWidget(keyGroup);
  column->addWidget(dvGroup);
  column->addWidget(issuerGroup);
  column->addStretch(1);
}

// Looks editors up by object name, so Editor(8) resolves to "ValueListEditor8". Per the header, a
// number with no editor throws.
cte::gui::ValueListEditor& TForm1::Editor(int number) const {
  return editors_.Get("ValueListEditor" + std::to_string(number));
}

// The hover handlers run inside RunGuarded so a failure is handled there rather than leaving the
// event loop. Every event is then passed to QWidget::eventFilter, whose answer is returned, so the
// buttons still receive their events.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    if (watched == Button1) cte::gui::RunGuarded(this, [this] { Button1MouseMove(); });
    if (watched == Button4) cte::gui::RunGuarded(this, [this] { Button4MouseMove(); });
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace mirendal
