/*
 * Checks the form's save, print, clear, random-code and pointer-help handlers by clicking its
 * buttons, while fake dialogs record each save, open and message box and give back preset answers.
 * The fixture puts in a fixed clock, so every log line and suggested file name can be compared
 * exactly. The fixture's destructor clears the global current document and last build failure, so
 * no test's state carries into the next save. A temporary folder holds the files that saves write.
 */
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "builders/cte/form/help_texts.h"
#include "builders/cte/form/unit1.h"
#include "platform/gui/log_line.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"
#include "tests/gui/fake_dialogs.h"

namespace mirendal {
namespace {

// Saturday 12 December 2020, 04:15:30.
QDateTime FixedNow() { return {{2020, 12, 12}, {4, 15, 30}}; }
// FixedNow written as day/month/year with seconds; every log line is this stamp followed by " - ".
const QString kStamp = QStringLiteral("12/12/2020 04:15:30");

class HandlersTest : public ::testing::Test {
 protected:
  // This body runs after the members are built, but the handlers read the clock only when a button
  // is clicked, so the fixed time covers every click.
  HandlersTest() { cte::gui::SetClockForTesting(&FixedNow); }
  // CurrentCTe and LastBuildFailure are globals that the save handler reads; leaving them set
  // would let one test's document or failed build change the next test's save.
  ~HandlersTest() override {
    cte::gui::SetClockForTesting(nullptr);
    CurrentCTe = {};
    LastBuildFailure.clear();
  }
  QStringList Log() const { return cte::gui::MemoLines(form.Memo1); }

  // Declared before the form, so the fakes are built before it and destroyed after it.
  cte::gui::testing::FakeDialogs dialogs;
  TForm1 form;
  QTemporaryDir dir;
};

// With no save answer queued, the save dialog counts as cancelled. The suggested name comes from
// FixedNow: day and month 1212, the weekday sábado, the time 041530, then "-cte.xml".
TEST_F(HandlersTest, SaveSuggestsTheDatedNameAndCancelChangesNothing) {
  form.PageControl1->setCurrentIndex(2);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_EQ(dialogs.saves.size(), 1u);
  EXPECT_TRUE(dialogs.saves[0].path.endsWith(QStringLiteral("/1212sábado-041530-cte.xml")));
  EXPECT_EQ(dialogs.saves[0].filter, QStringLiteral("Arquivos XML (*.xml)"));
  EXPECT_EQ(form.SaveDialog1FileName, QStringLiteral("1212sábado-041530-cte.xml"));
  // Cancelling leaves the page as it was; compare the failed save below, which moves to page 0.
  EXPECT_EQ(form.PageControl1->currentIndex(), 2);
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_TRUE(dialogs.messages.empty());
}

// No document is current, so the save fails even though a path was answered, and no file is
// created.
TEST_F(HandlersTest, SaveWithoutADocumentLogsTheFailure) {
  const QString path = dir.filePath("sem.xml");
  dialogs.saveAnswers = {path};
  form.PageControl1->setCurrentIndex(2);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_EQ(form.PageControl1->currentIndex(), 0);
  EXPECT_EQ(Log(), QStringList({kStamp + " - Erro ao tentar Salvar Conhecimento de Transporte Eletrônico!"}));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(HandlersTest, SaveWritesTheDocumentAndShowsIt) {
  CurrentCTe = cte_v300::NewCTe();
  CurrentCTe.Get_InfCte().Set_Versao("3.00");
  // A path without an extension ends up saved as path + ".xml".
  const QString path = dir.filePath("nota");  // the dialog's default extension is added
  dialogs.saveAnswers = {path};
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  const QString saved = path + ".xml";
  QFile f(saved);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The saved bytes hold the root in the CT-e namespace with the version set above.
  EXPECT_TRUE(
      f.readAll().contains("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"3.00\"/></CTe>"));
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), saved);
  EXPECT_TRUE(form.WebBrowser1->ShowsTree());
  EXPECT_EQ(Log(), QStringList({kStamp + " - Arquivo de Conhecimento de Transporte Eletrônico (" + saved +
                                ") salvo com sucesso!"}));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text,
            QStringLiteral("Arquivo de CTe salvo com sucesso.\r\nAtenção: Para transmitir arquivos de CTe é preciso "
                           "antes assinar e gerar um arquivo de Lote contendo uma ou mais CTe assinados\r\nConsulte o "
                           "demo localizado na pasta Geracao_XML\\enviCTe para informações sobre geração de lotes de "
                           "CTe"));
  // The document stays current and saves again.
  dialogs.saveAnswers = {dir.filePath("outra.xml")};
  // The second save writes the same current document again and adds one more log line.
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(dir.filePath("outra.xml")));
  EXPECT_EQ(Log().size(), 2);
}

TEST_F(HandlersTest, SaveToAnUnwritablePlaceLogsTheFailure) {
  CurrentCTe = cte_v300::NewCTe();
  // The parent folders do not exist, so the write fails and only the log reports it; no message
  // box is shown.
  dialogs.saveAnswers = {dir.filePath("no/such/folder/x.xml")};
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_EQ(Log(), QStringList({kStamp + " - Erro ao tentar Salvar Conhecimento de Transporte Eletrônico!"}));
  EXPECT_TRUE(dialogs.messages.empty());
}

