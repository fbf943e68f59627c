/*
 * Drives the CT-e OS tab's buttons end to end and checks written files against fixtures and the
 * log in Memo1. The buttons are 1. Calcular Id (Button2), 2. Novo (Button10), Abrir (Button12), 3.
 * Salvar (Button11) and the two Limpar Campos buttons. A temporary home receives the road modal
 * file and is where the save dialog starts, and a temporary dir receives saved documents. Fake
 * dialogs supply and record file picks and messages, and a fixed clock pins the log stamp. Salvar
 * depends on earlier clicks: a failed 2. Novo blocks it until a later build succeeds or a file is
 * opened. The shared globals outlive the form, so the fixture resets them.
 */
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "builders/cteos/form/unit1.h"
#include "platform/gui/log_line.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"
#include "tests/gui/fake_dialogs.h"
#include "tests/oskatel/test_support.h"

namespace oskatel {
namespace {

using testing::Fixture;
using testing::ReadFile;

// The moment that kStamp spells out.
QDateTime FixedNow() { return {{2025, 3, 10}, {14, 5, 9}}; }
const QString kStamp = QStringLiteral("10/03/2025 14:05:09");
// Log lines are compared as whole strings, so their wording must match character for character.
const QString kNewLine = kStamp +
                         " - Inutilização de Numeração gerado com Sucesso! Clique em \"Salvar\" para gerar o arquivo "
                         "XML referente a Inutilização de Numeração.";
const QString kNewFailed = kStamp + " - Erro ao tentar gerar Inutilização de Numeração!";
const QString kSaveFailed = kStamp + " - Erro ao tentar Salvar Conhecimento de Transporte Eletronico!";
const QString kOpened = kStamp + " - Arquivo de Inutilização de Numeração carregado com sucesso!";
const QString kOpenFailed = kStamp +
                            " - Erro ao tentar carregar arquivo de Inutilização de Numeração! Selecione a opção "
                            "\"Validar\" para mais informações";
// Log line for a successful save, naming the full path that was written.
QString SavedLine(const QString& file) {
  return kStamp + " - Arquivo de Inutilização de Numeração(" + file + ") salvo com sucesso!";
}

class OskatelHandlers : public ::testing::Test {
 protected:
  OskatelHandlers() { cte::gui::SetClockForTesting(&FixedNow); }
  // Resets the clock and every shared global the handlers touch. The members are destroyed after
  // this body, in reverse declaration order.
  ~OskatelHandlers() override {
    cte::gui::SetClockForTesting(nullptr);
    CurrentCTeOS = {};
    CurrentRodoOS = {};
    CurrentRetCTeOS = {};
    LastOpenedFile.clear();
    LastBuildFailure.clear();
  }
  QStringList Log() const { return cte::gui::MemoLines(form.Memo1); }
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // Declared before form, so the temporary home exists while the form is built and is removed only
  // after the form is destroyed.
  testing::TemporaryHome home;
  cte::gui::testing::FakeDialogs dialogs;
  TForm1 form;
  QTemporaryDir dir;
};

// The numbered buttons in order, on the start values: the sample key gets
// its prefix once.
TEST_F(OskatelHandlers, OneTwoThreeWritesTheSampleCTeOSAndTheRoadModalFile) {
  // The start value of Id is the bare 44-digit key.
  EXPECT_EQ(form.Editor(2).Values("Id"), QStringLiteral("29250311222333000181670010000012341102030402"));
  // Calcular Id prepends CTe. 2. Novo then builds the document from the editors and writes the
  // road modal file into the home folder.
  Click(form.Button2);
  EXPECT_EQ(form.Editor(2).Values("Id"), QStringLiteral("CTe29250311222333000181670010000012341102030402"));
  Click(form.Button10);
  EXPECT_EQ(Log(), QStringList({kNewLine}));
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  EXPECT_TRUE(form.WebBrowser1->CurrentFile().isEmpty());
  EXPECT_EQ(ReadFile(home.RoadModalFile()), ReadFile(Fixture("ModalRodoviarioOS.xml")));
  // The editors show the cleaned values; date rows stay as typed.
  EXPECT_EQ(form.Editor(12).Values("VTPrest"), QStringLiteral("4800.00"));
  EXPECT_EQ(form.Editor(9).Values("XLgr"), QStringLiteral("AVENIDA SETE DE SETEMBRO"));
  EXPECT_EQ(form.Editor(8).Values("XNome"), QStringLiteral("VIACAO LITORAL NORDESTE LTDA"));
  EXPECT_EQ(form.Editor(3).Values("DhEmi"), QStringLiteral("10/03/2025 09:30"));

  const QString saved = dir.filePath("CTe29250311222333000181670010000012341102030402-cteOS.xml");
  dialogs.saveAnswers = {saved};
  Click(form.Button11);
  ASSERT_EQ(dialogs.saves.size(), 1u);
  // The dialog proposes Id plus -cteOS.xml inside the home folder, and the fake dialog returns the
  // queued path in dir instead.
  EXPECT_EQ(dialogs.saves[0].path,
            QDir(home.Path()).filePath("CTe29250311222333000181670010000012341102030402-cteOS.xml"));
  EXPECT_EQ(dialogs.saves[0].filter, QStringLiteral("Arquivos XML (*.xml)"));
  // The saved bytes must equal the fixture exactly, so any change to the order, spacing or values
  // the build writes breaks this check.
  EXPECT_EQ(ReadFile(saved), ReadFile(Fixture("cteos_start_values.xml")));
  // After a save the form moves to tab 0 and shows the saved file as a tree.
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), saved);
  EXPECT_TRUE(form.WebBrowser1->ShowsTree());
  EXPECT_EQ(Log(), QStringList({kNewLine, SavedLine(saved)}));
  EXPECT_TRUE(dialogs.messages.empty());
}

