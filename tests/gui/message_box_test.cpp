// A library's windows on the smallest screen people use (the offscreen
// platform, with one screen of 800x600), as a host's own application shows
// them to nobody. The real message box: a text that names a long folder
// without blanks, and the command that names it again, wraps inside the
// folder's name: the box stays inside the screen, its label shows every line
// whole, and the box's text is still the text as given (what Ctrl+C copies
// of it). The report's preview fills the screen with every button in sight.
// The real password window, and a file window opened from it, left
// unanswered, come back cancelled within the bound, each with its line; a
// host that answers the question over the PDF's file window a moment after
// it opens finds it open, and the PDF is written.
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/dialogs.h"
#include "platform/report/report_project.h"
#include "platform/report/report_setup_dialog.h"
#include "platform/report/report_windows.h"
#include "tests/report/test_support.h"
#include "tests/support/special_files.h"

namespace cte::gui {
namespace {

TEST(MessageBox, ALongPathWithoutBlanksWrapsInsideTheSmallestScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_EQ(screen->size(), QSize(800, 600));
  QString folder = QStringLiteral("/home/");
  while (folder.size() < 150) folder += QStringLiteral("transportadora_exemplo_de_cargas_");
  folder.truncate(150);
  const QString lines = "Error: A pasta de certificados \"" + folder +
                        "\" está aberta a outros usuários.\nCorrija com: chmod 700 '" + folder + "'";
  QString text = lines;
  text.replace(u'\n', QStringLiteral("\r\n"));  // as the libraries join lines

  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !QTest::qWaitForWindowExposed(box)) return;
    shown = true;
    EXPECT_EQ(box->windowTitle(), "Polvenir");
    EXPECT_EQ(box->text(), lines);
    const QRect frame = box->frameGeometry();
    EXPECT_TRUE(screen->availableGeometry().contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    QList<QLabel*> showing;
    for (QLabel* label : box->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == lines) showing.append(label);
    ASSERT_EQ(showing.size(), 1);
    const QLabel* label = showing.front();
    EXPECT_TRUE(box->rect().contains(label->geometry()));
    // What the label needs to show its widest line, and all its lines.
    EXPECT_LE(label->minimumSizeHint().width(), label->width());
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    // Measured apart from the label's own sums: every character on a line
    // within its width, so each paragraph takes at least one line per
    // label-width of its characters (a wrap at blanks only would run the
    // folder's name past the edge, on fewer lines).
    const QFontMetricsF metrics(label->font());
    int lineCount = 0;
    for (const QString& paragraph : lines.split(u'\n'))
      lineCount += std::max(1, static_cast<int>(std::ceil(metrics.horizontalAdvance(paragraph) / label->width())));
    EXPECT_GE(label->height(), lineCount * metrics.height()) << lineCount << " lines in " << label->height() << " px";
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(CurrentDialogs().Message(nullptr, MsgKind::Error, QStringLiteral("Polvenir"), text), MsgResult::Ok);
  EXPECT_TRUE(shown);
}

// A box given far more than a screen holds (a refusal that quoted a whole
// value of a document, lines past counting) lays out only what fits: its
// text is cut, with "...", and it shows inside the screen. Its line on
// standard error is cut alike.
TEST(MessageBox, AHugeTextIsCutToWhatTheSmallestScreenShows) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QString word = QStringLiteral("transportadora ");
  struct Case { const char* why; QString text; } cases[] = {
      {"one line of 300 KB", "Error: O Id \"" + QString(300 * 1024, u'a') + "\" não é um identificador válido."},
      {"20,000 lines", word.repeated(1).append(u'\n').repeated(20000)},
      {"a character of two units at the cut", QString(kShownCharacters - 1, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") +
                                                  QString(100, u'b')},
  };
  for (const Case& c : cases) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !QTest::qWaitForWindowExposed(box)) return;
      shown = true;
      const QString text = box->text();
      EXPECT_LE(text.size(), kShownCharacters + 3) << c.why;
      EXPECT_LE(text.count(u'\n'), kShownLines) << c.why;
      EXPECT_TRUE(text.endsWith(QStringLiteral("..."))) << c.why;
      EXPECT_TRUE(c.text.startsWith(text.chopped(3))) << c.why;
      EXPECT_FALSE(text.chopped(3).back().isHighSurrogate()) << c.why;
      EXPECT_TRUE(screen->availableGeometry().contains(box->frameGeometry())) << c.why;
      box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(CurrentDialogs().Message(nullptr, MsgKind::Error, QStringLiteral("Polvenir"), c.text), MsgResult::Ok);
    EXPECT_TRUE(shown) << c.why;
    const std::string line = StandardErrorLine(c.text);
    EXPECT_LE(line.size(), LibraryName().size() + 2 + 3 * (kShownCharacters + 3 + 2 * kShownLines)) << c.why;
  }
}

