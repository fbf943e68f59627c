// A read-only text box for texts whose lines may be of any length.
// QPlainTextEdit lays out a whole line at once, in time that grows faster
// than the line (one line of a megabyte takes seconds, wrapped nearly a
// minute), and lays out only the lines in sight. So a line longer than
// kPieceCharacters is held in pieces of that many characters, each a line
// of its own in the box; copying a selection joins the pieces again, and
// Text() gives the text whole.
#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace cte::gui {

class LongTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  static constexpr qsizetype kPieceCharacters = 1000;

  explicit LongTextEdit(QWidget* parent = nullptr);

  // Shows the text in place of what was shown.
  void SetText(const QString& text);
  // The text shown, whole: its line breaks as the box keeps them (a CR, a CR
  // LF or a paragraph separator as a LF), the pieces of a long line joined.
  QString Text() const;

 protected:
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // The box's text from `from` to `to` (positions in the document), the
  // pieces joined.
  QString Joined(int from, int to) const;
};

}  // namespace cte::gui
