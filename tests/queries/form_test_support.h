// What the query tools' form tests share: a fixed clock for exact log lines,
// a scratch folder, clicks on real buttons, the lines of a memo and the
// values of an editor, and the fixture that holds a form.
#pragma once

#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

#include "platform/gui/log_line.h"
#include "platform/gui/value_list_editor.h"
#include "tests/gui/fake_dialogs.h"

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

// The values of an editor's data rows, top to bottom.
inline QStringList Values(const cte::gui::ValueListEditor* e) {
  QStringList values;
  for (int row = 1; row < e->RowCount(); ++row) values << e->ValueAt(row);
  return values;
}

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// A tool's form, shown, with the fixed clock, fake dialogs and a scratch
// folder; ResetDocuments empties the tool's documents before and after each test.
template <class Form, void (*ResetDocuments)()>
class QueryFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocuments();
    form.show();
  }
  void TearDown() override { ResetDocuments(); }
  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Log() const { return Lines(form.Memo1); }
  void OpenAnswer(const std::string& file) {
    dialogs.openAnswers.push_back(Q(file));
    Click(form.Button3);
  }

  FixedClock clock;
  cte::gui::testing::FakeDialogs dialogs;
  QTemporaryDir dir;
  Form form;
};

}  // namespace queries_test
