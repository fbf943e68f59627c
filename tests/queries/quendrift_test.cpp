// Quendrift's form driven through its real buttons under the offscreen
// platform: the start state, the exact query file of the start values, the
// cleaning of the request rows, requests and answers opened (with and
// without protCTe), the Cuf row, "Testa Retorno", "Limpar Campos", cancelled
// dialogs, failures, and every log text.
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"
#include "queries/query_documents.h"
#include "queries/quendrift/unit1.h"
#include "tests/gui/drawn_text.h"
#include "tests/gui/fake_dialogs.h"
#include "tests/gui/focus_walk.h"
#include "tests/queries/form_test_support.h"
#include "tests/queries/query_test_files.h"

namespace {

using namespace queries_test;
using cte::gui::ValueListEditor;
using quendrift::DocTitle;

// Logged after the stamp when "1.Novo" builds the receipt query.
const QString kNovoLine = QStringLiteral(
    " - Mensagem de consulta processamento do lote de CT-e transmitido gerado com Sucesso! Clique em \"Salvar\" "
    "para gerar o arquivo XML referente a Mensagem de consulta processamento do lote de CT-e transmitido.");
const QString kNovoFailLine =
    QStringLiteral(" - Erro ao tentar gerar Mensagem de consulta processamento do lote de CT-e transmitido!");
// Logged after every successful Abrir, whether a request or an answer was opened.
const QString kLoadedLine =
    QStringLiteral(" - Arquivo de Mensagem de consulta processamento do lote de CT-e transmitido carregado com sucesso!");
// The one failure text shared by every file that does not load, whatever the reason.
const QString kLoadFailLine = QStringLiteral(
    " - Erro ao tentar carregar arquivo de Mensagem de consulta processamento do lote de CT-e transmitido! "
    "Selecione a opção \"Validar\" para mais informações");
const QString kSaveFailLine = QStringLiteral(" - Erro ao tentar Salvar Nota Fiscal Eletronica!");

// Wraps the path the file was written to. When the dialog adds .xml, this is the extended name, as
// the checks after a name without an extension show.
QString SavedLine(const QString& file) {
  return QStringLiteral(" - Arquivo de Mensagem de consulta processamento do lote de CT-e transmitido(") + file +
         QStringLiteral(") salvo com sucesso!");
}

// Collects the key column of the data rows, skipping header row 0, in the same order Values uses,
// so the two lists pair up by index.
QStringList Keys(const ValueListEditor* e) {
  QStringList keys;
  for (int row = 1; row < e->RowCount(); ++row) keys << e->KeyAt(row);
  return keys;
}
// Both documents are globals of the form's unit. They are emptied around each test so a request or
// answer cannot leak between tests, and emptied documents report IsNull.
void ResetDocuments() {
  quendrift::ConsReciCTeDoc = {};
  quendrift::RetConsReciCTeDoc = {};
}
using QuendriftTest = QueryFormTest<quendrift::TForm1, ResetDocuments>;

// Besides the request editor, the answer tab holds three editors. They start with their keys in
// place but every value empty, and the nested tab controls open on protCTe and infProt.
TEST_F(QuendriftTest, StartsOnTheRequestTabWithThePresets) {
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Demo de Conhecimento de Transporte Eletrônico"));
  ASSERT_EQ(form.PageControl25->count(), 3);
  EXPECT_EQ(form.PageControl25->tabText(0), QStringLiteral("Informações"));
  EXPECT_EQ(form.PageControl25->tabText(1),
            QStringLiteral("Mensagem de consulta processamento do lote de CTe transmitido (consReciCTe)"));
  EXPECT_EQ(form.PageControl25->tabText(2),
            QStringLiteral("Retorno da Mensagem de consulta processamento do lote de CTe transmitido (retconsReciCTe)"));
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  EXPECT_EQ(form.PageControl1->tabText(form.PageControl1->currentIndex()), QStringLiteral("protCTe"));
  EXPECT_EQ(form.PageControl6->tabText(form.PageControl6->currentIndex()), QStringLiteral("infProt"));

  EXPECT_EQ(Keys(form.ValueListEditor76), QStringList({"versao", "tpAmb", "nRec"}));
  EXPECT_EQ(Values(form.ValueListEditor76), QStringList({"3.00", "2", "351000012345678"}));
  // The last row is spelled Cuf, and an answer's cUF is written into that row.
  EXPECT_EQ(Keys(form.ValueListEditor1), QStringList({"versao", "tpAmb", "verAplic", "nRec", "cStat", "xMotivo", "Cuf"}));
  EXPECT_EQ(Keys(form.ValueListEditor2), QStringList({"versao"}));
  EXPECT_EQ(Keys(form.ValueListEditor13), QStringList({"Id", "tpAmb", "verAplic", "chCTe", "dhRecbto", "nProt",
                                                       "digVal", "cStat", "xMotivo"}));
  // Joining all values checks that every row is empty, without fixing how many rows there are.
  for (const ValueListEditor* e : {form.ValueListEditor1, form.ValueListEditor2, form.ValueListEditor13})
    EXPECT_EQ(Values(e).join(QString()), QString()) << e->objectName().toStdString();

  const QStringList captions = {form.Button10->text(), form.Button12->text(), form.Button11->text(),
                                form.Button14->text(), form.Button3->text(),  form.Button1->text(),
                                form.Button4->text()};
  EXPECT_EQ(captions, QStringList({"1.Novo", "Abrir", "2.Salvar", "Limpar Campos", "Abrir", "Testa Retorno",
                                   "Limpar Campos"}));
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
  EXPECT_TRUE(form.Memo3->toPlainText().isEmpty());
  EXPECT_TRUE(form.WebBrowser1->CurrentFile().isEmpty());
}

// The default name comes from the nRec row: 351000012345678 followed by -ped-rec.xml, in the home
// folder.
TEST_F(QuendriftTest, TheStartValuesGiveTheExactQueryFile) {
  Click(form.Button10);
  EXPECT_EQ(Log(), QStringList({kStamp + kNovoLine}));
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);

