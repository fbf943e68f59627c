// "1.Novo CT-e": the document the preset values give, the rule of each kind
// of row, the list items, the road-modal file and the log lines.
#include <QTabWidget>
#include <gtest/gtest.h>

#include <map>

#include "builders/cte/form/document_walk.h"
#include "builders/cte/form/field_table.h"
#include "tests/mirendal/document_fixture.h"

namespace mirendal::testing {
namespace {

using NewCTeTest = DocumentHandlersTest;

// Compared byte for byte, including the declaration line and the final newline.
const std::string kRoadModalBytes =
    "<?xml version=\"1.0\"?>\n"
    "<rodo xmlns=\"http://www.portalfiscal.inf.br/cte\"><RNTRC>0</RNTRC><occ><serie>123</serie>"
    "<nOcc>123456</nOcc><dEmi>20161019 </dEmi></occ></rodo>\n";

TEST_F(NewCTeTest, PresetValuesGiveTheCompleteDocumentAndTheRoadModalFile) {
  // home comes from the fixture; the Orvane folder must be missing, so the build has to create it.
  ASSERT_FALSE(QDir(home.filePath("Orvane")).exists());  // a fresh home: the folder is made
  form.PageControl1->setCurrentIndex(2);
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  EXPECT_EQ(Log(), QStringList({kNewDone}));
  EXPECT_EQ(form.PageControl1->currentIndex(), 0);
  ASSERT_FALSE(CurrentCTe.IsNull());
  EXPECT_EQ(CurrentCTe.OwnerDocument().SaveToXML(), Fixture("preset_cte.xml"));
  EXPECT_EQ(ReadBytes(RoadModalPath()), kRoadModalBytes);
  EXPECT_FALSE(CurrentRodo.IsNull());
  EXPECT_TRUE(dialogs.messages.empty());

  // "2.Salvar CT-e" writes what was built.
  const QString saved = SaveAs(QStringLiteral("nova.xml"));
  EXPECT_EQ(ReadBytes(saved), Fixture("preset_cte.xml"));
}

TEST_F(NewCTeTest, AFailedBuildIsNotSavedUntilABuildSucceedsOrAFileIsOpened) {
  const QString kSaveFailed = kStamp + QStringLiteral(" - Erro ao tentar Salvar Conhecimento de Transporte Eletrônico!");
  // Dashes do not match the locale's date format, so the build fails at dhEmi.
  Set(1, "dhEmi", QStringLiteral("10-03-2025"));  // not the locale's format
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  ASSERT_FALSE(CurrentCTe.IsNull());  // the half-built document stays current
  const QString refused = home.filePath(QStringLiteral("meia.xml"));
  dialogs.saveAnswers = {refused};
  // After a failed build the save asks for no file and shows the recorded failure in an error box
  // instead.
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_TRUE(dialogs.saves.empty());  // no file is asked for
  EXPECT_FALSE(QFile::exists(refused));
  EXPECT_EQ(Log(), QStringList({kNewFailed, kSaveFailed}));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].kind, cte::gui::MsgKind::Error);
  EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Mirendal"));
  EXPECT_EQ(dialogs.messages[0].text,
            QStringLiteral("O CT-e não foi salvo: a última geração (\"1.Novo CT-e\") falhou.\r\n"
                           "'10-03-2025' is not a valid date and time."));

  // A build that succeeds clears it.
  dialogs.saveAnswers.clear();
  Set(1, "dhEmi", QStringLiteral("10/03/2025 09:30"));
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  EXPECT_EQ(SaveAs(QStringLiteral("inteira.xml")), home.filePath(QStringLiteral("inteira.xml")));
  EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("inteira.xml"))));

  // So does opening a file.
  Set(49, "DVenc", QStringLiteral("ontem"));  // a date "Abrir CT-e" writes as typed
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  EXPECT_EQ(Log().last(), kNewFailed);
  Open(QStringLiteral(MIRENDAL_FIXTURES "/preset_cte.xml"));
  dialogs.messages.clear();
  SaveAs(QStringLiteral("aberta.xml"));
  EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("aberta.xml"))));
  // The only message is the save's information box; no failure box comes before it.
  EXPECT_EQ(dialogs.messages.size(), 1u);  // the success box only
  EXPECT_EQ(dialogs.messages[0].kind, cte::gui::MsgKind::Information);
}