// Each 2. Novo builds a new DOM document with identical content. It writes the road modal file
// again, even after the file was deleted.
TEST_F(OskatelHandlers, NewTwiceGivesTwoDocumentsAndTheSameRoadModalFile) {
  Click(form.Button10);
  const cteOS_v300::TXMLTCTeOS first = CurrentCTeOS;
  QFile::remove(home.RoadModalFile());
  Click(form.Button10);
  EXPECT_NE(first.OwnerDocument().DOMDocument(), CurrentCTeOS.OwnerDocument().DOMDocument());
  EXPECT_EQ(first.OwnerDocument().SaveToXML(), CurrentCTeOS.OwnerDocument().SaveToXML());
  EXPECT_EQ(ReadFile(home.RoadModalFile()), ReadFile(Fixture("ModalRodoviarioOS.xml")));
  EXPECT_EQ(Log(), QStringList({kNewLine, kNewLine}));
}

TEST_F(OskatelHandlers, NewStopsWhenTheRoadModalFileCannotBeWritten) {
  // A plain file named Orvane in home takes the folder's place, so writing the road modal file
  // fails.
  QFile blocker(home.Path() + "/Orvane");  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A value typed before the failing build must remain in editor 27 afterwards, showing that a
  // failed 2. Novo leaves the editors as they were.
  form.Editor(27).SetValues("ChCte", "1");
  Click(form.Button10);
  EXPECT_EQ(Log(), QStringList({kNewFailed}));
  // The new document stays current, filled up to infModal.
  const std::string xml = CurrentCTeOS.OwnerDocument().SaveToXML();
  EXPECT_NE(xml.find("<infModal versaoModal=\"3.00\"/></infCTeNorm></infCte></CTeOS>"), std::string::npos) << xml;
  EXPECT_EQ(form.Editor(27).Values("ChCte"), QStringLiteral("1"));
}

// 31 February fails date conversion. The document keeps what was built before dhEmi, ending after
// nCT, and no modal file is written. The failure goes to the log only, with no message box.
TEST_F(OskatelHandlers, NewWithABadDateLogsTheFailure) {
  form.Editor(3).SetValues("DhEmi", "31/02/2025 10:00");
  Click(form.Button10);
  EXPECT_EQ(Log(), QStringList({kNewFailed}));
  EXPECT_NE(CurrentCTeOS.OwnerDocument().SaveToXML().find("<nCT>1234</nCT></ide></infCte>"), std::string::npos);
  EXPECT_FALSE(QFile::exists(home.RoadModalFile()));
  EXPECT_TRUE(dialogs.messages.empty());
}

