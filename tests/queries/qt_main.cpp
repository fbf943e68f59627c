// The main of the query tools' form tests: a QApplication under the
// offscreen platform named as the tool, dates and times pinned to pt_BR.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral(CTE_APP_NAME));
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  return RUN_ALL_TESTS();
}
