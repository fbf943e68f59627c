// Builds TForm1 top-down: the three tabs, the editors with their start rows,
// the button bars; then connects the handlers.
#include "queries/quendrift/unit1.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/gui/error_handler.h"
#include "platform/gui/form_kit.h"
#include "platform/gui/value_list_editor.h"

namespace quendrift {

// As in Brisquel, main empties both documents after the event loop ends, so they are released
// before main returns.
consReciCTe_v300::IXMLTConsReciCTe ConsReciCTeDoc;
retConsReciCTe_v300::IXMLTRetConsReciCTe RetConsReciCTeDoc;

namespace {

// Every editor here gets this width, the same 160 that Brisquel gives its request editor.
constexpr int kKeyColumnWidth = 160;

// Appends one row per key, in order, pairing each key with the preset at the same index. A key
// past the end of presets gets an empty value, and extra presets are ignored. For example,
// {"versao","tpAmb","nRec"} with {"3.00","2",…} fills all three rows, while the answer editors,
// given no presets, start with every value empty.
cte::gui::ValueListEditor* NewEditor(const char* name, const QStringList& keys, const QStringList& presets = {}) {
  auto* editor = new cte::gui::ValueListEditor(nullptr, kKeyColumnWidth);
  editor->setObjectName(QString::fromUtf8(name));
  for (qsizetype i = 0; i < keys.size(); ++i) editor->AppendRow(keys[i], i < presets.size() ? presets[i] : QString());
  return editor;
}

// A tab page holding one inner page control with one page.
QTabWidget* SinglePageControl(const char* name, const QString& caption, QWidget* page) {
  auto* tabs = new QTabWidget;
  tabs->setObjectName(QString::fromUtf8(name));
  tabs->addTab(page, caption);
  return tabs;
}

}  // namespace

// The page order is as in Brisquel: "Informações" at index 0 from BuildMainPages, then the request
// tab at 1 and the answer tab at 2. The buttons exist only after the Build*Tab calls, so they are
// connected last.
TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  const cte::gui::MainPages main = cte::gui::BuildMainPages(
      this, QStringLiteral("Demo de Conhecimento de Transporte Eletrônico"), {1280, 720},
      {QStringLiteral("Demo v1.1"), QStringLiteral("Formatado para PL_CTe_300"),
       QStringLiteral("Conforme Manual Versão 3.00"), QString()},
      {});
  PageControl25 = main.PageControl25;
  WebBrowser1 = main.info.WebBrowser1;
  Memo1 = main.info.Memo1;
  Memo3 = main.info.Memo3;
  PageControl25->addTab(BuildRequestTab(),
                        QStringLiteral("Mensagem de consulta processamento do lote de CTe transmitido (consReciCTe)"));
  PageControl25->addTab(
      BuildAnswerTab(),
      QStringLiteral("Retorno da Mensagem de consulta processamento do lote de CTe transmitido (retconsReciCTe)"));
  // Index 1 opens the program on the request tab.
  PageControl25->setCurrentIndex(1);

  using cte::gui::ConnectHandler;
  // Button11 ("2.Salvar") runs Button2Click, and both "Limpar Campos" buttons, Button14 and
  // Button4, run Button5Click.
  ConnectHandler(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  ConnectHandler(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  ConnectHandler(Button11, &QPushButton::clicked, this, &TForm1::Button2Click);
  ConnectHandler(Button14, &QPushButton::clicked, this, &TForm1::Button5Click);
  ConnectHandler(Button4, &QPushButton::clicked, this, &TForm1::Button5Click);
  ConnectHandler(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  ConnectHandler(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

QWidget* TForm1::BuildRequestTab() {
  // Button2Click takes the suggested file name from the nRec row, so that key must stay as it is.
  ValueListEditor76 = NewEditor("ValueListEditor76", {"versao", "tpAmb", "nRec"},
                                {"3.00", "2", "351000012345678"});
  QWidget* bar = cte::gui::BuildButtonBar();
  Button10 = cte::gui::AddBarButton(bar, "Button10", QStringLiteral("1.Novo"));
  Button12 = cte::gui::AddBarButton(bar, "Button12", QStringLiteral("Abrir"));
  Button11 = cte::gui::AddBarButton(bar, "Button11", QStringLiteral("2.Salvar"));
  Button14 = cte::gui::AddBarButton(bar, "Button14", QStringLiteral("Limpar Campos"));
  return cte::gui::BuildDocumentTab("TabSheet86", nullptr, ValueListEditor76, bar);
}

QWidget* TForm1::BuildAnswerTab() {
  // This header editor holds the batch answer's own fields. Button1Click reads its cStat row by
  // key, so renaming that key would make every test fail.
  ValueListEditor1 = NewEditor("ValueListEditor1",
                               {"versao", "tpAmb", "verAplic", "nRec", "cStat", "xMotivo", "Cuf"});
  ValueListEditor1->setFixedHeight(179);
  ValueListEditor2 = NewEditor("ValueListEditor2", {"versao"});
  // The infProt fields of the protocol, shown inside the protCTe page below.
  ValueListEditor13 = NewEditor("ValueListEditor13", {"Id", "tpAmb", "verAplic", "chCTe", "dhRecbto", "nProt",
                                                      "digVal", "cStat", "xMotivo"});

  // The pages nest as protCTe holds infProt: ValueListEditor13 sits in PageControl6, which sits
  // under ValueListEditor2 in PageControl1.
  auto* infProtPage = new QWidget;
  auto* infProtLayout = new QVBoxLayout(infProtPage);
  infProtLayout->setContentsMargins(2, 2, 2, 2);
  infProtLayout->addWidget(ValueListEditor13);
  PageControl6 = SinglePageControl("PageControl6", QStringLiteral("infProt"), infProtPage);

  auto* protPage = new QWidget;
  auto* protLayout = new QVBoxLayout(protPage);
  protLayout->setContentsMargins(2, 2, 2, 2);
  ValueListEditor2->setFixedHeight(52);
  protLayout->addWidget(ValueListEditor2);
  // Stretch factor 1 gives PageControl6 all the height left under the fixed-height
  // ValueListEditor2.
  protLayout->addWidget(PageControl6, 1);
  PageControl1 = SinglePageControl("PageControl1", QStringLiteral("protCTe"), protPage);

  QWidget* bar = cte::gui::BuildButtonBar();
  Button3 = cte::gui::AddBarButton(bar, "Button3", QStringLiteral("Abrir"));
  Button1 = cte::gui::AddBarButton(bar, "Button1", QStringLiteral("Testa Retorno"));
  Button4 = cte::gui::AddBarButton(bar, "Button4", QStringLiteral("Limpar Campos"));
  // Unlike Brisquel, the header editor fills the first slot and the nested protCTe pages the
  // second.
  return cte::gui::BuildDocumentTab("TabSheet2", ValueListEditor1, PageControl1, bar);
}

}  // namespace quendrift
