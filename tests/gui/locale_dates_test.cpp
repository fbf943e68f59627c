/*
 * Tests the locale-aware date and time text of the GUI: which forms ReadDateTime and ReadTime
 * accept in pt_BR and en_US, the EConvertError they raise otherwise, the fixed patterns that
 * ignore the locale, the weekday-bearing save name, and DateTimeText, whose output must read back
 * through ReadDateTime in any locale. kBR and kUS are shared by all the tests.
 */
#include "platform/gui/locale_dates.h"

#include <gtest/gtest.h>

namespace cte::gui {
namespace {

const QLocale kBR(QLocale::Portuguese, QLocale::Brazil);
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

// Each case pairs a text and a locale with the exact QDateTime expected, milliseconds included
// where given.
TEST(ReadDateTime, AcceptsTheLocaleForms) {
  struct Case {
    const char* text;
    QLocale locale;
    QDateTime want;
  } cases[] = {
      {"10/03/2025 09:30:15", kBR, {{2025, 3, 10}, {9, 30, 15}}},
      {"10/03/2025", kBR, {{2025, 3, 10}, {0, 0}}},              // no time: midnight
      {"  1/3/2025   9:05 ", kBR, {{2025, 3, 1}, {9, 5}}},       // blanks, one digit, no seconds
      {"10/03/25 10:00", kBR, {{2025, 3, 10}, {10, 0}}},          // two-digit year near today
      {"10/03/2025 10:30:00.250", kBR, {{2025, 3, 10}, {10, 30, 0, 250}}},
      {"2025/03/10", kBR, {{2025, 3, 10}, {0, 0}}},               // four digits first: year first
      {"10/03/2025 10:30 PM", kBR, {{2025, 3, 10}, {22, 30}}},
      {"12/12/2020 12:00 AM", kBR, {{2020, 12, 12}, {0, 0}}},
      {"10:30", kBR, {{1899, 12, 30}, {10, 30}}},                 // a time alone: day zero
      {"3/10/25 9:30:00 AM", kUS, {{2025, 3, 10}, {9, 30}}},      // month first in en_US
  };
  for (const Case& c : cases) {
    // Every case runs in one test, so the trace names the text that failed.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadDateTime(QString::fromUtf8(c.text), c.locale), c.want);
  }
}

TEST(ReadDateTime, DayAndMonthAloneMeanThisYear) {
  EXPECT_EQ(ReadDateTime(QStringLiteral("05/04"), kBR).date(), QDate(QDate::currentDate().year(), 4, 5));
}

// Every refusal throws EConvertError whose message quotes the text as given; for "abc" it reads
// "'abc' is not a valid date and time", and for "" it quotes nothing.
TEST(ReadDateTime, RefusesWithThePlatformMessage) {
  const char* bad[] = {
      "",                      // empty
      "   ",                   // blanks only
      "31/02/2014",            // no such day
      "10-03-2025",            // not the locale's separator
      "10/03/2025 25:00",      // no such hour
      "10/03/2025 10:30 xyz",  // something after the time
      "2025-03-10T09:30:00",   // the document form is not the locale's
      "10/03/2025 13:00 PM",   // PM with a 24-hour hour
      "abc",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    try {
      ReadDateTime(QString::fromUtf8(text), kBR);
      // Reached only if ReadDateTime returned instead of throwing.
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid date and time");
    }
  }
}

TEST(ReadTime, TakesTheTimeOfADateTimeOrATimeAlone) {
  EXPECT_EQ(ReadTime(QStringLiteral("10:30"), kBR), QTime(10, 30));
  EXPECT_EQ(ReadTime(QStringLiteral("05/03/2014 10:30:05"), kBR), QTime(10, 30, 5));
  // An empty text is refused here as well, with the same exception type as ReadDateTime.
  EXPECT_THROW(ReadTime(QString(), kBR), EConvertError);
}

// The date 2014-03-05 09:05:07 gives the fixed patterns: ISO date, 24-hour time with seconds, the
// XML "T" form, and the two-digit year followed by the month, "1403".
TEST(FixedPatterns, NeverFollowTheLocale) {
  const QDateTime dt({2014, 3, 5}, {9, 5, 7});
  EXPECT_EQ(FormatYYYYMMDD(dt.date()), QStringLiteral("2014-03-05"));
  EXPECT_EQ(FormatHHNNSS(dt.time()), QStringLiteral("09:05:07"));
  EXPECT_EQ(FormatXmlDateTime(dt), QStringLiteral("2014-03-05T09:05:07"));
  EXPECT_EQ(FormatYYMM(dt.date()), QStringLiteral("1403"));
}

TEST(FixedPatterns, SaveNameHoldsTheWeekdayAndNoYear) {
  // Saturday 12 December 2020, 04:15:30.
  EXPECT_EQ(FormatDdmmaaaaHhmmss({{2020, 12, 12}, {4, 15, 30}}, kBR), QStringLiteral("1212sábado-041530"));
  // The same weekday and day in another month differs only in the month.
  EXPECT_EQ(FormatDdmmaaaaHhmmss({{2020, 9, 12}, {4, 15, 30}}, kBR), QStringLiteral("1209sábado-041530"));
  // The weekday is spelled in the locale's language, while the day, month and time digits stay in
  // the same order.
  EXPECT_EQ(FormatDdmmaaaaHhmmss({{2020, 12, 12}, {4, 15, 30}}, kUS), QStringLiteral("1212Saturday-041530"));
}

TEST(DateTimeText, ShortDateBlankLongTime) {
  const QDateTime dt({2025, 3, 10}, {9, 5, 7});
  EXPECT_EQ(DateTimeText(dt, kBR), QStringLiteral("10/03/2025 09:05:07"));
  // en_US writes the month first, a two-digit year, no padding of month or hour, and an AM/PM
  // marker.
  EXPECT_EQ(DateTimeText(dt, kUS), QStringLiteral("3/10/25 9:05:07 AM"));
  const QDateTime midnight({2025, 3, 10}, {0, 0});
  EXPECT_EQ(DateTimeText(midnight, kBR), QStringLiteral("10/03/2025 00:00:00"));
  // With the third argument true, a midnight time is left out and only the short date remains.
  EXPECT_EQ(DateTimeText(midnight, kBR, true), QStringLiteral("10/03/2025"));
  EXPECT_EQ(DateText(dt.date(), kBR), QStringLiteral("10/03/2025"));
}

TEST(DateTimeText, ReadsBackInEveryLocale) {
  const QDateTime dt({2025, 3, 10}, {9, 30, 0});
  for (const QLocale& l : {kBR, kUS, QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Japanese)}) {
    SCOPED_TRACE(l.name().toStdString());
    // The same moment, 09:30 with no seconds to lose, must survive writing then reading in four
    // locales, the Japanese one on its default territory.
    EXPECT_EQ(ReadDateTime(DateTimeText(dt, l), l), dt);
  }
}

}  // namespace
}  // namespace cte::gui
