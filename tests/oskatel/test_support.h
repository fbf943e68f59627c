// Helpers shared by Oskatel's tests: fixture files, a temporary home folder
// for the road-modal file, and the editors' start values as in-memory rows.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <string_view>

#include "builders/cteos/form/field_table.h"
#include "common/text/keyed_rows.h"

namespace oskatel::testing {

inline QString Fixture(const char* name) { return QStringLiteral(CTE_FIXTURE_DIR "/") + QString::fromUtf8(name); }

inline QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// Points HOME at a fresh temporary folder for the test's life.
class TemporaryHome {
 public:
  TemporaryHome() : saved_(qgetenv("HOME")) { qputenv("HOME", dir_.path().toUtf8()); }
  ~TemporaryHome() { qputenv("HOME", saved_); }
  QString Path() const { return dir_.path(); }
  QString RoadModalFile() const { return dir_.filePath(QStringLiteral("Orvane/ModalRodoviarioOS.xml")); }

 private:
  QTemporaryDir dir_;
  QByteArray saved_;
};

// Every editor's rows, by editor name: with the form's start values, or
// all empty.
class StartRows {
 public:
  explicit StartRows(bool withStartValues = true) {
    for (const cte::gui::EditorRow& row : FormRows())
      rows_[row.editor].SetValue(row.key, withStartValues ? row.preset : std::string());
  }
  cte::MemoryRows& operator()(std::string_view editor) { return rows_.at(std::string(editor)); }
  cte::MemoryRows& Editor(int number) { return rows_.at("ValueListEditor" + std::to_string(number)); }

 private:
  std::map<std::string, cte::MemoryRows> rows_;
};

}  // namespace oskatel::testing
