// Dates and times as the programs read them from their forms and write them
// into documents, log lines and file names. Reading follows the user's locale
// (QLocale(), which the programs leave at the system locale and tests pin to
// pt_BR); the fixed patterns of the documents never depend on it, and the
// time separator written into XML is always ":".
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <stdexcept>

namespace cte::gui {

// A text that is no date or time in the locale's formats. The message names
// the text as the run-time library of the original platform did:
// "'31/02/2014' is not a valid date and time".
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The locale's short date format with numeric months ("dd/MM/yyyy" for
// pt_BR), and its long time format without the time zone ("HH:mm:ss").
QString ShortDateFormat(const QLocale& locale = QLocale());
QString LongTimeFormat(const QLocale& locale = QLocale());

// Reads a date with an optional time of day in the locale's short date
// order and separator: blanks around the parts are allowed; one- or
// two-digit day and month; a two-digit year falls within fifty years of
// today; a four-digit first number means year-month-day; the day and month
// alone mean the current year. The time is hours and minutes with optional
// seconds and milliseconds, an optional AM/PM, separated by ":" or the
// locale's separator; no time means midnight. A time alone is that time on
// 30 December 1899, the day zero of the original platform's dates. Throws
// EConvertError.
QDateTime ReadDateTime(const QString& text, const QLocale& locale = QLocale());
// The time of day of ReadDateTime: "10:30" and "05/03/2014 10:30" both give
// 10:30:00. Throws EConvertError.
QTime ReadTime(const QString& text, const QLocale& locale = QLocale());

// The fixed patterns.
QString FormatYYYYMMDD(const QDate& d);                   // "2014-03-05"
QString FormatHHNNSS(const QTime& t);                     // "09:05:00"
QString FormatXmlDateTime(const QDateTime& dt);           // "2014-03-05T09:05:00"
QString FormatYYMM(const QDate& d);                       // "1403"
// "ddmmaaaa-hhmmss": day, month, the full weekday name of the locale (no
// year), "-", hours, minutes, seconds: «1212sábado-041530» under pt_BR.
QString FormatDdmmaaaaHhmmss(const QDateTime& dt, const QLocale& locale = QLocale());

// The default date-time text: short date, a blank, long time. With
// omitMidnight the blank and the time are left out at exactly 00:00:00.
QString DateTimeText(const QDateTime& dt, const QLocale& locale = QLocale(), bool omitMidnight = false);
// The short date alone.
QString DateText(const QDate& d, const QLocale& locale = QLocale());

// The locale the programs run in: the system's, or pt_BR when the system
// names none (the "C" locale has no Brazilian dates, times or weekday names).
void UseProgramLocale();

}  // namespace cte::gui
