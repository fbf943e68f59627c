// The programs' application object: Qt's standard windows (buttons, message
// boxes, file dialogs, the password box) read in Brazilian Portuguese.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "platform/gui/error_handler.h"
#include "platform/gui/qt_translations.h"

namespace cte::gui {
namespace {

// Collects the caption of every push button under the widget with the '&' mnemonic markers
// stripped, so "&Cancelar" compares equal to "Cancelar".
QStringList ButtonTexts(const QWidget& w) {
  QStringList texts;
  for (const QPushButton* b : w.findChildren<QPushButton*>()) texts << b->text().remove(u'&');
  return texts;
}

TEST(ProgramApplication, StandardWindowsSpeakPortuguese) {
  // Save is requested alongside Cancel so that both button-box captions are checked against their
  // Portuguese forms.
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
  EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove(u'&'), QStringLiteral("Salvar"));

  QMessageBox message;
  message.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_TRUE(ButtonTexts(message).contains(QStringLiteral("Cancelar")));

  QFileDialog files;
  // Qt's own dialog is forced here, since a native dialog has no QPushButton children for
  // ButtonTexts to find.
  files.setOption(QFileDialog::DontUseNativeDialog);
  files.setAcceptMode(QFileDialog::AcceptSave);
  EXPECT_TRUE(ButtonTexts(files).contains(QStringLiteral("Cancelar"))) << ButtonTexts(files).join(",").toStdString();

  QInputDialog passphrase;
  passphrase.setTextEchoMode(QLineEdit::Password);
  passphrase.show();
  EXPECT_TRUE(ButtonTexts(passphrase).contains(QStringLiteral("Cancelar")));
}

TEST(ProgramApplication, TranslationsAreInstalledOnce) {
  // Called again after the application object has run; the count of one expects the repeated call
  // to add no second translator.
  EXPECT_TRUE(InstallQtTranslations());
  EXPECT_EQ(qApp->findChildren<QTranslator*>().size(), 1);
}

}  // namespace
}  // namespace cte::gui

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The program's own application object rather than a bare QApplication, so the tests see the
  // translations it installs.
  cte::gui::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
