// What the query tools' form tests share: a fixed clock for exact log lines,
// a scratch folder, clicks on real buttons, and the lines of a memo.
#pragma once

#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "platform/gui/log_line.h"

namespace queries_test {

// The clock of every log line in these tests, and its text under pt_BR.
inline QDateTime TestNow() { return QDateTime(QDate(2019, 6, 25), QTime(10, 15, 30)); }
inline const QString kStamp = QStringLiteral("25/06/2019 10:15:30");

inline void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

inline QStringList Lines(const QPlainTextEdit* memo) {
  const QString text = memo->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// Installs the fixed clock for the life of a test.
struct FixedClock {
  FixedClock() { cte::gui::SetClockForTesting(&TestNow); }
  ~FixedClock() { cte::gui::SetClockForTesting(nullptr); }
};

}  // namespace queries_test
