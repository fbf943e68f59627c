// Brisquel's form driven through its real buttons under the offscreen
// platform: the start state, the exact query file of the start values, the
// cleaning of the request rows, requests and answers opened (with and
// without procEventoCTe), "Testa Retorno", "Limpar Campos", cancelled
// dialogs, failures, and every log text.
#include <QDir>
#include <fstream>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "platform/gui/long_value_edit.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"
#include "queries/brisquel/unit1.h"
#include "tests/gui/fake_dialogs.h"
#include "tests/gui/focus_walk.h"
#include "tests/queries/form_test_support.h"
#include "tests/queries/query_test_files.h"

namespace {

using namespace queries_test;
using cte::gui::ValueListEditor;

// The preset value of the chCTe row, 44 digits long. Novo cuts a longer key back to this, and
// Salvar offers this value followed by -ped-sit.xml, in the home folder, as the default file name.
const QString kKey = QStringLiteral("35190612345678000199570010000001231000001232");
// Each time "1.Novo" builds the request, this text is logged after the stamp. Whole log lines are
// compared, so any change of wording or punctuation here fails the checks.
const QString kNovoLine = QStringLiteral(
    " - Consulta da situação atual da CT-e. gerada com Sucesso! Clique em \"Salvar\" para gerar o arquivo XML "
    "referente a Consulta da situação atual da CT-e. criada");
// Logged after every successful Abrir, whether a request was opened from the request tab or an
// answer from the answer tab.
const QString kLoadedLine = QStringLiteral(" - Arquivo de Consulta da situação atual da CT-e. carregado com sucesso!");
// One shared text for every file that does not load: a missing file, a file cut short, a file of
// another kind, or a file opened with the other tab's Abrir.
const QString kLoadFailLine = QStringLiteral(
    " - Erro ao tentar carregar arquivo de Consulta da situação atual da CT-e.! Selecione a opção \"Validar\" "
    "para mais informações");
// Logged when Salvar is chosen before Novo or Abrir has built a request. No file is created in
// that case.
const QString kSaveFailLine = QStringLiteral(" - Erro ao tentar Salvar Conhecimento de Transporte Eletronico!");

// Builds Salvar's success line around the full path the save dialog returned, with the path in
// parentheses and no space before them.
QString SavedLine(const QString& file) {
  return QStringLiteral(" - Arquivo de Consulta da situação atual da CT-e.(") + file +
         QStringLiteral(") salvo com sucesso!");
}

// These are the eight memo lines the cancelled fixture adds, one value per line, in the order the
// form reads them. The last line comes from procEventoCTe, which the authorised fixture lacks, so
// there it is empty.
const QStringList kCancelledLines = {"3.00", "2", "RS20190620", "101", "Cancelamento de CT-e homologado", "43",
                                     "3.00", "3.00"};

// Both documents are globals of the form's unit, so the fixture calls this before and after each
// test. A request or answer from one test cannot then reach the next, and an emptied document
// reports IsNull, which the load-failure checks rely on.
void ResetDocuments() {
  brisquel::ConsSitCTeDoc = {};
  brisquel::RetConsSitCTeDoc = {};
}
using BrisquelTest = QueryFormTest<brisquel::TForm1, ResetDocuments>;

// The form opens on the request tab, index 1, not on the information tab. Row 0 of the editor is
// its header, so the data rows are read from 1.
TEST_F(BrisquelTest, StartsOnTheRequestTabWithThePresets) {
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Demo de Conhecimento de Transporte Eletrônico"));
  ASSERT_EQ(form.PageControl25->count(), 3);
  EXPECT_EQ(form.PageControl25->tabText(0), QStringLiteral("Informações"));
  EXPECT_EQ(form.PageControl25->tabText(1), QStringLiteral("Consulta da situação atual do CT-e (consSitCTe)"));
  EXPECT_EQ(form.PageControl25->tabText(2),
            QStringLiteral("Retorno da Consulta da situação atual do CT-e (retconsSitCTe)"));
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  const QStringList keys = {form.ValueListEditor76->KeyAt(1), form.ValueListEditor76->KeyAt(2),
                            form.ValueListEditor76->KeyAt(3), form.ValueListEditor76->KeyAt(4)};
  EXPECT_EQ(keys, QStringList({"versao", "tpAmb", "xServ", "chCTe"}));
  EXPECT_EQ(Values(form.ValueListEditor76), QStringList({"3.00", "2", "CONSULTAR", kKey}));
  const QStringList captions = {form.Button10->text(), form.Button12->text(), form.Button11->text(),
                                form.Button14->text(), form.Button3->text(),  form.Button1->text(),
                                form.Button4->text()};
  // Both tabs label their clear button "Limpar Campos": Button14 belongs to the request tab and
  // Button4 to the answer tab.
  EXPECT_EQ(captions, QStringList({"1.Novo", "Abrir", "2.Salvar", "Limpar Campos", "Abrir", "Testa Retorno",
                                   "Limpar Campos"}));
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
  EXPECT_TRUE(form.Memo3->toPlainText().isEmpty());
  EXPECT_TRUE(form.Memo4->toPlainText().isEmpty());
  EXPECT_TRUE(form.WebBrowser1->CurrentFile().isEmpty());
}

// Tab must leave the grid instead of moving between its cells, going forward to Button10 and
// backward to the tab bar of PageControl25. The form is shown and activated first so that focus
// moves can be observed.
TEST_F(BrisquelTest, TabLeavesTheGridForTheNextAndPreviousControl) {
  cte::gui::testing::ShowActive(&form);
  cte::gui::testing::ExpectTabLeavesGrid(form.ValueListEditor76, form.Button10,
                                         cte::gui::testing::BarOf(form.PageControl25));
}

// Novo only builds the document and logs it; the tab stays on the request page. Only Salvar
// switches to the information tab, index 0, and shows the written file in WebBrowser1.
TEST_F(BrisquelTest, TheStartValuesGiveTheExactQueryFile) {
  Click(form.Button10);
  EXPECT_EQ(Log(), QStringList({kStamp + kNovoLine}));
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);

