// "Abrir CT-e": a file saved by "1.Novo CT-e" opens and takes the form's
// rows as typed; the rows it skips, the rows it always converts, files it
// refuses and the log lines.
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "common/load/scan_budget.h"
#include "common/text/quoted_text.h"
#include "platform/gui/xml_view.h"
#include "tests/gui/drawn_text.h"
#include "tests/support/special_files.h"
#include "tests/mirendal/document_fixture.h"

namespace mirendal::testing {
namespace {

class OpenCTeTest : public DocumentHandlersTest {
 protected:
  // A file in the temporary home holding bytes.
  QString WriteFile(const QString& name, const std::string& bytes) const {
    const QString path = home.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }
  // The sample document as "1.Novo CT-e" builds it from the preset values.
  static std::string Sample() { return Fixture("preset_cte.xml"); }
  static std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
  }
};

TEST_F(OpenCTeTest, AFileSavedByNewOpensAndTakesTheRowsAsTyped) {
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const QString saved = SaveAs(QStringLiteral("nova.xml"));
  form.PageControl1->setCurrentIndex(2);
  Open(saved);
  ASSERT_EQ(Log().size(), 3);
  EXPECT_EQ(Log()[2], kOpenDone);
  ASSERT_EQ(dialogs.opens.size(), 1u);
  EXPECT_EQ(dialogs.opens[0].caption, QString());  // no title of its own
  EXPECT_EQ(form.PageControl1->currentIndex(), 0);
  // Every row rewritten in place, the empty ones appended to their groups;
  // dVenc as the editor shows it, since this walk does not convert it.
  EXPECT_EQ(CurrentCTe.OwnerDocument().SaveToXML(), Fixture("opened_preset_cte.xml"));
  EXPECT_EQ(Text("infCte/infCTeNorm/cobr/dup/dVenc"), "09/04/2025");
  EXPECT_EQ(LastOpenedFile, saved);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), saved);
  EXPECT_TRUE(form.WebBrowser1->ShowsTree());
  // The view shows the file as it is on disk, not the groups the open
  // appended to the loaded document.
  const auto shown = [this](const char* line) {
    const Qt::MatchFlags anywhere = Qt::MatchExactly | Qt::MatchRecursive;
    return !form.WebBrowser1->Tree()->findItems(QString::fromUtf8(line), anywhere).isEmpty();
  };
  EXPECT_TRUE(shown("<cCT>10293847</cCT>"));
  EXPECT_NE(CurrentCTe.OwnerDocument().SaveToXML().find("<xDetRetira></xDetRetira>"), std::string::npos);
  EXPECT_FALSE(shown("<xDetRetira/>"));
  EXPECT_EQ(ReadBytes(saved), Sample());  // the file itself is not rewritten
  EXPECT_EQ(dialogs.messages.size(), 1u);  // only the save's message box
}

// A value pasted into a row is kept whole by the editor that draws it cut:
// the open writes it whole into the document and the save writes it whole.
TEST_F(OpenCTeTest, ALongRowIsWrittenWholeThoughDrawnCut) {
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const QString saved = SaveAs(QStringLiteral("nova.xml"));
  QString obs;
  while (obs.size() < 100'000) obs += QStringLiteral("CARGA PALETIZADA. ");
  Set(6, "xObs", obs);
  form.PageControl1->setCurrentIndex(0);
  Open(saved);
  ASSERT_EQ(Log().last(), kOpenDone);
  EXPECT_EQ(Text("infCte/compl/xObs"), obs.toStdString());
  const QString again = SaveAs(QStringLiteral("de_novo.xml"));
  const std::string text = ReadBytes(again);
  EXPECT_NE(text.find("<xObs>" + obs.toStdString() + "</xObs>"), std::string::npos);

  QWidget* page = cte::gui::PageAt(form.PageControl1, "InfCTe/Compl");
  qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget())->setCurrentWidget(page);
  form.PageControl25->setCurrentIndex(1);
  form.show();
  const QStringList drawn = cte::gui::testing::DrawnLines(&form.Editor(6)).filter(QStringLiteral("xObs"));
  ASSERT_EQ(drawn.size(), 1);
  EXPECT_TRUE(drawn[0].startsWith(QStringLiteral("xObsCARGA PALETIZADA."))) << drawn[0].toStdString();
  const QString mark = QStringLiteral("… (%1 caracteres)").arg(QString::fromStdString(cte::Thousands(obs.size())));
  EXPECT_TRUE(drawn[0].endsWith(mark)) << drawn[0].toStdString();
}

TEST_F(OpenCTeTest, CancellingChangesNothing) {
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const xmlNodePtr before = CurrentCTe.DOMNode();
  form.PageControl1->setCurrentIndex(2);
  Open(QString());
  EXPECT_EQ(dialogs.opens.size(), 1u);
  EXPECT_EQ(Log(), QStringList({kNewDone}));
  EXPECT_EQ(CurrentCTe.DOMNode(), before);
  EXPECT_EQ(form.PageControl1->currentIndex(), 2);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), QString());
}