// The file a person picks keeps what protects it: a link still names the
// same file, a private file stays private, a read-only one is not written.
TEST_F(HandlersTest, SaveKeepsLinksModesAndReadOnlyFiles) {
  namespace fs = std::filesystem;
  CurrentCTe = cte_v300::NewCTe();
  CurrentCTe.Get_InfCte().Set_Versao("3.00");
  // Uses std::filesystem so the test can make a symlink and set exact permission bits that Qt's
  // file API does not set directly.
  const fs::path base = dir.path().toStdString();
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto write = [](const fs::path& p, const std::string& bytes, fs::perms mode) {
    std::ofstream(p, std::ios::binary) << bytes;
    fs::permissions(p, mode);
  };
  const std::string saved = "<infCte versao=\"3.00\"/>";

  // A 0600 target behind a relative symlink: the save must write through the link, leave link.xml
  // a link and keep the target's mode.
  write(base / "real.xml", "old", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real.xml", base / "link.xml");
  dialogs.saveAnswers = {QString::fromStdString((base / "link.xml").string())};
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_TRUE(fs::is_symlink(base / "link.xml"));
  EXPECT_NE(read(base / "real.xml").find(saved), std::string::npos);
  EXPECT_EQ(fs::status(base / "real.xml").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The success line names the path as picked (the link), not its target.
  EXPECT_TRUE(Log().last().endsWith(QStringLiteral("link.xml) salvo com sucesso!"))) << Log().last().toStdString();

  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  // A read-only file: the save fails, the old bytes and mode stay, and only the failure line is
  // logged.
  write(base / "protegido.xml", "old", readOnly);
  dialogs.saveAnswers = {QString::fromStdString((base / "protegido.xml").string())};
  dialogs.messages.clear();
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_EQ(read(base / "protegido.xml"), "old");
  EXPECT_EQ(fs::status(base / "protegido.xml").permissions() & fs::perms::all, readOnly);
  EXPECT_EQ(Log().last(), kStamp + " - Erro ao tentar Salvar Conhecimento de Transporte Eletrônico!");
  EXPECT_TRUE(dialogs.messages.empty());
  // Every entry here ends in .xml (link.xml as well), so a leftover temporary file with any other
  // name fails this check.
  for (const auto& entry : fs::directory_iterator(base))  // no temporary file left beside them
    EXPECT_TRUE(entry.path().extension() == ".xml") << entry.path();
}

// With no open answers queued, both dialogs are cancelled; the form keeps the second caption as
// its dialog title.
TEST_F(HandlersTest, PrintOnlyAsksForTwoFiles) {
  QTest::mouseClick(form.Button4, Qt::LeftButton);  // both dialogs cancelled
  ASSERT_EQ(dialogs.opens.size(), 2u);
  EXPECT_EQ(dialogs.opens[0].caption, QStringLiteral("Selecione o XML do CTe..."));
  EXPECT_EQ(dialogs.opens[1].caption, QStringLiteral("Selecione a logomarca do cliente..."));
  EXPECT_EQ(form.OpenDialog1Title, QStringLiteral("Selecione a logomarca do cliente..."));
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_TRUE(dialogs.messages.empty());
}

// The clear button fills every value row from row 1 on with "0", moves to page 1, and leaves the
// key edits and the log alone.
TEST_F(HandlersTest, ClearFieldsSetsEveryRowOfEveryEditorToZero) {
  form.Edit1->setText(QStringLiteral("chave"));
  form.Edit2->setText(QStringLiteral("7"));
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  EXPECT_EQ(form.PageControl1->currentIndex(), 1);
  for (cte::gui::ValueListEditor* e : form.Editors().InOrder())
    for (int row = 1; row < e->RowCount(); ++row)
      EXPECT_EQ(e->ValueAt(row), QStringLiteral("0")) << e->objectName().toStdString() << " " << row;
  // Editor 22 repeats some keys; each repeat is zeroed in place, and the row count stays at five.
  EXPECT_EQ(form.Editor(22).RowCount(), 5);  // the repeated keys got "0" too, and no row was added
  EXPECT_EQ(form.Edit1->text(), QStringLiteral("chave"));
  EXPECT_EQ(form.Edit2->text(), QStringLiteral("7"));
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(HandlersTest, GenerateCCTWritesAtMostEightDigits) {
  // Either "0" or one to eight digits with no leading zero; twenty clicks sample the random code.
  const QRegularExpression digits(QStringLiteral("^(0|[1-9][0-9]{0,7})$"));
  for (int i = 0; i < 20; ++i) {
    QTest::mouseClick(form.Button6, Qt::LeftButton);
    EXPECT_TRUE(digits.match(form.Editor(1).Values(QStringLiteral("cCT"))).hasMatch());
  }
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(HandlersTest, PointerOverTheButtonsShowsTheirHelp) {
  // Sends a move event straight to the widget at local (5,5), with its global position worked out,
  // so no real pointer is needed.
  auto move = [](QWidget* w) {
    QMouseEvent e(QEvent::MouseMove, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  };
  move(form.Button1);
  EXPECT_EQ(cte::gui::MemoLines(form.Memo3), Button1HelpLines());
  move(form.Button4);
  EXPECT_EQ(cte::gui::MemoLines(form.Memo3), Button4HelpLines());
  // The fourth help line is checked exactly, trailing blank included.
  EXPECT_EQ(cte::gui::MemoLines(form.Memo3)[3],
            QStringLiteral("para facilitar e agilizar a consulta da NF-e na Internet e a respectiva confirmação de "
                           "informações "));
}

}  // namespace
}  // namespace mirendal
