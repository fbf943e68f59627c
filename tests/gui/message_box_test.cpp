// The real message box on the smallest screen people use (the offscreen
// platform's 800x600). A text that names a long folder without blanks, and
// the command that names it again, wraps inside the folder's name: the box
// stays inside the screen, its label shows every line whole, and the box's
// text is still the text as given (what Ctrl+C copies of it).
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gui/dialogs.h"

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
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(CurrentDialogs().Message(nullptr, MsgKind::Error, QStringLiteral("Polvenir"), text), MsgResult::Ok);
  EXPECT_TRUE(shown);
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