  const QString file = Path("consulta.xml");
  // The fake dialog answers the next save with this path, while the checks below look at the
  // default name and the filter the form offered it.
  dialogs.saveAnswers.push_back(file);
  Click(form.Button11);
  ASSERT_EQ(dialogs.saves.size(), 1u);
  EXPECT_EQ(dialogs.saves[0].path, QDir::home().filePath(kKey + "-ped-sit.xml"));
  EXPECT_EQ(dialogs.saves[0].filter, QStringLiteral("Arquivos XML (*.xml)"));
  // A request built by Novo is written with an encoding declaration and a trailing newline. A
  // request read back through Abrir is saved without the encoding, so the declaration depends on
  // how the document was made.
  EXPECT_EQ(ReadFile(file.toStdString()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb>"
            "<xServ>CONSULTAR</xServ><chCTe>35190612345678000199570010000001231000001232</chCTe></consSitCTe>\n");
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), file);
  EXPECT_EQ(Log(), QStringList({kStamp + kNovoLine, kStamp + SavedLine(file)}));
}

// Each case overwrites all four rows and clicks Novo. It then checks that the rows now show the
// cleaned values and that the built XML holds the same values. The document is rebuilt on each
// click, so one case does not carry over into the next.
TEST_F(BrisquelTest, NovoCleansEachRowInPlace) {
  struct Case {
    const char* why;
    QStringList rows;  // versao, tpAmb, xServ, chCTe
    QStringList rowsAfter;
    const char* body;  // what the root holds
  };
  // Worked values: in the grouped key the spaces are dropped and 44 digits remain. For "12" only
  // the first character, 1, is kept. " consultação" loses its leading blank and becomes
  // "consultacao", 11 characters, which cut to nine gives "consultac".
  const Case cases[] = {
      {"a decimal comma is read as the decimal point", {"3,00", "2", "CONSULTAR", "1"},
       {"3.00", "2", "CONSULTAR", "1"}, " versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chCTe>1</chCTe>"},
      {"a key pasted in groups keeps its 44 digits",
       {"3.00", "2", "CONSULTAR", "3519 0612 3456 7800 0199 5700 1000 0001 2310 0000 1232"},
       {"3.00", "2", "CONSULTAR", kKey},
       " versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chCTe>"
       "35190612345678000199570010000001231000001232</chCTe>"},
      {"tpAmb is cut to one character", {"3.00", "12", "CONSULTAR", "1"}, {"3.00", "1", "CONSULTAR", "1"},
       " versao=\"3.00\"><tpAmb>1</tpAmb><xServ>CONSULTAR</xServ><chCTe>1</chCTe>"},
      {"a 45-digit key keeps its first 44", {"3.00", "2", "CONSULTAR", kKey + "9"}, {"3.00", "2", "CONSULTAR", kKey},
       " versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chCTe>"
       "35190612345678000199570010000001231000001232</chCTe>"},
      {"a blank xServ writes no element", {"3.00", "2", "   ", "1"}, {"3.00", "2", "", "1"},
       " versao=\"3.00\"><tpAmb>2</tpAmb><chCTe>1</chCTe>"},
      {"xServ is text: accents made plain, cut to 9", {"3.00", "2", " consultação", "1"},
       {"3.00", "2", "consultac", "1"}, " versao=\"3.00\"><tpAmb>2</tpAmb><xServ>consultac</xServ><chCTe>1</chCTe>"},
  };
  for (const Case& c : cases) {
    // Rows are addressed by index 1 to 4, in the order versao, tpAmb, xServ, chCTe, which matches
    // the order of the rows field.
    for (int row = 1; row <= 4; ++row) form.ValueListEditor76->SetValueAt(row, c.rows[row - 1]);
    Click(form.Button10);
    EXPECT_EQ(Values(form.ValueListEditor76), c.rowsAfter) << c.why;
    // XML() gives the root element alone, without the declaration that the saved file carries.
    EXPECT_EQ(brisquel::ConsSitCTeDoc.XML(),
              std::string("<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"") + c.body + "</consSitCTe>")
        << c.why;
    EXPECT_EQ(Log().last(), kStamp + kNovoLine) << c.why;
  }
}

// An answer is loaded first so the memo has lines. Button4 sets the request rows to zeros and
// returns to the request tab, but Memo4 keeps the eight answer lines.
TEST_F(BrisquelTest, ClearedFieldsGiveZerosAndLeaveTheMemo) {
  OpenAnswer(Fixture("retConsSitCTe_cancelado.xml"));
  form.PageControl25->setCurrentIndex(2);
  Click(form.Button4);
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  EXPECT_EQ(Values(form.ValueListEditor76), QStringList({"0", "0", "0", "0"}));
  EXPECT_EQ(Lines(form.Memo4), kCancelledLines);
  Click(form.Button10);
  // Zero counts as a value for every row, so each element is written. That includes xServ, which a
  // blank row would have dropped.
  EXPECT_EQ(brisquel::ConsSitCTeDoc.XML(),
            "<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"0\"><tpAmb>0</tpAmb>"
            "<xServ>0</xServ><chCTe>0</chCTe></consSitCTe>");
  dialogs.saveAnswers.push_back(Path("zero.xml"));
  // The request Novo built is still there after this second clear. The default name still comes
  // from the chCTe row, which is now 0.
  Click(form.Button14);  // "Limpar Campos" of the request tab too
  Click(form.Button11);
  EXPECT_EQ(dialogs.saves.at(0).path, QDir::home().filePath("0-ped-sit.xml"));
}

// Salvar takes the default name from the current chCTe row, 123, but writes the document as Novo
// last built it, so the file still holds kKey. Edits made after Novo reach the file only after
// another Novo.
TEST_F(BrisquelTest, SalvarNamesAfterTheEditedRowButWritesWhatNovoBuilt) {
  Click(form.Button10);
  form.ValueListEditor76->SetValues("chCTe", "123");
  const QString file = Path("editado.xml");
  dialogs.saveAnswers.push_back(file);
  Click(form.Button11);
  EXPECT_EQ(dialogs.saves.at(0).path, QDir::home().filePath("123-ped-sit.xml"));
  EXPECT_NE(ReadFile(file.toStdString()).find("<chCTe>" + kKey.toStdString() + "</chCTe>"), std::string::npos);
}

// Saved over a file whose earlier text cannot be proved (a record no writer
// of the toolkit's left): the file is replaced, what it held is kept aside,
// and the log says where.
TEST_F(BrisquelTest, SalvarTellsWhereTheFilesEarlierTextWasKept) {
  const QString file = Path("anterior.xml");
  { std::ofstream(file.toStdString(), std::ios::binary) << "<antes/>"; }
  // The attribute's content only has to be something the toolkit did not write itself.
  const std::string junk = "cte-journal 3 junk";
  if (::setxattr(file.toStdString().c_str(), "user.cte.journal", junk.data(), junk.size(), 0) != 0)
    GTEST_SKIP() << "no user attributes here";
  Click(form.Button10);
  dialogs.saveAnswers.push_back(file);
  Click(form.Button11);
  const QStringList log = Log();
  // Three lines are expected: Novo's, the saved line, and one naming where the earlier text went.
  // For the third line only the stamp prefix and the path are fixed, not its wording.
  ASSERT_EQ(log.size(), 3) << log.join("\n").toStdString();
  EXPECT_EQ(log[1], kStamp + SavedLine(file));
  EXPECT_TRUE(log[2].startsWith(kStamp + " - ")) << log[2].toStdString();
  EXPECT_TRUE(log[2].contains(file + ".interrompido")) << log[2].toStdString();
  // The earlier bytes are kept verbatim beside the file, under its name with .interrompido
  // appended.
  EXPECT_EQ(ReadFile((file + ".interrompido").toStdString()), "<antes/>");
}

// With no request built, the save dialog still opens and the tab still moves to the information
// page. No file is created, and WebBrowser1 shows nothing.
TEST_F(BrisquelTest, SalvarBeforeAnyQueryLogsTheFailure) {
  const QString file = Path("nada.xml");
  dialogs.saveAnswers.push_back(file);
  Click(form.Button11);
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(form.WebBrowser1->CurrentFile().isEmpty());
  EXPECT_EQ(Log(), QStringList({kStamp + kSaveFailLine}));
}

// A request without xServ loads with an empty xServ row. The tab then moves to the information
// page, and the viewer shows the file that was opened.
TEST_F(BrisquelTest, AbrirFillsTheRequestRowsAndSalvarWritesItBack) {
  const std::string request = WriteTemp("sit_sem_xserv.xml",
      "<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>1</tpAmb>"
      "<chCTe>43190612345678000199570010000004561000004567</chCTe></consSitCTe>");
  dialogs.openAnswers.push_back(Q(request));
  Click(form.Button12);
  EXPECT_EQ(Values(form.ValueListEditor76),
            QStringList({"3.00", "1", "", "43190612345678000199570010000004561000004567"}));
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), Q(request));
  EXPECT_EQ(Log(), QStringList({kStamp + kLoadedLine}));
  const QString file = Path("de_volta.xml");
  dialogs.saveAnswers.push_back(file);
  Click(form.Button11);
  EXPECT_EQ(dialogs.saves.at(0).path, QDir::home().filePath("43190612345678000199570010000004561000004567-ped-sit.xml"));
  // The document read back is written after a declaration without encoding. Its missing xServ is
  // written as an empty element after chCTe, so the element order is not the one Novo builds.
  EXPECT_EQ(ReadFile(file.toStdString()),
            "<?xml version=\"1.0\"?>\n<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\">"
            "<tpAmb>1</tpAmb><chCTe>43190612345678000199570010000004561000004567</chCTe><xServ></xServ></consSitCTe>\n");
}

