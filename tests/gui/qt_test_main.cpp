// The main of the GUI test programs: a QApplication under the offscreen
// platform, dates and times pinned to pt_BR in Brazil's time zone, then
// every test.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include "tests/support/brazil_zone.h"

int main(int argc, char** argv) {
  cte::testing::UseBrazilTimeZone();
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Mirendal"));
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  return RUN_ALL_TESTS();
}
