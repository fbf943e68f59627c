// The one line a handler appends to a form's log memo: the current date and
// time (the locale's short date, a blank, its long time) followed directly by
// the handler's text, which usually begins with " - ".
#pragma once

#include <QDateTime>
#include <QString>

class QPlainTextEdit;

namespace cte::gui {

// Where log lines take "now" from; tests install a fixed clock.
using Clock = QDateTime (*)();
void SetClockForTesting(Clock clock);  // nullptr restores the real clock
QDateTime Now();

// The line for text at the current time. With omitMidnight the blank and the
// time are left out at exactly midnight, as one program's lines do.
QString LogLine(const QString& text, bool omitMidnight = false);
// Appends LogLine(text) as a new last line of the memo.
void AppendLog(QPlainTextEdit* memo, const QString& text, bool omitMidnight = false);

}  // namespace cte::gui
