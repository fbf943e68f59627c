/*
 * Checks three pieces of the platform's error handling: the full stop DefaultErrorText adds to a
 * message, ConnectHandler turning an exception thrown in a slot into an error box without ending
 * the program, and AppendLog's time-stamped lines. A FakeDialogs alive for the test records each
 * box instead of showing it. The log test swaps in a fixed clock and puts the real one back
 * afterwards.
 */
#include "platform/gui/error_handler.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/gui/log_line.h"
#include "tests/gui/fake_dialogs.h"

namespace cte::gui {
namespace {

TEST(DefaultErrorText, AddsAFullStopAsThePlatformDid) {
  struct Case {
    const char* message;
    const char* want;
  } cases[] = {
      {"Catastrophic failure", "Catastrophic failure."},
      {"'x' is not a valid date and time", "'x' is not a valid date and time."},
      {"-6  ERRO: CNPJ Inválido!", "-6  ERRO: CNPJ Inválido!"},  // "!" sorts before "."
      {"Já terminou.", "Já terminou."},
      {"", ""},
  };
  // Streaming the message names the failing row, since every case runs in one test.
  for (const Case& c : cases)
    EXPECT_EQ(DefaultErrorText(QString::fromUtf8(c.message)), QString::fromUtf8(c.want)) << c.message;
}

class Form : public QWidget {
 public:
  int calls = 0;
  void Fails() {
    ++calls;
    throw std::runtime_error("Catastrophic failure");
  }
  // Throws an int, which does not derive from std::exception, so the handler cannot read a message
  // from it.
  void FailsOddly() { throw 42; }
};

TEST(ConnectHandler, AFailureShowsTheErrorBoxAndTheProgramGoesOn) {
  testing::FakeDialogs dialogs;
  Form form;
  auto* button = new QPushButton(&form);
  auto* odd = new QPushButton(&form);
  ConnectHandler(button, &QPushButton::clicked, &form, &Form::Fails);
  ConnectHandler(odd, &QPushButton::clicked, &form, &Form::FailsOddly);
  // Fails is clicked twice and FailsOddly once; calls == 2 shows the second click still reached
  // Fails after the first one threw.
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(odd, Qt::LeftButton);
  EXPECT_EQ(form.calls, 2);
  ASSERT_EQ(dialogs.messages.size(), 3u);
  EXPECT_EQ(dialogs.messages[0].kind, MsgKind::Error);
  EXPECT_EQ(dialogs.messages[0].title, QCoreApplication::applicationName());
  // The box shows DefaultErrorText of the exception's what(), with the full stop added.
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Catastrophic failure."));
  // An exception that carries no message gets this fixed text instead.
  EXPECT_EQ(dialogs.messages[2].text, QStringLiteral("Falha desconhecida."));
}

QDateTime FixedNow() { return {{2026, 12, 13}, {8, 5, 1}}; }

TEST(LogLine, DateBlankTimeThenTheText) {
  // AppendLog reads the time through this hook, so the expected lines are exact; passing nullptr
  // below restores the real clock for later tests.
  SetClockForTesting(&FixedNow);
  QPlainTextEdit memo;
  AppendLog(&memo, QStringLiteral(" - primeira"));
  AppendLog(&memo, QStringLiteral(" -CT-e"));
  // Each call adds its own line, and the text is appended as given, leading blank included, after
  // "dd/MM/yyyy HH:mm:ss".
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("13/12/2026 08:05:01 - primeira\n13/12/2026 08:05:01 -CT-e"));
  SetClockForTesting(nullptr);
}

}  // namespace
}  // namespace cte::gui
