/*
 * Builds log lines from the clock that Now reads, a test clock once installed and the system's
 * current time otherwise, prefixed by the locale's date-time text.
 */
#include "platform/gui/log_line.h"

#include <QPlainTextEdit>

#include "platform/gui/locale_dates.h"

namespace cte::gui {

namespace {
// Null until a test installs one, and Now then reads the system clock.
Clock installedClock = nullptr;
}

void SetClockForTesting(Clock clock) { installedClock = clock; }

QDateTime Now() { return installedClock ? installedClock() : QDateTime::currentDateTime(); }

QString LogLine(const QString& text, bool omitMidnight) {
  return DateTimeText(Now(), QLocale(), omitMidnight) + text;
}

void AppendLog(QPlainTextEdit* memo, const QString& text, bool omitMidnight) {
  memo->appendPlainText(LogLine(text, omitMidnight));
}

}  // namespace cte::gui