TEST_F(OpenCTeTest, FilesThatAreNoCTeKeepTheCurrentDocument) {
  struct Case {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"not XML", "CTe 3.00"},
      {"another root element", "<?xml version=\"1.0\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/cte\"/>"},
      {"CTe outside the CT-e namespace", "<?xml version=\"1.0\"?><CTe><infCte/></CTe>"},
  };
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const xmlNodePtr before = CurrentCTe.DOMNode();
  QStringList want = {kNewDone};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Open(WriteFile(QStringLiteral("ruim.xml"), c.bytes));
    want << kOpenFailed;
    EXPECT_EQ(Log(), want);
    EXPECT_EQ(CurrentCTe.DOMNode(), before);
  }
  Open(home.filePath(QStringLiteral("nenhum.xml")));  // no such file
  EXPECT_EQ(Log().last(), kOpenFailed);
  EXPECT_EQ(LastOpenedFile, QString());
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), QString());
  EXPECT_TRUE(dialogs.messages.empty());
}

// A file from outside is read through the one guarded load: one past the
// scan's bounds is refused before the parse, in the clerk's words, and the
// current document stays; the same file with an ATTLIST declaring the Id
// opens.
TEST_F(OpenCTeTest, HostileFilesAreRefusedBeforeTheParse) {
  const size_t bound = cte::load::kReadBudget.attributesPerElement;
  std::string attributes;
  for (size_t i = 0; i <= bound; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  const QString hostile =
      WriteFile(QStringLiteral("hostil.xml"), Replaced(Sample(), "<infCte ", "<infCte" + attributes + " "));
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const xmlNodePtr before = CurrentCTe.DOMNode();
  {
    cte::testing::Watchdog watchdog("the open of a hostile file");
    Open(hostile);
  }
  EXPECT_EQ(Log(), QStringList({kNewDone, kOpenFailed}));
  EXPECT_EQ(CurrentCTe.DOMNode(), before);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), QString());
  try {
    cte_v300::LoadCTe(hostile.toStdString());
    ADD_FAILURE() << "loaded";
  } catch (const xmlb::EXMLDocError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("O elemento <infCte> do arquivo tem mais de " + cte::Thousands(bound) +
                                              " atributos", 0),
              0u)
        << e.what();
    // A bound of the whole document: no line to point at, and none said.
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
  }
  const std::string declared = "<?xml version=\"1.0\"?>\n<!DOCTYPE CTe [<!ATTLIST infCte Id ID #IMPLIED>]>";
  std::string sample = Sample();
  sample.replace(0, sample.find('\n'), declared);
  Open(WriteFile(QStringLiteral("comum.xml"), sample));
  EXPECT_EQ(Log().last(), kOpenDone);
}

// A thousand elements of another namespace, of the same local names and with
// values of their own, before infCte and before the first infQ: the open
// leaves them as they are and writes the rows where it writes them in the
// file without them.
TEST_F(OpenCTeTest, ElementsOfAnotherNamespaceAreLeftAsTheyAre) {
  const std::string declaration = " xmlns:q=\"http://www.portalfiscal.inf.br/ctf\"";
  std::string infCte, infQ;
  for (int i = 0; i < 1000; ++i) {
    infCte += "<q:infCte><q:ide><q:cUF>99</q:cUF></q:ide></q:infCte>";
    infQ += "<q:infQ><q:cUnid>99</q:cUnid></q:infQ>";
  }
  std::string file = Replaced(Sample(), "<infCte ", infCte + "<infCte ");
  file = Replaced(file, "<infQ>", infQ + "<infQ>");
  file = Replaced(file, "cte\"><q:infCte>", "cte\"" + declaration + "><q:infCte>");
  Open(WriteFile(QStringLiteral("cte.xml"), Sample()));
  const std::string plain = CurrentCTe.OwnerDocument().SaveToXML();
  Open(WriteFile(QStringLiteral("estrangeiros.xml"), file));
  EXPECT_EQ(Log(), QStringList({kOpenDone, kOpenDone}));
  std::string opened = CurrentCTe.OwnerDocument().SaveToXML();
  for (const std::string& run : {infCte, infQ, declaration}) opened = Replaced(opened, run, "");
  EXPECT_EQ(opened, plain);
}

TEST_F(OpenCTeTest, AFileWithoutAPassItemFailsAtItsBlock) {
  const QString path = WriteFile(QStringLiteral("sem-pass.xml"), Replaced(Sample(), "<pass/>", ""));
  Open(path);
  EXPECT_EQ(Log(), QStringList({kOpenFailed}));
  // Blocks 1 to 9 were written into the loaded document, block 11 was not.
  ASSERT_FALSE(CurrentCTe.IsNull());
  EXPECT_EQ(Text("infCte/ide/toma4/xNome"), "");
  EXPECT_EQ(Text("infCte/compl/fluxo/xOrig"), "");
  EXPECT_FALSE(Text("infCte/compl/fluxo/xDest").has_value());
  EXPECT_EQ(LastOpenedFile, QString());
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), QString());
}

