/*
 * Drives the answer tab of the CT-e OS form through its buttons. Button3 opens a picked answer
 * file, lists its values in Memo4 and writes a line to the log in Memo1; Button1 checks the listed
 * answer's code and reports the result in a message. Fake dialogs supply the file names to open
 * and record every message, and a fixed clock makes each log stamp predictable. Each test builds a
 * fresh form, and the fixture's destructor resets the clock and the shared current documents so
 * that nothing reaches the next test.
 */
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "builders/cteos/form/unit1.h"
#include "platform/gui/log_line.h"
#include "platform/gui/xml_view.h"
#include "tests/gui/fake_dialogs.h"
#include "tests/oskatel/test_support.h"

namespace oskatel {
namespace {

using testing::Fixture;

// Every log line in these tests carries this moment, written day/month/year as in kOpened.
QDateTime FixedNow() { return {{2025, 3, 10}, {14, 5, 9}}; }
const QString kOpened = QStringLiteral("10/03/2025 14:05:09 - Arquivo de Inutilização de Numeração carregado com sucesso!");
const QString kOpenFailed = QStringLiteral(
    "10/03/2025 14:05:09 - Erro ao tentar carregar arquivo de Inutilização de Numeração! Selecione a opção "
    "\"Validar\" para mais informações");

// The sixteen Memo4 lines for an authorised answer. The first six belong to the answer itself and
// the last ten to its protocol, as the protocol-less kRejected shows.
const QStringList kAuthorised = {"3.00",
                                 "2",
                                 "29",
                                 "BA-3.00",
                                 "100",
                                 "Autorizado o uso do CT-e",
                                 "3.00",
                                 "CTe129250000001234",
                                 "2",
                                 "BA-3.00",
                                 "29250311222333000181670010000012341102030402",
                                 "2025-03-10T09:31:12-03:00",
                                 "129250000001234",
                                 "pTNwmz1t0Wf4FHjfdL7rWJvQbks=",
                                 "100",
                                 "Autorizado o uso do CT-e"};
// An answer without a protocol still fills sixteen lines. The last ten stay empty, so each value
// keeps its position.
const QStringList kRejected = {"3.00", "2", "29", "BA-3.00", "215", "Rejeição: Falha no schema XML",
                               "",     "",  "",   "",        "",    "",
                               "",     "",  "",   ""};

class OskatelAnswerTab : public ::testing::Test {
 protected:
  // Installs FixedNow as the clock that the log lines read.
  OskatelAnswerTab() { cte::gui::SetClockForTesting(&FixedNow); }
  ~OskatelAnswerTab() override {
    // The global clock and the shared current documents outlive this form, so they are cleared
    // here. Otherwise they would carry into the next test.
    cte::gui::SetClockForTesting(nullptr);
    CurrentRetCTeOS = {};
    CurrentCTeOS = {};
  }
  // Queues file as the fake open dialog's answer, then clicks the answer tab's Abrir.
  void Open(const QString& file) {
    dialogs.openAnswers = {file};
    QTest::mouseClick(form.Button3, Qt::LeftButton);
  }
  // Clicks Testa Retorno and returns the text of the last message. If no message was raised, the
  // first expectation fails and an empty string is returned rather than reading from an empty
  // list.
  QString TestReturn() {
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_FALSE(dialogs.messages.empty());
    if (dialogs.messages.empty()) return {};
    EXPECT_EQ(dialogs.messages.back().title, QStringLiteral("Oskatel"));
    return dialogs.messages.back().text;
  }
  QStringList Answer() const { return cte::gui::MemoLines(form.Memo4); }
  QStringList Log() const { return cte::gui::MemoLines(form.Memo1); }

  cte::gui::testing::FakeDialogs dialogs;
  TForm1 form;
};

// Opening from another tab switches to tab 0, where WebBrowser1 shows the opened file.
TEST_F(OskatelAnswerTab, OpenListsTheSixteenValues) {
  form.PageControl25->setCurrentIndex(2);
  Open(Fixture("ret_autorizado.xml"));
  EXPECT_EQ(Answer(), kAuthorised);
  EXPECT_EQ(form.PageControl25->currentIndex(), 0);
  EXPECT_EQ(form.WebBrowser1->CurrentFile(), Fixture("ret_autorizado.xml"));
  EXPECT_EQ(Log(), QStringList({kOpened}));
  EXPECT_EQ(TestReturn(), QStringLiteral("Autorizado o uso do CT-e"));
}

// A second open appends its sixteen lines after the first's instead of replacing them, so Memo4
// ends with 32 lines.
TEST_F(OskatelAnswerTab, AnswerWithoutProtocolAndTwoAnswersInTurn) {
  Open(Fixture("ret_rejeitado.xml"));
  EXPECT_EQ(Answer(), kRejected);
  EXPECT_EQ(TestReturn(), QStringLiteral("Rejeição: Falha no schema XML"));
  Open(Fixture("ret_autorizado.xml"));
  EXPECT_EQ(Answer(), kRejected + kAuthorised);
  EXPECT_EQ(Log(), QStringList({kOpened, kOpened}));
}

// A CT-e OS, an answer without its namespace and a non-XML file are each refused. Memo4 keeps its
// text, each attempt logs kOpenFailed, and no answer becomes current.
TEST_F(OskatelAnswerTab, OpenRefusesWhatIsNoAnswer) {
  form.Memo4->setPlainText("antes");
  for (const char* name : {"opened_cteos.xml", "ret_sem_namespace.xml", "not_xml.txt"}) Open(Fixture(name));
  EXPECT_EQ(Answer(), QStringList({"antes"}));
  EXPECT_EQ(Log(), QStringList({kOpenFailed, kOpenFailed, kOpenFailed}));
  EXPECT_TRUE(CurrentRetCTeOS.IsNull());
}

// With no queued answer, the fake open dialog acts as cancelled. It is asked once, and the tab,
// Memo4 and the log stay as they were.
TEST_F(OskatelAnswerTab, OpenCancelledChangesNothing) {
  form.PageControl25->setCurrentIndex(2);
  QTest::mouseClick(form.Button3, Qt::LeftButton);
  EXPECT_EQ(dialogs.opens.size(), 1u);
  EXPECT_EQ(form.PageControl25->currentIndex(), 2);
  EXPECT_TRUE(Answer().isEmpty());
  EXPECT_TRUE(Log().isEmpty());
}

// The same error appears with no answer loaded and with a cStat holding letters instead of digits.
// Each click raises exactly one message.
TEST_F(OskatelAnswerTab, TestReturnFailsWithoutAnIntegerCode) {
  EXPECT_EQ(TestReturn(), QStringLiteral("Erro ao testar campo CStat"));  // no answer yet
  Open(Fixture("ret_sem_codigo.xml"));                                   // cStat "1OO"
  EXPECT_EQ(TestReturn(), QStringLiteral("Erro ao testar campo CStat"));
  EXPECT_EQ(dialogs.messages.size(), 2u);
}

}  // namespace
}  // namespace oskatel