// Each opened answer appends its eight lines to Memo4 instead of replacing them. After three loads
// the memo holds 24 lines, and the last eight are again those of the cancelled fixture.
TEST_F(BrisquelTest, AnswersAddTheirValuesBelowTheMemosLines) {
  const std::string cancelled = Fixture("retConsSitCTe_cancelado.xml");
  OpenAnswer(cancelled);
  EXPECT_EQ(Lines(form.Memo4), kCancelledLines);
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), Q(cancelled));
  // An authorised CT-e without events: the event line comes out empty.
  const std::string authorised = Fixture("retConsSitCTe_autorizado.xml");
  OpenAnswer(authorised);
  EXPECT_EQ(Lines(form.Memo4),
            kCancelledLines + QStringList({"3.00", "2", "SP-CTe-20-06-2019", "100", "Autorizado o uso do CT-e", "35",
                                           "3.00", ""}));
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), Q(authorised));
  OpenAnswer(cancelled);
  EXPECT_EQ(Lines(form.Memo4).size(), 24);
  EXPECT_EQ(Lines(form.Memo4).mid(16), kCancelledLines);
  EXPECT_EQ(Log(), QStringList({kStamp + kLoadedLine, kStamp + kLoadedLine, kStamp + kLoadedLine}));
}

// A long reason stands whole on its line of the memo, which lays it out in
// short lines of its own, so that it draws and is typed into at once.
TEST_F(BrisquelTest, ALongReasonStaysWholeOnItsLineOfTheMemo) {
  // The first answer fills eight lines, so the long reason lands in the middle of the memo rather
  // than at its start.
  OpenAnswer(Fixture("retConsSitCTe_cancelado.xml"));
  QString reason;
  while (reason.size() < 300'000) reason += QStringLiteral("Rejeição: CT-e não consta\r\nna base ");
  std::string answer = ReadFile(Fixture("retConsSitCTe_autorizado.xml"));
  const std::string was = "<xMotivo>Autorizado o uso do CT-e</xMotivo><cUF>";
  QString inFile = reason;  // a CR reaches the value only as a reference
  // Every CR is written as the reference &#13;. An XML reader normalises a raw CR in text away,
  // while the reference keeps it in the value; the LF stays raw.
  answer.replace(answer.find(was), was.size(),
                 "<xMotivo>" + inFile.replace(u'\r', QStringLiteral("&#13;")).toStdString() + "</xMotivo><cUF>");
  OpenAnswer(WriteTemp("longo.xml", answer));
  ASSERT_EQ(Log().last(), kStamp + kLoadedLine);
  // Value() gives back the logical lines, with the reason whole as the fifth of the second
  // answer's eight lines, CR LF pairs included.
  EXPECT_EQ(form.Memo4->Value(), (kCancelledLines + QStringList({"3.00", "2", "SP-CTe-20-06-2019", "100", reason,
                                                                 "35", "3.00", ""})).join(u'\n'));
  // Every block of the underlying document stays within kLineUnits, however long the logical line
  // it belongs to.
  for (QTextBlock b = form.Memo4->document()->begin(); b.isValid(); b = b.next())
    ASSERT_LE(b.text().size(), cte::gui::LongValueEdit::kLineUnits) << b.blockNumber();
  // Typing at the end goes into the last logical line, which was the empty event line, so that
  // line becomes "visto".
  form.Memo4->moveCursor(QTextCursor::End);
  QTest::keyClicks(form.Memo4, QStringLiteral("visto"));
  EXPECT_TRUE(form.Memo4->Value().endsWith(QStringLiteral("\n35\n3.00\nvisto")));
}

// A rejection has no protocol and no event, so the last two of the eight lines come out empty. The
// status, reason and cUF lines are still filled.
TEST_F(BrisquelTest, ARefusedQueryLoadsWithEmptyProtocolAndEventLines) {
  const std::string refused = WriteTemp("sit_recusada.xml",
      "<retConsSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb>"
      "<verAplic>SP</verAplic><cStat>217</cStat><xMotivo>Rejeição: CT-e não consta na base de dados da SEFAZ"
      "</xMotivo><cUF>35</cUF></retConsSitCTe>");
  OpenAnswer(refused);
  EXPECT_EQ(Lines(form.Memo4), QStringList({"3.00", "2", "SP", "217",
                                            "Rejeição: CT-e não consta na base de dados da SEFAZ", "35", "", ""}));
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), Q(refused));
  EXPECT_EQ(Log(), QStringList({kStamp + kLoadedLine}));
}