  const QString file = Path("pedido.xml");
  dialogs.saveAnswers.push_back(file);
  Click(form.Button11);
  ASSERT_EQ(dialogs.saves.size(), 1u);
  EXPECT_EQ(dialogs.saves[0].path, QDir::home().filePath("351000012345678-ped-rec.xml"));
  EXPECT_EQ(dialogs.saves[0].filter, QStringLiteral("Arquivos XML (*.xml)"));
  EXPECT_EQ(ReadFile(file.toStdString()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<consReciCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb>"
            "<nRec>351000012345678</nRec></consReciCTe>\n");
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), file);
  EXPECT_EQ(Log(), QStringList({kStamp + kNovoLine, kStamp + SavedLine(file)}));
}

TEST_F(QuendriftTest, NovoCleansEachRowInPlace) {
  struct Case {
    const char* why;
    QString versao, tpAmb, nRec;
    QStringList rowsAfter;
    const char* body;  // what the root holds
  };
  // Worked nRec: " 1234a567890123456 " trims to 17 characters, loses the letter to leave 16
  // digits, and is cut to 15, which drops the final 6. A versao of blanks becomes empty, so the
  // root has no versao attribute at all.
  const Case cases[] = {
      {"a decimal comma is read as the decimal point", "3,00", "2", "1", {"3.00", "2", "1"},
       " versao=\"3.00\"><tpAmb>2</tpAmb><nRec>1</nRec>"},
      {"tpAmb is cut to one character", "3.00", "12", "1", {"3.00", "1", "1"},
       " versao=\"3.00\"><tpAmb>1</tpAmb><nRec>1</nRec>"},
      // Trimmed, stripped of the letter, then cut to 15 digits.
      {"nRec is trimmed, filtered, then cut", "3.00", "2", " 1234a567890123456 ", {"3.00", "2", "123456789012345"},
       " versao=\"3.00\"><tpAmb>2</tpAmb><nRec>123456789012345</nRec>"},
      {"an empty row writes no element", "3.00", "", "7", {"3.00", "", "7"},
       " versao=\"3.00\"><nRec>7</nRec>"},
      {"a row of blanks writes no element", "  ", "2", "7", {"", "2", "7"}, "><tpAmb>2</tpAmb><nRec>7</nRec>"},
  };
  // Rows are set by key, so the cases do not depend on the order of the rows.
  for (const Case& c : cases) {
    form.ValueListEditor76->SetValues("versao", c.versao);
    form.ValueListEditor76->SetValues("tpAmb", c.tpAmb);
    form.ValueListEditor76->SetValues("nRec", c.nRec);
    Click(form.Button10);
    EXPECT_EQ(Values(form.ValueListEditor76), c.rowsAfter) << c.why;
    EXPECT_EQ(quendrift::ConsReciCTeDoc.XML(),
              std::string("<consReciCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"") + c.body + "</consReciCTe>")
        << c.why;
    EXPECT_EQ(Log().last(), kStamp + kNovoLine) << c.why;
  }
}

// Clearing from the answer tab sets every row of all four editors, request and answer alike, to
// zero, and logs nothing. A Novo after it builds a request of zeros, which is offered as
// 0-ped-rec.xml.
TEST_F(QuendriftTest, ClearedFieldsGiveZerosAndTheNameZero) {
  form.PageControl25->setCurrentIndex(2);
  Click(form.Button4);
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  for (const ValueListEditor* e : {form.ValueListEditor76, form.ValueListEditor1, form.ValueListEditor2,
                                   form.ValueListEditor13})
    for (const QString& v : Values(e)) EXPECT_EQ(v, QStringLiteral("0")) << e->objectName().toStdString();
  EXPECT_TRUE(Log().isEmpty());

  Click(form.Button10);
  const QString file = Path("zero.xml");
  dialogs.saveAnswers.push_back(file);
  Click(form.Button11);
  EXPECT_EQ(dialogs.saves.at(0).path, QDir::home().filePath("0-ped-rec.xml"));
  EXPECT_EQ(ReadFile(file.toStdString()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<consReciCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"0\"><tpAmb>0</tpAmb>"
            "<nRec>0</nRec></consReciCTe>\n");
}

// Salvar names the file after the edited nRec, 999, but writes Novo's tpAmb 2 and the preset nRec.
// A path chosen without an extension gains .xml, and the log names the extended path.
TEST_F(QuendriftTest, SalvarNamesAfterTheEditedRowButWritesWhatNovoBuilt) {
  Click(form.Button10);
  form.ValueListEditor76->SetValues("nRec", "999");
  form.ValueListEditor76->SetValues("tpAmb", "1");
  const QString file = Path("sem_extensao");
  dialogs.saveAnswers.push_back(file);
  Click(form.Button11);
  EXPECT_EQ(dialogs.saves.at(0).path, QDir::home().filePath("999-ped-rec.xml"));
  // The dialog's default extension.
  const std::string saved = ReadFile((file + ".xml").toStdString());
  EXPECT_NE(saved.find("<tpAmb>2</tpAmb><nRec>351000012345678</nRec>"), std::string::npos) << saved;
  EXPECT_EQ(Log().last(), kStamp + SavedLine(file + ".xml"));
}

// With no request built, the dialog still opens once and the tab moves to the information page,
// but no file appears.
TEST_F(QuendriftTest, SalvarBeforeAnyRequestLogsTheFailure) {
  const QString file = Path("nada.xml");
  dialogs.saveAnswers.push_back(file);
  Click(form.Button11);
  EXPECT_EQ(dialogs.saves.size(), 1u);
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(Log(), QStringList({kStamp + kSaveFailLine}));
}

// A request without nRec fills an empty nRec row. Salvar then offers "-ped-rec.xml" with nothing
// before the dash. It writes nRec as an empty element, under a declaration without encoding.
TEST_F(QuendriftTest, AbrirFillsTheRequestRowsAndSalvarWritesItBack) {
  const std::string request = WriteTemp("reci_sem_nrec.xml",
      "<consReciCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>1</tpAmb></consReciCTe>");
  dialogs.openAnswers.push_back(Q(request));
  Click(form.Button12);
  EXPECT_EQ(Values(form.ValueListEditor76), QStringList({"3.00", "1", ""}));
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), Q(request));
  EXPECT_EQ(Log(), QStringList({kStamp + kLoadedLine}));
  // The file opened is never written; the empty nRec the reading made is saved.
  EXPECT_EQ(ReadFile(request).find("nRec"), std::string::npos);
  const QString file = Path("de_volta.xml");
  dialogs.saveAnswers.push_back(file);
  Click(form.Button11);
  EXPECT_EQ(dialogs.saves.at(0).path, QDir::home().filePath("-ped-rec.xml"));
  EXPECT_EQ(ReadFile(file.toStdString()),
            "<?xml version=\"1.0\"?>\n<consReciCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\">"
            "<tpAmb>1</tpAmb><nRec></nRec></consReciCTe>\n");
}

// The answer root fills ValueListEditor1, the protocol's version fills ValueListEditor2, and its
// infProt values fill ValueListEditor13. The tab moves to the information page.
TEST_F(QuendriftTest, AnAnswerFillsTheThreeEditorsFromItsFirstProtocol) {
  OpenAnswer(Fixture("retConsReciCTe_processado.xml"));
  EXPECT_EQ(Values(form.ValueListEditor1),
            QStringList({"3.00", "2", "SP-CTe-20-06-2019", "351000012345678", "104", "Lote processado", "35"}));
  // cUF lands in the row spelled Cuf; no row cUF is added.
  EXPECT_EQ(form.ValueListEditor1->RowCount(), 8);
  EXPECT_EQ(form.ValueListEditor1->KeyAt(7), QStringLiteral("Cuf"));
  EXPECT_EQ(Values(form.ValueListEditor2), QStringList({"3.00"}));
  EXPECT_EQ(Values(form.ValueListEditor13),
            QStringList({"CTe135190000123456", "2", "SP-CTe-20-06-2019", "35190612345678000199570010000001231000001232",
                         "2019-06-25T10:15:30-03:00", "135190000123456", "Xr1Gm3Ez9a4SfKq0pLwT2vY8bNc=", "100",
                         "Autorizado o uso do CT-e"}));
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), Q(Fixture("retConsReciCTe_processado.xml")));
  EXPECT_EQ(Log(), QStringList({kStamp + kLoadedLine}));
}

