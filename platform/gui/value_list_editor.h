// The value-list editor of the forms: a two-column grid of keys and values
// under a title row. Keys are fixed by the form; the person edits values.
// Rows are found by key without regard to letter case (the first match),
// reading an absent key gives "", writing one appends a row at the end. It
// implements the KeyedRows operations that field cleaning and the form field
// tables use, so the same code runs on it and on in-memory rows.
//
// A value is kept whole in its cell and drawn cut to what a line shows,
// with a mark and its whole length; a value a line cannot show whole is
// read and edited in a window of its own, not in the cell. Tab and
// Shift+Tab leave the grid for the form's next and previous control, from
// a cell editor too (committing it); typing or F2 starts an edit, Enter
// commits, the arrows move between cells.
#pragma once

#include <QString>
#include <QTableWidget>

#include "common/text/keyed_rows.h"

namespace cte::gui {

class ValueListEditor : public QTableWidget, public cte::KeyedRows {
  Q_OBJECT
 public:
  // keyColumnWidth: pixels of the key column; the value column takes the rest.
  explicit ValueListEditor(QWidget* parent = nullptr, int keyColumnWidth = 160);

  // Appends a data row; the key cannot be edited by the person.
  void AppendRow(const QString& key, const QString& value);

  // The form's view of the rows, in QString.
  QString Values(const QString& key) const;
  void SetValues(const QString& key, const QString& value);
  QString KeyAt(int row) const;    // row 0 is the title row ("Key")
  QString ValueAt(int row) const;  // "" for the title row and outside the rows
  void SetValueAt(int row, const QString& value);  // data rows only

  // KeyedRows (UTF-8). RowCount counts the title row.
  int RowCount() const override { return rowCount() + 1; }
  std::string Key(int row) const override { return row < 1 ? std::string() : KeyAt(row).toStdString(); }
  std::string Value(std::string_view key) const override;
  void SetValue(std::string_view key, std::string_view value) override;

  // Opens the window of a data row's value (1 is the first data row); the
  // value is written back when the clerk changes it and answers "OK".
  void OpenValueWindow(int row);

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int FindRow(const QString& key) const;  // table row, or -1
  bool InWindow(const QModelIndex& index) const;  // a value cell a line cannot show whole
};

}  // namespace cte::gui