// Each case starts on the answer tab. Every failure still moves to the information tab and logs
// one failure line. It leaves the rows, the memo, the viewer and both documents as they were. A
// receipt answer, or a status answer opened with the request tab's Abrir, fails just as a broken
// or missing file does.
TEST_F(BrisquelTest, FilesThatDoNotLoadChangeNothingButTheTab) {
  struct Case {
    const char* why;
    std::string file;
    bool answer;  // opened on the answer tab, else on the request tab
  };
  const Case cases[] = {
      {"a receipt answer on the answer tab", Fixture("retConsReciCTe_processado.xml"), true},
      {"a file cut short", WriteTemp("quebrado.xml", "<retConsSitCTe"), true},
      {"an answer on the request tab", Fixture("retConsSitCTe_autorizado.xml"), false},
      {"a missing file", dir.filePath("nao_existe.xml").toStdString(), false},
  };
  // The log keeps growing across the loop, so this counts the expected lines, one per case.
  int lines = 0;
  for (const Case& c : cases) {
    form.PageControl25->setCurrentIndex(2);
    dialogs.openAnswers.push_back(Q(c.file));
    Click(c.answer ? form.Button3 : form.Button12);
    EXPECT_EQ(form.PageControl25->currentIndex(), 0) << c.why;
    EXPECT_EQ(Values(form.ValueListEditor76), QStringList({"3.00", "2", "CONSULTAR", kKey})) << c.why;
    EXPECT_TRUE(form.Memo4->toPlainText().isEmpty()) << c.why;
    EXPECT_TRUE(form.WebBrowser1->CurrentFile().isEmpty()) << c.why;
    EXPECT_EQ(Log().size(), ++lines) << c.why;
    EXPECT_EQ(Log().last(), kStamp + kLoadFailLine) << c.why;
  }
  EXPECT_TRUE(brisquel::ConsSitCTeDoc.IsNull());
  EXPECT_TRUE(brisquel::RetConsSitCTeDoc.IsNull());
}