// Three phases follow: a failed build blocks Salvar, a good build unblocks it, and after a later
// failed build, opening a file unblocks it again.
TEST_F(OskatelHandlers, AFailedBuildIsNotSavedUntilABuildSucceedsOrAFileIsOpened) {
  form.Editor(3).SetValues("DhEmi", "31/02/2025 10:00");
  Click(form.Button10);
  const QString refused = dir.filePath("meio.xml");
  dialogs.saveAnswers = {refused};
  // Salvar refuses before showing any dialog. It logs kSaveFailed and shows a single error that
  // names the failed step and the conversion error text.
  Click(form.Button11);
  EXPECT_TRUE(dialogs.saves.empty());  // no file is asked for
  EXPECT_FALSE(QFile::exists(refused));
  EXPECT_EQ(Log(), QStringList({kNewFailed, kSaveFailed}));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].kind, cte::gui::MsgKind::Error);
  EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Oskatel"));
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("O CT-e OS não foi salvo: a última geração (\"2. Novo\") "
                                                     "falhou.\r\n'31/02/2025 10:00' is not a valid date and time."));

  // Restoring a valid date and building again lets the next save through.
  form.Editor(3).SetValues("DhEmi", "10/03/2025 09:30");
  Click(form.Button10);
  dialogs.saveAnswers = {refused};
  Click(form.Button11);
  EXPECT_TRUE(QFile::exists(refused));
  EXPECT_EQ(Log().last(), SavedLine(refused));

  // "ontem" fails as a date, but the Abrir that follows lifts the block. The save then writes the
  // file and raises no new message.
  form.Editor(3).SetValues("DhEmi", "ontem");
  Click(form.Button10);
  dialogs.openAnswers = {Fixture("opened_cteos.xml")};
  Click(form.Button12);
  const QString opened = dir.filePath("aberto.xml");
  dialogs.saveAnswers = {opened};
  Click(form.Button11);
  EXPECT_TRUE(QFile::exists(opened));
  EXPECT_EQ(Log().last(), SavedLine(opened));
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

// No document has been built or opened, so the picked path is never created and the failure is
// logged. The tab still moves to 0.
TEST_F(OskatelHandlers, SaveBeforeAnyDocumentLogsTheFailure) {
  const QString path = dir.filePath("nada.xml");
  dialogs.saveAnswers = {path};
  Click(form.Button11);
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(Log(), QStringList({kSaveFailed}));
  EXPECT_FALSE(QFile::exists(path));
}

// With no queued answer, the fake save dialog cancels. An empty Id still yields the default name
// -cteOS.xml, which is also kept in SaveDialog1FileName; the tab stays on 1 and nothing is logged.
TEST_F(OskatelHandlers, SaveCancelledChangesNothing) {
  form.Editor(2).SetValues("Id", "");
  Click(form.Button11);
  ASSERT_EQ(dialogs.saves.size(), 1u);
  EXPECT_EQ(dialogs.saves[0].path, QDir(home.Path()).filePath("-cteOS.xml"));
  EXPECT_EQ(form.SaveDialog1FileName, QStringLiteral("-cteOS.xml"));
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  EXPECT_TRUE(Log().isEmpty());
}

// The slash in the Id becomes an underscore, so the proposed name stays in the home folder. A
// picked name without an extension gets .xml, and a path into a missing folder fails and is
// logged.
TEST_F(OskatelHandlers, SaveAddsTheExtensionAndKeepsTheNameInItsFolder) {
  form.Editor(2).SetValues("Id", "../CTe1");
  Click(form.Button10);
  dialogs.saveAnswers = {dir.filePath("nota")};
  Click(form.Button11);
  EXPECT_EQ(dialogs.saves[0].path, QDir(home.Path()).filePath(".._CTe1-cteOS.xml"));
  EXPECT_TRUE(QFile::exists(dir.filePath("nota.xml")));
  EXPECT_EQ(Log().last(), SavedLine(dir.filePath("nota.xml")));
  dialogs.saveAnswers = {dir.filePath("no/such/folder/x.xml")};
  Click(form.Button11);
  EXPECT_EQ(Log().last(), kSaveFailed);
}

// Calcular Id prepends CTe on every click, even when the prefix is already there, and an empty Id
// becomes just CTe. Nothing is logged.
TEST_F(OskatelHandlers, CalculateIdPutsThePrefixInFront) {
  form.Editor(2).SetValues("Id", "29250311222333000181670010000012341102030402");
  Click(form.Button2);
  EXPECT_EQ(form.Editor(2).Values("Id"), QStringLiteral("CTe29250311222333000181670010000012341102030402"));
  Click(form.Button2);
  EXPECT_EQ(form.Editor(2).Values("Id"), QStringLiteral("CTeCTe29250311222333000181670010000012341102030402"));
  form.Editor(2).SetValues("Id", "");
  Click(form.Button2);
  EXPECT_EQ(form.Editor(2).Values("Id"), QStringLiteral("CTe"));
  EXPECT_TRUE(Log().isEmpty());
}

// Limpar Campos on the answer tab sets every field row of every editor to 0, leaves Memo4 as it is
// and moves to tab 1. Button14 makes the same move from tab 0.
TEST_F(OskatelHandlers, ClearFieldsFromTheAnswerTab) {
  form.Memo4->setPlainText("resposta");
  form.PageControl25->setCurrentIndex(2);
  Click(form.Button4);
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  for (const cte::gui::ValueListEditor* e : form.Editors().InOrder())
    for (int row = 1; row < e->RowCount(); ++row)
      EXPECT_EQ(e->ValueAt(row), QStringLiteral("0")) << e->objectName().toStdString() << " " << row;
  EXPECT_EQ(form.Memo4->toPlainText(), QStringLiteral("resposta"));
  EXPECT_TRUE(Log().isEmpty());
  form.PageControl25->setCurrentIndex(0);
  Click(form.Button14);
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
}