// Loading after a processed answer: the root rows take the new values, and the protocol editors
// are emptied rather than keeping what the first load put there. The rows themselves remain, 10
// counting the header for nine infProt keys, and the document holds no protCTe.
TEST_F(QuendriftTest, AnAnswerWithoutProtocolEmptiesTheProtocolRowsAndLoads) {
  OpenAnswer(Fixture("retConsReciCTe_processado.xml"));
  const std::string processing = Fixture("retConsReciCTe_em_processamento.xml");
  OpenAnswer(processing);
  EXPECT_EQ(Values(form.ValueListEditor1),
            QStringList({"3.00", "2", "SP-CTe-20-06-2019", "351000012345678", "105", "Lote em processamento", "35"}));
  EXPECT_EQ(Values(form.ValueListEditor2), QStringList({""}));
  EXPECT_EQ(Values(form.ValueListEditor13).join(QString()), QString());
  EXPECT_EQ(form.ValueListEditor13->RowCount(), 10);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), Q(processing));
  EXPECT_EQ(Log(), QStringList({kStamp + kLoadedLine, kStamp + kLoadedLine}));
  EXPECT_EQ(quendrift::RetConsReciCTeDoc.Get_ProtCTe().Get_Count(), 0);
}

// On the answer tab, Tab leaves ValueListEditor1 forward to PageControl1's bar and back to
// PageControl25's. It leaves ValueListEditor13 forward to Button3 and back to PageControl6's bar.
TEST_F(QuendriftTest, TabLeavesEachGridForTheNextAndPreviousControl) {
  using namespace cte::gui::testing;
  ShowActive(&form);
  ExpectTabLeavesGrid(form.ValueListEditor76, form.Button10, BarOf(form.PageControl25));
  form.PageControl25->setCurrentIndex(2);
  ExpectTabLeavesGrid(form.ValueListEditor1, BarOf(form.PageControl1), BarOf(form.PageControl25));
  ExpectTabLeavesGrid(form.ValueListEditor13, form.Button3, BarOf(form.PageControl6));
}

