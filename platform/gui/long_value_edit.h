// Where a clerk reads and edits one value whole, however long: a plain-text
// editor that lays the value out in lines of a few hundred characters, so
// Qt never lays out more than such a line at once while the value is shown,
// scrolled or typed into (one paragraph of megabytes takes seconds per
// keystroke), and the window of a grid's cell that holds it.
//
// Where the editor breaks a line that the value does not break, nothing
// stands in the value: reading it back, copying a selection and pasting
// keep the value's own characters, its own line breaks (LF, CR LF, CR,
// U+2029) included. What stands before a line is kept in the format of its
// block, which Qt keeps with the block through edits, undo and redo; every
// way a block is made (Enter, a paste, a drop) passes through the editor.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QString>
#include <QStringView>

namespace cte::gui {

class LongValueEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  // The characters of a line the editor breaks itself.
  static constexpr qsizetype kLineUnits = 160;

  explicit LongValueEdit(QWidget* parent = nullptr);

  // Replaces the text with the value; the editor is unmodified after.
  void SetValue(QStringView value);
  // The value as the text now holds it.
  QString Value() const;
  // The value between two positions of the document (a selection).
  QString ValueBetween(int from, int to) const;
  // Adds the value after the text, its line breaks as they are, in one step
  // of the undo history; the clerk's cursor stays where it is.
  void AppendValue(QStringView value);

 protected:
  // Enter makes a plain LF, whatever the line it parts held before it. The
  // editor's own break is no character of the value: Backspace and Delete
  // beside it take the value's character beyond it.
  void keyPressEvent(QKeyEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Inserts the value at the cursor, replacing its selection, in one step
  // of the undo history.
  void InsertValue(QTextCursor& cursor, QStringView value);
};

// The window of one value: the key as its title, the value whole in a
// LongValueEdit, "OK" and "Cancelar". Window-modal when opened with open().
class LongValueWindow : public QDialog {
  Q_OBJECT
 public:
  LongValueWindow(const QString& key, const QString& value, QWidget* parent = nullptr);

  LongValueEdit* Edit() const { return edit_; }
  // Whether the value the text holds differs from the one the window opened with.
  bool Changed() const;
  QString Value() const { return edit_->Value(); }

 private:
  LongValueEdit* edit_;
  const QString original_;
};

}  // namespace cte::gui