TEST_F(NewCTeTest, EachPressBuildsAFreshDocumentAndRewritesTheRoadModalFile) {
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const xmlNodePtr first = CurrentCTe.DOMNode();
  QFile stale(RoadModalPath());
  // Overwrite the road-modal file so the second build must rewrite it in full.
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
  stale.write("old");
  stale.close();
  Set(1, "nCT", QStringLiteral("99"));
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  EXPECT_NE(CurrentCTe.DOMNode(), first);
  EXPECT_EQ(Text("infCte/ide/nCT"), "99");
  EXPECT_EQ(ReadBytes(RoadModalPath()), kRoadModalBytes);
  EXPECT_EQ(Log(), QStringList({kNewDone, kNewDone}));
}

// One row typed, what the document and the editor then hold.
struct RowCase {
  const char* why;
  int editor;
  const char* key;
  const char* typed;
  const char* path;                // below CTe
  std::optional<std::string> want;  // nullopt: not written
  const char* editorAfter;         // nullptr: as typed
};

TEST_F(NewCTeTest, RowRules) {
  // The marks are filtered before the cut. "(((ABCDEFGHIJKLMN OP" loses its parentheses and
  // becomes 17 characters; cut to 15 it is "ABCDEFGHIJKLMN " and, trimmed, 14.
  // "11.222.333/0001-81" keeps digits and dots, "11.222.333000181", and is cut to 14 as
  // "11.222.3330001".
  const RowCase cases[] = {
      {"blanks trimmed", 1, "natOp", "  FRETE  ", "infCte/ide/natOp", "FRETE", "FRETE"},
      {"cut to 15", 6, "xCaracAd", "ABCDEFGHIJKLMNOPQRS", "infCte/compl/xCaracAd", "ABCDEFGHIJKLMNO",
       "ABCDEFGHIJKLMNO"},
      {"filtered before the cut, blank left by the cut trimmed", 6, "xCaracAd", "(((ABCDEFGHIJKLMN OP", "infCte/compl/xCaracAd",
       "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN"},
      {"accents made plain, other marks dropped", 6, "xObs", "FRÁGIL (ALTO): ÇÃO", "infCte/compl/xObs",
       "FRAGIL ALTO CAO", "FRAGIL ALTO CAO"},
      {"CNPJ with marks: digits and dots kept, then cut", 7, "CNPJ", "11.222.333/0001-81", "infCte/emit/CNPJ",
       "11.222.3330001", "11.222.3330001"},
      {"decimal comma and thousands", 19, "vTPrest", "4.800,00", "infCte/vPrest/vTPrest", "4800.00", "4800.00"},
      {"decimal comma alone", 19, "vTPrest", "4800,00", "infCte/vPrest/vTPrest", "4800.00", "4800.00"},
      {"no limit on the version", 8, "Versao", " 3.000000 ", "infCte/@versao", "3.000000", "3.000000"},
      {"an attribute of a group", 13, "xCampo", "LACRE", "infCte/compl/ObsCont/@xCampo", "LACRE", "LACRE"},
      {"a row of blanks is emptied and not written", 22, "VTotTrib", "   ", "infCte/imp/vTotTrib", std::nullopt,
       ""},
      {"an empty row creates no group", 76, "xNome", "", "infCte/ide/toma4", std::nullopt, ""},
      {"a typed toma4 is written beside toma3", 76, "xNome", "TOMADOR", "infCte/ide/toma4/xNome", "TOMADOR",
       "TOMADOR"},
      {"a time row is trimmed and cut to 8", 84, "hProg", " 14:30:00 h", "infCte/compl/Entrega/comHora/hProg",
       "14:30:00", "14:30:00"},
      {"a list item's row", 79, "xPass", "CAMPINAS", "infCte/compl/fluxo/pass[0]/xPass", "CAMPINAS", "CAMPINAS"},
      {"date in the locale's format", 49, "DVenc", "9/4/2025", "infCte/infCTeNorm/cobr/dup[0]/dVenc", "2025-04-09",
       nullptr},
      {"date with a time: the date only", 49, "DVenc", "09/04/2025 10:20", "infCte/infCTeNorm/cobr/dup[0]/dVenc",
       "2025-04-09", nullptr},
      {"an empty date row is not written", 49, "DVenc", "", "infCte/infCTeNorm/cobr/dup[0]/dVenc", std::nullopt,
       nullptr},
      {"date-time with seconds", 1, "dhEmi", "05/03/2025 09:05:07", "infCte/ide/dhEmi", "2025-03-05T09:05:07",
       nullptr},
      {"date-time without a time is midnight", 1, "dhEmi", "05/03/2025", "infCte/ide/dhEmi", "2025-03-05T00:00:00",
       nullptr},
      {"dhCont is read the same way", 1, "dhCont", "05/03/2025 23:59", "infCte/ide/dhCont", "2025-03-05T23:59:00",
       nullptr},
      {"keys match without regard to case", 1, "TPSERV", "2", "infCte/ide/tpServ", "2", "2"},
      {"the QR code goes beside infCte", 60, "QrCodCTe", "QR?chCTe=1", "infCTeSupl/qrCodCTe", "QR?chCTe=1", nullptr},
      {"after the road modal", 74, "chassi", "9BWZZZ377VT004251X", "infCte/infCTeNorm/veicNovos[0]/chassi",
       "9BWZZZ377VT004251", "9BWZZZ377VT004251"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh form per case, so only the one typed row differs from the presets; each click
    // replaces CurrentCTe.
    TForm1 fresh;
    fresh.Editor(c.editor).SetValues(QString::fromUtf8(c.key), QString::fromUtf8(c.typed));
    QTest::mouseClick(fresh.Button1, Qt::LeftButton);
    EXPECT_EQ(cte::gui::MemoLines(fresh.Memo1), QStringList({kNewDone}));
    // TextAt gives nullopt when the path does not exist, so "not written" and "written empty" are
    // told apart.
    EXPECT_EQ(TextAt(CurrentCTe, c.path), c.want);
    EXPECT_EQ(fresh.Editor(c.editor).Values(QString::fromUtf8(c.key)).toStdString(),
              c.editorAfter ? c.editorAfter : c.typed);
  }
}

// A failure ends the walk at its row; what was written stays.
struct FailCase {
  const char* why;
  int editor;
  const char* key;
  const char* typed;
  // Written before the failing row, so it must survive the failure.
  const char* writtenBefore;  // a path written before the failing row
  // After the failing row, so it must be absent.
  const char* notWritten;     // a path after it
  // True only when the failing row comes after the road-modal file is written.
  bool roadModalWritten;
};

TEST_F(NewCTeTest, AnUnconvertibleDateEndsTheWalkWithTheFailureLine) {
  const FailCase cases[] = {
      {"dhEmi is always converted, also empty", 1, "dhEmi", "", "infCte/ide/nCT", "infCte/ide/tpImp", false},
      {"no 31 February", 1, "dhEmi", "31/02/2025 10:00", "infCte/ide/nCT", "infCte/ide/tpImp", false},
      {"dhCont is always converted", 1, "dhCont", "ontem", "infCte/ide/toma3/toma", "infCte/compl", false},
      {"a date row of blanks is not empty", 81, "dProg", "  ", "infCte/compl/Entrega/semData/tpPer",
       "infCte/compl/Entrega/noPeriodo", false},
      {"a date after the road modal", 49, "DVenc", "2025-13-01", "infCte/infCTeNorm/cobr/dup[0]/nDup",
       "infCte/infCTeNorm/cobr/dup[0]/vDup", true},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.why);
    // The folder is removed each round, so the file's presence shows only this run's progress.
    QDir(home.filePath("Orvane")).removeRecursively();
    TForm1 fresh;
    fresh.Editor(c.editor).SetValues(QString::fromUtf8(c.key), QString::fromUtf8(c.typed));
    QTest::mouseClick(fresh.Button1, Qt::LeftButton);
    EXPECT_EQ(cte::gui::MemoLines(fresh.Memo1), QStringList({kNewFailed}));
    EXPECT_TRUE(TextAt(CurrentCTe, c.writtenBefore).has_value());
    EXPECT_FALSE(TextAt(CurrentCTe, c.notWritten).has_value());
    EXPECT_EQ(QFile::exists(RoadModalPath()), c.roadModalWritten);
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(NewCTeTest, AnUnwritableRoadModalFolderStopsBeforeBlock84) {
  // A plain file with the folder's name keeps the folder from being made, so writing the
  // road-modal file fails.
  QFile blocker(home.filePath("Orvane"));  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  EXPECT_EQ(Log(), QStringList({kNewFailed}));
  // The modal version was written before the failure, and veicNovos, which comes after it, was
  // not; CurrentRodo is still set.
  EXPECT_EQ(Text("infCte/infCTeNorm/infModal/@versaoModal"), "3.00");
  EXPECT_FALSE(Text("infCte/infCTeNorm/veicNovos").has_value());
  EXPECT_FALSE(CurrentRodo.IsNull());
}

TEST_F(NewCTeTest, WithEveryCleanedRowEmptyOnlyTheDatesAndTheListItemsAreWritten) {
  // Empties every value row from row 1 on; then only the two required dates are typed back.
  for (cte::gui::ValueListEditor* e : form.Editors().InOrder())
    for (int row = 1; row < e->RowCount(); ++row) e->SetValueAt(row, QString());
  Set(1, "dhEmi", QStringLiteral("10/03/2025 09:30:00"));
  Set(1, "dhCont", QStringLiteral("10/03/2025"));
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  EXPECT_EQ(Log(), QStringList({kNewDone}));
  // The same empty unit groups appear under infNF, infNFe and infOutros.
  const std::string units =
      "<infUnidCarga><lacUnidCarga/></infUnidCarga>"
      "<infUnidTransp><lacUnidTransp/><infUnidCarga><lacUnidCarga/></infUnidCarga></infUnidTransp>";
  // Only the dates and the empty list-item groups remain; every other emptied row is left out.
  EXPECT_EQ(CurrentCTe.XML(),
            "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte>"
            "<ide><dhEmi>2025-03-10T09:30:00</dhEmi><dhCont>2025-03-10T00:00:00</dhCont></ide>"
            "<compl><fluxo><pass/></fluxo></compl><vPrest><Comp/></vPrest>"
            "<infCTeNorm><infCarga><infQ/></infCarga>"
            "<infDoc><infNF>" + units + "</infNF><infNFe>" + units + "</infNFe><infOutros>" + units +
            "</infOutros></infDoc>"
            "<docAnt><emiDocAnt><idDocAnt><idDocAntPap/><idDocAntEle/></idDocAnt></emiDocAnt></docAnt>"
            "<veicNovos/><cobr><dup/></cobr><infServVinc><infCTeMultimodal/></infServVinc></infCTeNorm>"
            "<autXML/></infCte></CTe>");
}

TEST_F(NewCTeTest, AfterClearingEveryCleanedRowIsZero) {
  // Clears every row to "0"; the date rows are then emptied, because "0" cannot convert as a date.
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  // Only the date rows need a date; with "0" they could not convert.
  for (const cte::gui::FieldRow& row : FieldTable())
    if (row.date != cte::gui::DateKind::None) form.Editors().Get(row.block->editor).SetValues(QString::fromUtf8(row.key), QString());
  Set(1, "dhEmi", QStringLiteral("10/03/2025"));
  Set(1, "dhCont", QStringLiteral("10/03/2025"));
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  ASSERT_EQ(Log(), QStringList({kNewDone}));
  for (const cte::gui::FieldRow& row : FieldTable()) {
    if (row.date != cte::gui::DateKind::None) continue;
    // Path from the row's block group and element, with "/@" for attributes, for example
    // infCte/compl/ObsCont/@xCampo.
    const std::string path = std::string(row.block->group) + (row.attribute ? "/@" : "/") + row.element;
    EXPECT_EQ(Text(path), "0") << path;
  }
}

// The walk also runs on rows held in memory; the time separator written is
// ":" whatever the locale's.
TEST(NewCTeWalk, XmlTimesUseAColonInEveryLocale) {
  const QLocale finnish(QLocale::Finnish, QLocale::Finland);
  // Finnish long time format has no colon, so a colon in the output cannot come from the locale.
  ASSERT_EQ(finnish.timeFormat(QLocale::LongFormat).indexOf(u':'), -1);
  // Rows keyed by editor name; operator[] creates the rows on first use by the lookup below.
  std::map<std::string, cte::MemoryRows, std::less<>> editors;
  editors["ValueListEditor1"].SetValue("dhEmi", finnish.toString(QDateTime({2025, 3, 10}, {9, 30}),
                                                                  QLocale::ShortFormat).toStdString());
  editors["ValueListEditor1"].SetValue("nCT", " 0042 ");
  const auto doc = cte_v300::NewCTe();
  WriteNewRows(doc, [&](std::string_view name) -> cte::KeyedRows& { return editors[std::string(name)]; }, 1, 2,
               finnish);
  EXPECT_EQ(doc.Get_InfCte().Get_Ide().Get_DhEmi(), "2025-03-10T09:30:00");
  EXPECT_EQ(doc.Get_InfCte().Get_Ide().Get_NCT(), "0042");
  // The trimmed value is written back to the row as well as to the document.
  EXPECT_EQ(editors["ValueListEditor1"].Value("nCT"), "0042");
}

}  // namespace
}  // namespace mirendal::testing
