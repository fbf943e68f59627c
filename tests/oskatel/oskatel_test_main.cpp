// The main of Oskatel's tests: a QApplication under the offscreen platform
// named as the program, dates and times pinned to pt_BR, then every test.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oskatel"));
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  return RUN_ALL_TESTS();
}