// An authority's long reason lands whole in its row, drawn cut with its
// length; "Testa Retorno" reads its row as it holds it.
TEST_F(QuendriftTest, ALongReasonIsKeptWholeAndDrawnCut) {
  QString reason;
  while (reason.size() < 300'000) reason += QStringLiteral("Rejeição do lote ");
  // After truncation the text is exactly 300000 characters long, the count the drawn suffix must
  // state.
  reason.truncate(300'000);
  std::string answer = ReadFile(Fixture("retConsReciCTe_processado.xml"));
  const std::string was = "<xMotivo>Lote processado</xMotivo>";
  // This reason has no CR, so it is placed into the XML text as it is.
  answer.replace(answer.find(was), was.size(), "<xMotivo>" + reason.toStdString() + "</xMotivo>");
  OpenAnswer(WriteTemp("longo.xml", answer));
  ASSERT_EQ(Log(), QStringList({kStamp + kLoadedLine}));
  // Values(key) returns the whole reason; the editor does not shorten it.
  EXPECT_EQ(form.ValueListEditor1->Values(QStringLiteral("xMotivo")), reason);

  form.PageControl25->setCurrentIndex(2);
  // Only the one drawn line that holds xMotivo is kept. It starts with the key followed by the
  // value and ends with an ellipsis and the length, grouped under pt_BR as 300.000.
  const QStringList drawn = cte::gui::testing::DrawnLines(form.ValueListEditor1).filter(QStringLiteral("xMotivo"));
  ASSERT_EQ(drawn.size(), 1);
  EXPECT_TRUE(drawn[0].startsWith(QStringLiteral("xMotivoRejeição do lote"))) << drawn[0].toStdString();
  EXPECT_TRUE(drawn[0].endsWith(QStringLiteral("… (300.000 caracteres)"))) << drawn[0].toStdString();

  // Testa Retorno reads the cStat row, 104, and the long reason does not affect it. Its text is
  // compared with what StatusMessageOf gives for 104.
  Click(form.Button1);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, Q(queries::StatusMessageOf("104").value()));
}

// A status answer opened as a receipt answer, or a request lacking the CT-e namespace, fails like
// a broken or missing file. No editor changes, and both documents stay null.
TEST_F(QuendriftTest, FilesThatDoNotLoadChangeNoEditor) {
  struct Case {
    const char* why;
    std::string file;
    bool answer;  // opened on the answer tab, else on the request tab
  };
  const std::string statusAnswer = Fixture("retConsSitCTe_autorizado.xml");
  const std::string broken = WriteTemp("quebrado.xml", "<retConsReciCTe xmlns=\"http://www.portalfiscal.inf.br/cte\">");
  const std::string noNamespace = WriteTemp("sem_ns.xml", "<consReciCTe versao=\"3.00\"><nRec>1</nRec></consReciCTe>");
  const Case cases[] = {
      {"a status answer on the answer tab", statusAnswer, true},
      {"a file cut short", broken, true},
      {"a request without the CT-e namespace", noNamespace, false},
      {"a missing file", dir.filePath("nao_existe.xml").toStdString(), false},
  };
  int lines = 0;
  for (const Case& c : cases) {
    form.PageControl25->setCurrentIndex(2);
    dialogs.openAnswers.push_back(Q(c.file));
    Click(c.answer ? form.Button3 : form.Button12);
    EXPECT_EQ(form.PageControl25->currentIndex(), 0) << c.why;
    EXPECT_EQ(Values(form.ValueListEditor76), QStringList({"3.00", "2", "351000012345678"})) << c.why;
    EXPECT_EQ(Values(form.ValueListEditor1).join(QString()), QString()) << c.why;
    EXPECT_TRUE(form.WebBrowser1->CurrentFile().isEmpty()) << c.why;
    EXPECT_EQ(Log().size(), ++lines) << c.why;
    EXPECT_EQ(Log().last(), kStamp + kLoadFailLine) << c.why;
  }
  EXPECT_TRUE(quendrift::ConsReciCTeDoc.IsNull());
  EXPECT_TRUE(quendrift::RetConsReciCTeDoc.IsNull());
}

TEST_F(QuendriftTest, CancelledDialogsChangeNothing) {
  form.PageControl25->setCurrentIndex(2);
  Click(form.Button3);   // open answer, cancelled
  Click(form.Button1);   // nothing loaded: failure box only
  form.PageControl25->setCurrentIndex(1);
  Click(form.Button12);  // open request, cancelled
  Click(form.Button11);  // save, cancelled
  // Two Abrir attempts and one Salvar reached the dialogs, each cancelled, so nothing moved the
  // tab or wrote the log.
  EXPECT_EQ(dialogs.opens.size(), 2u);
  EXPECT_EQ(dialogs.saves.size(), 1u);
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_EQ(Values(form.ValueListEditor76), QStringList({"3.00", "2", "351000012345678"}));
}

// Here Testa Retorno reads the cStat row of ValueListEditor1, so editing that row changes the
// result without any new load. "abc" fails, 217 gives its message, and Button4's 0 has no known
// message.
TEST_F(QuendriftTest, TestaRetornoShowsTheMessageOfTheBatchStatusRow) {
  using cte::gui::MsgKind;
  Click(form.Button1);  // nothing loaded
  OpenAnswer(Fixture("retConsReciCTe_processado.xml"));
  Click(form.Button1);
  form.ValueListEditor1->SetValues("cStat", "abc");
  Click(form.Button1);
  form.ValueListEditor1->SetValues("cStat", "217");
  Click(form.Button1);
  Click(form.Button4);  // cleared to "0": no known code
  Click(form.Button1);
  ASSERT_EQ(dialogs.messages.size(), 5u);
  // Failures are Error boxes titled Atenção. Status texts, known or unknown, are Information boxes
  // titled Quendrift.
  const struct {
    MsgKind kind;
    QString title, text;
  } want[] = {
      {MsgKind::Error, "Atenção", "Erro ao testar campo CStat"},
      {MsgKind::Information, "Quendrift", "Lote processado"},
      {MsgKind::Error, "Atenção", "Erro ao testar campo CStat"},
      {MsgKind::Information, "Quendrift", "Rejeição: CT-e não consta na base de dados da SEFAZ"},
      {MsgKind::Information, "Quendrift", "Erro: Retorno DESCONHECIDO"},
  };
  for (size_t i = 0; i < dialogs.messages.size(); ++i) {
    EXPECT_EQ(dialogs.messages[i].kind, want[i].kind) << i;
    EXPECT_EQ(dialogs.messages[i].title, want[i].title) << i;
    EXPECT_EQ(dialogs.messages[i].text, want[i].text) << i;
  }
  EXPECT_EQ(Log().size(), 1);  // the load only
}

// When the clock reads exactly midnight, the stamp shows the date alone, followed directly by the
// " - " text.
TEST_F(QuendriftTest, AtMidnightTheLogLineHasNoTime) {
  cte::gui::SetClockForTesting([] { return QDateTime(QDate(2019, 6, 25), QTime(0, 0)); });
  Click(form.Button10);
  EXPECT_EQ(Log(), QStringList({QStringLiteral("25/06/2019") + kNovoLine}));
}

}  // namespace