TEST_F(OpenCTeTest, SkippedRowsKeepTheFileAndRawRowsAreWrittenWhole) {
  std::string file = Replaced(Sample(), "<toma3>", "<toma4><email>antigo@x.com</email></toma4><toma3>");
  file = Replaced(file, "</infCTeNorm>",
                  "<infCteSub><indAlteraToma>0</indAlteraToma><tomaICMS><refNF><CPF>99988877766</CPF></refNF>"
                  "</tomaICMS></infCteSub></infCTeNorm>");
  Set(76, "Email", QStringLiteral("novo@x.com"));
  Set(103, "CPF", QStringLiteral("11122233344"));
  Set(99, "IndAlteraToma", QStringLiteral("1"));
  const QString longText = QStringLiteral("  ") + QString(70, u'Ç') + QStringLiteral(" (sim) ");
  Set(1, "natOp", longText);
  Set(7, "CNPJ", QStringLiteral("11.222.333/0001-81"));
  Set(49, "DVenc", QStringLiteral("quando puder"));
  Open(WriteFile(QStringLiteral("cte.xml"), file));
  EXPECT_EQ(Log(), QStringList({kOpenDone}));
  EXPECT_EQ(Text("infCte/ide/toma4/email"), "antigo@x.com");
  EXPECT_EQ(Text("infCte/infCTeNorm/infCteSub/tomaICMS/refNF/CPF"), "99988877766");
  EXPECT_EQ(Text("infCte/infCTeNorm/infCteSub/indAlteraToma"), "0");
  EXPECT_EQ(Text("infCte/ide/natOp"), longText.toStdString());
  EXPECT_EQ(Text("infCte/emit/CNPJ"), "11.222.333/0001-81");
  EXPECT_EQ(Text("infCte/infCTeNorm/cobr/dup/dVenc"), "quando puder");
  // The editors are only read.
  EXPECT_EQ(form.Editor(1).Values(QStringLiteral("natOp")), longText);
}

// The rows this walk always converts, from the locale's formats.
TEST_F(OpenCTeTest, AlwaysConvertedRows) {
  struct Case {
    const char* why;
    int editor;
    const char* key;
    const char* typed;
    const char* path;
    std::optional<std::string> want;  // nullopt: the run fails
  } cases[] = {
      {"a time", 84, "hProg", "14:30", "infCte/compl/Entrega/comHora/hProg", "14:30:00"},
      {"the time of a date and time", 85, "HIni", "10/03/2025 08:15", "infCte/compl/Entrega/noInter/hIni",
       "08:15:00"},
      {"an empty time fails", 85, "HFim", "", nullptr, std::nullopt},
      {"a date", 81, "dProg", "12/3/2025", "infCte/compl/Entrega/comData/dProg", "2025-03-12"},
      {"an empty date fails", 82, "dIni", "", nullptr, std::nullopt},
      {"the other documents' dates", 41, "DPrev", "14/03/2025 18:00", "infCte/infCTeNorm/infDoc/infOutros/dPrev",
       "2025-03-14"},
      {"no such date", 41, "DEmi", "32/03/2025", nullptr, std::nullopt},
      {"dhEmi", 1, "dhEmi", "05/03/2025", "infCte/ide/dhEmi", "2025-03-05T00:00:00"},
      {"dhCont empty fails", 1, "dhCont", "", nullptr, std::nullopt},
  };
  const QString path = WriteFile(QStringLiteral("cte.xml"), Sample());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TForm1 fresh;
    fresh.Editor(c.editor).SetValues(QString::fromUtf8(c.key), QString::fromUtf8(c.typed));
    dialogs.openAnswers.push_back(path);
    QTest::mouseClick(fresh.Button3, Qt::LeftButton);
    EXPECT_EQ(cte::gui::MemoLines(fresh.Memo1), QStringList({c.want ? kOpenDone : kOpenFailed}));
    if (c.want) {
      EXPECT_EQ(TextAt(CurrentCTe, c.path), c.want);
    }
  }
}

TEST_F(OpenCTeTest, ASignedFileKeepsItsSignature) {
  const std::string signature =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#CTe1\"/></SignedInfo>"
      "<SignatureValue>c2lnbmF0dXJl</SignatureValue></Signature>";
  Open(WriteFile(QStringLiteral("assinado.xml"), Replaced(Sample(), "</CTe>", signature + "</CTe>")));
  EXPECT_EQ(Log(), QStringList({kOpenDone}));
  // infCTeSupl, which the file lacked, is appended after it.
  EXPECT_TRUE(CurrentCTe.XML().ends_with("</infCte>" + signature + "<infCTeSupl><qrCodCTe></qrCodCTe></infCTeSupl></CTe>"));
}

}  // namespace
}  // namespace mirendal::testing
