// The main of the query tools' form tests: a QApplication under the
// offscreen platform named as the tool, dates and times pinned to pt_BR in
// Brazil's time zone.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include "tests/support/brazil_zone.h"

int main(int argc, char** argv) {
  cte::testing::UseBrazilTimeZone();
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral(CTE_APP_NAME));
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  return RUN_ALL_TESTS();
}