// A cancelled Abrir keeps the same document object current and stays on tab 1.
TEST_F(OskatelHandlers, OpenCancelledChangesNothing) {
  Click(form.Button10);
  const xmlDocPtr before = CurrentCTeOS.OwnerDocument().DOMDocument();
  Click(form.Button12);
  EXPECT_EQ(dialogs.opens.size(), 1u);
  EXPECT_EQ(form.PageControl25->currentIndex(), 1);
  EXPECT_EQ(Log().size(), 1);
  EXPECT_EQ(CurrentCTeOS.OwnerDocument().DOMDocument(), before);
}

// Non-XML text, an answer document and a missing file are each refused with kOpenFailed. The
// current document stays untouched, though the tab moves to 0.
TEST_F(OskatelHandlers, OpenRefusesWhatIsNoCTeOS) {
  Click(form.Button10);
  const xmlDocPtr before = CurrentCTeOS.OwnerDocument().DOMDocument();
  dialogs.openAnswers = {Fixture("not_xml.txt"), Fixture("ret_autorizado.xml"), dir.filePath("missing.xml")};
  for (int i = 0; i < 3; ++i) Click(form.Button12);
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(Log(), QStringList({kNewLine, kOpenFailed, kOpenFailed, kOpenFailed}));
  EXPECT_EQ(CurrentCTeOS.OwnerDocument().DOMDocument(), before);
}

// Abrir makes the file current without writing to it or to the editors. Salvar then writes the
// editor values over the opened document, while rows that Abrir skips keep the file's own value,
// such as CRT 3.
TEST_F(OskatelHandlers, OpenWritesTheEditorsOverTheFileAndSaveWritesThem) {
  const QByteArray original = ReadFile(Fixture("opened_cteos.xml"));
  dialogs.openAnswers = {Fixture("opened_cteos.xml")};
  Click(form.Button12);
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(LastOpenedFile, Fixture("opened_cteos.xml"));
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), Fixture("opened_cteos.xml"));
  EXPECT_EQ(Log(), QStringList({kOpened}));
  EXPECT_EQ(ReadFile(Fixture("opened_cteos.xml")), original);  // the picked file is not written
  EXPECT_EQ(form.Editor(9).Values("XLgr"), QStringLiteral("AVENIDA SETE DE SETEMBRO "));  // nor the editors

  const QString saved = dir.filePath("aberto.xml");
  dialogs.saveAnswers = {saved};
  Click(form.Button11);
  const QByteArray bytes = ReadFile(saved);
  // The save writes its own XML declaration with UTF-8 encoding.
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes.constData();
  for (const char* fragment : {"<UFPer>SE</UFPer></infPercurso><infPercurso><UFPer>SP</UFPer>",
                               "<dhEmi>10/03/2025 09:30</dhEmi>", "<xMun>SALVADOR\t</xMun>", "<CRT>3</CRT>",
                               "<xNome>VIAÇÃO LITORAL NORDESTE LTDA</xNome>"})
    EXPECT_TRUE(bytes.contains(fragment)) << fragment << "\n" << bytes.constData();
  EXPECT_EQ(Log(), QStringList({kOpened, SavedLine(saved)}));
}

// The second open replaces the first, so the current document's file name is b.xml.
TEST_F(OskatelHandlers, OpeningTwoFilesKeepsTheSecond) {
  QFile::copy(Fixture("opened_cteos.xml"), dir.filePath("a.xml"));
  QFile::copy(Fixture("opened_cteos.xml"), dir.filePath("b.xml"));
  dialogs.openAnswers = {dir.filePath("a.xml"), dir.filePath("b.xml")};
  Click(form.Button12);
  Click(form.Button12);
  EXPECT_EQ(CurrentCTeOS.OwnerDocument().FileName(), dir.filePath("b.xml").toStdString());
  EXPECT_EQ(Log(), QStringList({kOpened, kOpened}));
}

QDateTime Midnight() { return {{2025, 3, 10}, {0, 0, 0}}; }

// At exactly midnight the stamp drops the time part. The fixture's destructor undoes the clock set
// here.
TEST_F(OskatelHandlers, AtMidnightTheLogShowsTheDateAlone) {
  cte::gui::SetClockForTesting(&Midnight);
  Click(form.Button10);
  EXPECT_EQ(Log(), QStringList({"10/03/2025 - Inutilização de Numeração gerado com Sucesso! Clique em \"Salvar\" "
                                "para gerar o arquivo XML referente a Inutilização de Numeração."}));
}

}  // namespace
}  // namespace oskatel