// The preview opens as large as the screen's available area, not at Qt's
// two thirds of it, where the print button hid behind the tool bar's
// extension ("»").
TEST(ReportPreview, FillsTheSmallestScreenWithEveryButtonInSight) {
  char folder[] = "/tmp/message_box_test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string projectFile = std::string(folder) + "/Teste.rav";
  std::ofstream(projectFile) << "<reportProject><report name=\"Report1\" size=\"9\">"
                                "<text x=\"10\" y=\"10\" w=\"80\" h=\"6\">Visualização</text></report></reportProject>";
  const report::Project project = report::LoadProjectFile(projectFile);
  std::filesystem::remove_all(folder);

  bool shown = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* window = QApplication::activeModalWidget();
    if (auto* setup = qobject_cast<report::ReportSetupDialog*>(window)) {
      setup->SetChoice(report::Destination::Preview);
      setup->accept();
      return;
    }
    auto* preview = qobject_cast<QPrintPreviewDialog*>(window);
    if (!preview || !QTest::qWaitForWindowExposed(preview)) return;
    poll.stop();
    shown = true;
    const QRect area = preview->screen()->availableGeometry(), frame = preview->frameGeometry();
    EXPECT_EQ(area.size(), QSize(800, 600));
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_GE(frame.width(), area.width() - 20);
    EXPECT_GE(frame.height(), area.height() - 40);
    for (QToolBar* bar : preview->findChildren<QToolBar*>()) {
      auto* extension = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
      EXPECT_FALSE(extension && extension->isVisible()) << "a button of the tool bar is behind its extension";
      for (QAction* action : bar->actions()) {
        QWidget* button = bar->widgetForAction(action);
        if (action->isSeparator() || !button) continue;
        EXPECT_TRUE(button->isVisible() && bar->rect().contains(button->geometry())) << action->text().toStdString();
      }
    }
    preview->reject();
  });
  poll.start(20);
  report::WindowOutput windows;
  cte::testing::Watchdog watchdog("the preview", std::chrono::seconds(60));
  windows.Show(project, project.reports.at(0), report::ReportParams(), "");
  EXPECT_TRUE(shown);
}

// A host's own application that shows windows to nobody: the real password
// window, and a file window opened from it, both left unanswered, come back
// cancelled within the bound and a few seconds, and each says on standard
// error what it asks, that nobody sees it and when it closes.
TEST(UnansweredWindows, APasswordWindowAndAFileWindowOpenedFromItComeBackCancelled) {
  ASSERT_TRUE(WindowsShownToNobody());
  QString file = QStringLiteral("nada ainda");
  bool fileUnanswered = false;
  QTimer::singleShot(0, [&] {
    UnansweredWindows watch;
    file = CurrentDialogs().OpenFileName(nullptr, QStringLiteral("Selecione o certificado"), QString(), QString());
    fileUnanswered = watch.Any();
  });
  ::testing::internal::CaptureStderr();
  const auto started = std::chrono::steady_clock::now();
  std::optional<QString> typed;
  UnansweredWindows watch;
  {
    cte::testing::Watchdog watchdog("a password window nobody answers", std::chrono::seconds(60));
    // A file's name that QString::arg would take for places to fill.
    typed = CurrentDialogs().Passphrase(nullptr, QStringLiteral("Senha do certificado \"/loja/empresa%1%2.pfx\":"));
  }
  const auto took = std::chrono::steady_clock::now() - started;
  std::string told;  // our lines, not Qt's own
  std::istringstream captured(::testing::internal::GetCapturedStderr());
  for (std::string line; std::getline(captured, line);)
    if (line.rfind("message_box_test: ", 0) == 0) told += line + "\n";
  EXPECT_FALSE(typed);
  EXPECT_TRUE(watch.Any());
  EXPECT_EQ(file, QString());
  EXPECT_TRUE(fileUnanswered);
  EXPECT_LT(took, kUnansweredWindowBound + std::chrono::seconds(5));
  EXPECT_EQ(told,
            "message_box_test: A janela \"Senha\", aberta onde ninguém a vê (plataforma \"offscreen\" do Qt), pede: "
            "Senha do certificado \"/loja/empresa%1%2.pfx\". Sem resposta em 10 segundos ela se fecha, como se "
            "cancelada. Onde ninguém vê as janelas, use um certificado cuja chave não tenha senha (o README, em "
            "\"Your A1 certificate\", mostra como guardá-lo assim).\n"
            "message_box_test: A janela \"Selecione o certificado\" espera um nome de arquivo, aberta onde ninguém a "
            "vê; sem resposta em 10 segundos ela se fecha, como se cancelada.\n");
}

