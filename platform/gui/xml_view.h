// The read-only view of an XML file on the forms, standing where a web
// browser showed the file: a collapsible tree of the document read from disk
// at each Navigate, or the file's raw text when it is not well-formed XML or
// the load refuses it.
// The view keeps the file's text, not its tree: it reads the text through
// the one guarded load as a stream (common/load/document_stream.h), so it
// never reaches the network, loads no DTD and expands no entity, and makes
// an item for each node it shows. At first the document is opened in its
// order up to kItemsOpenedAtFirst items, so an ordinary CT-e shows whole;
// an element opened later, or the item that offers its next children
// (kChildrenAtATime at a time), is read again from the text.
// Each line shows its values cut to what a line shows (platform/gui/
// long_text.h); an item's menu copies its line or its value whole, or shows
// the line whole in a window of its own.
#pragma once

#include <QStackedWidget>
#include <QString>
#include <memory>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace cte::load {
class StreamedDocument;
}  // namespace cte::load

namespace cte::gui {

class LongTextEdit;

class XmlView : public QStackedWidget {
  Q_OBJECT
 public:
  static constexpr int kChildrenAtATime = 500;
  static constexpr int kItemsOpenedAtFirst = 2000;

  explicit XmlView(QWidget* parent = nullptr);
  ~XmlView() override;

  // Shows the file as it is on disk now. A file that cannot be read (not a
  // regular file, or past cte::kDocumentSizeLimit) shows a line saying why,
  // at once; nothing is thrown.
  void Navigate(const QString& path);

  QString CurrentFile() const { return file_; }
  bool ShowsTree() const;  // false: raw text or nothing shown
  QTreeWidget* Tree() const { return tree_; }
  // The raw text shown; Text() gives it whole (its long lines in pieces on screen).
  LongTextEdit* RawText() const;

  // The item's line with every value whole, read again from the file's
  // text as it was shown; the value of its node whole (an element's text,
  // a text, a CDATA section's, a comment's or an instruction's content),
  // empty for an element with items or a line of the view's own.
  QString WholeLine(const QTreeWidgetItem* item) const;
  QString WholeValue(const QTreeWidgetItem* item) const;
  // Opens a window that shows the item's line whole, and returns it; it is
  // deleted when closed.
  QWidget* ShowWholeLine(const QTreeWidgetItem* item);

  // The current item's menu: "Copiar linha" (also Ctrl+C), "Copiar valor",
  // "Ver linha inteira".
  QAction* CopyLineAction() const { return copyLine_; }
  QAction* CopyValueAction() const { return copyValue_; }
  QAction* ShowLineAction() const { return showLine_; }

 private:
  // Makes the item's children when they are not made yet.
  void Fill(QTreeWidgetItem* item);
  // Shows the next children in place of the item that offers them.
  void ShowMore(QTreeWidgetItem* more);
  void ShowRaw(const QString& text);
  void UpdateActions();

  QTreeWidget* tree_;
  LongTextEdit* raw_;
  QAction *copyLine_, *copyValue_, *showLine_;
  QString file_;
  std::unique_ptr<cte::load::StreamedDocument> document_;  // the text the items are read from
  unsigned long long shown_ = 0;                           // which Navigate the items are of
};

}  // namespace cte::gui