// No answers are queued, so the fake dialogs cancel. Two opens and one save are still asked, but
// the tab stays where the test put it and nothing is logged.
TEST_F(BrisquelTest, CancelledDialogsChangeNothing) {
  form.PageControl25->setCurrentIndex(2);
  Click(form.Button3);
  form.PageControl25->setCurrentIndex(1);
  Click(form.Button12);
  Click(form.Button11);
  EXPECT_EQ(dialogs.opens.size(), 2u);
  EXPECT_EQ(dialogs.saves.size(), 1u);
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_TRUE(form.Memo4->toPlainText().isEmpty());
}

// Testa Retorno reads cStat from the loaded answer. With nothing loaded, or with a cStat that is
// not an integer, it shows the same failure text. An integer with no known message shows the text
// for an unknown code.
TEST_F(BrisquelTest, TestaRetornoShowsTheMessageOfTheLoadedAnswersStatus) {
  Click(form.Button1);  // nothing loaded
  OpenAnswer(Fixture("retConsSitCTe_cancelado.xml"));
  Click(form.Button1);
  OpenAnswer(WriteTemp("sit_sem_cstat.xml",
                       "<retConsSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>1O0</cStat></retConsSitCTe>"));
  Click(form.Button1);  // not an integer
  OpenAnswer(WriteTemp("sit_codigo.xml",
                       "<retConsSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>998</cStat></retConsSitCTe>"));
  Click(form.Button1);  // no known code
  std::vector<QString> texts;
  // Every box here, failures included, is an Information box titled Brisquel. Quendrift shows its
  // failures differently.
  for (const auto& m : dialogs.messages) {
    EXPECT_EQ(m.title, QStringLiteral("Brisquel"));
    EXPECT_EQ(m.kind, cte::gui::MsgKind::Information);
    texts.push_back(m.text);
  }
  EXPECT_EQ(texts, std::vector<QString>({"Erro ao testar campo CStat", "Cancelamento de CT-e homologado",
                                         "Erro ao testar campo CStat", "Erro: Retorno DESCONHECIDO"}));
  EXPECT_EQ(Log().size(), 3);  // the loads only
}

}  // namespace