// A question a window of ours opens (the file window's "already exists"
// before it writes over a file), asked while whoever answers the file
// window is still in its answer: nobody answers it. It says on standard
// error what it asks and when it closes, closes as cancelled after its
// wait, and the file window then closes unanswered too, giving no name.
TEST(UnansweredWindows, AQuestionAWindowOfOursOpensClosesUnansweredToo) {
  ASSERT_TRUE(WindowsShownToNobody());
  char folder[] = "/tmp/message_box_test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string existing = std::string(folder) + "/existe.pdf";
  std::ofstream(existing) << "antigo";
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      answer.stop();
      static_cast<QDialog*>(files)->accept();  // asks whether to write over the file, and waits here
    }
  });
  answer.start(20);
  ::testing::internal::CaptureStderr();
  const auto started = std::chrono::steady_clock::now();
  UnansweredWindows watch;
  QString chosen = QStringLiteral("nada ainda");
  {
    cte::testing::Watchdog watchdog("a question nobody answers", std::chrono::seconds(60));
    chosen = CurrentDialogs().SaveFileName(nullptr, QStringLiteral("Salvar"), QString::fromStdString(existing),
                                           QStringLiteral("Arquivos PDF (*.pdf)"));
  }
  const auto took = std::chrono::steady_clock::now() - started;
  std::vector<std::string> told;
  std::istringstream captured(::testing::internal::GetCapturedStderr());
  for (std::string line; std::getline(captured, line);)
    if (line.rfind("message_box_test: ", 0) == 0) told.push_back(line);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(chosen, QString());
  EXPECT_TRUE(watch.Any());
  EXPECT_GE(took, kUnansweredWindowBound);
  EXPECT_LT(took, 2 * kUnansweredWindowBound + std::chrono::seconds(5));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], "message_box_test: A janela \"Salvar\" espera um nome de arquivo, aberta onde ninguém a vê; sem "
                     "resposta em 10 segundos ela se fecha, como se cancelada.");
  const std::string asks = "message_box_test: A janela \"Salvar\" pergunta, aberta onde ninguém a vê: \"existe.pdf ";
  EXPECT_EQ(told[1].rfind(asks, 0), 0u) << told[1];
  EXPECT_TRUE(told[1].ends_with("?\"; sem resposta em 10 segundos ela se fecha, como se cancelada.")) << told[1];
}

// A host that answers windows itself answers each a moment after it opens,
// as a person would: the DACTE's PDF file window, given the name of a file
// that is there, and then the question it asks before writing over it. The
// question has its own wait, so the host's answer finds it open, and the
// PDF is written over the old file; nothing is told as unanswered.
TEST(AnsweredWindows, TheQuestionOverThePdfWindowWaitsForTheHostsAnswer) {
  ASSERT_TRUE(WindowsShownToNobody());
  cte::testing::TempDir folder;
  const std::string projectFile = folder.File("Teste.rav"), existing = folder.File("existe.pdf");
  std::ofstream(projectFile) << "<reportProject><report name=\"Report1\" size=\"9\">"
                                "<text x=\"10\" y=\"10\" w=\"80\" h=\"6\">Escrito por cima</text></report>"
                                "</reportProject>";
  std::ofstream(existing) << "antigo";
  const report::Project project = report::LoadProjectFile(projectFile);

  constexpr auto kMoment = std::chrono::milliseconds(800);
  bool fileAnswered = false, questionAnswered = false;
  std::optional<std::chrono::steady_clock::time_point> questionSeen;
  QTimer host;
  QObject::connect(&host, &QTimer::timeout, [&] {
    QWidget* window = QApplication::activeModalWidget();
    if (auto* setup = qobject_cast<report::ReportSetupDialog*>(window)) {
      setup->SetChoice(report::Destination::Pdf);
      setup->accept();
    } else if (auto* files = qobject_cast<QFileDialog*>(window); files && !fileAnswered) {
      fileAnswered = true;
      // The whole path typed where a person types the name.
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString(existing));
      // Queued: it asks whether to write over the file and waits there, and
      // a timer is not run again while its own call has not returned.
      QMetaObject::invokeMethod(files, [files] { static_cast<QDialog*>(files)->accept(); }, Qt::QueuedConnection);
    } else if (auto* question = qobject_cast<QMessageBox*>(window); question && !questionAnswered) {
      if (!questionSeen) questionSeen = std::chrono::steady_clock::now();
      if (std::chrono::steady_clock::now() - *questionSeen < kMoment) return;
      questionAnswered = true;
      question->button(QMessageBox::Yes)->click();
    }
  });
  host.start(20);
  UnansweredWindows watch;
  std::string failure;
  {
    cte::testing::Watchdog watchdog("the host's answers", std::chrono::seconds(60));
    try {
      report::WindowOutput().Show(project, project.reports.at(0), report::ReportParams(), "");
    } catch (const report::ReportError& e) {
      failure = e.what();
    }
  }
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(fileAnswered);
  EXPECT_TRUE(questionAnswered);
  EXPECT_FALSE(watch.Any());
  EXPECT_NE(cte::testing::PdfText(existing).find("Escrito por cima"), std::string::npos);
}

}  // namespace
}  // namespace cte::gui

// Qt's offscreen platform with one screen of 800x600.
int main(int argc, char** argv) {
  char config[] = "/tmp/message_box_test-XXXXXX";
  const int fd = mkstemp(config);
  if (fd < 0) return 2;
  const std::string screens = R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 800, "height": 600}]})";
  const bool written = write(fd, screens.data(), screens.size()) == static_cast<ssize_t>(screens.size());
  close(fd);
  if (!written) return 2;
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + std::string(config)).c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  unlink(config);
  return result;
}
