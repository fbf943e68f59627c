// The read-only view of an XML file on the forms, standing where a web
// browser showed the file: a collapsible tree of the document read from disk
// at each Navigate, or the file's raw text when it is not well-formed XML or
// the load refuses it.
// It reads through the one guarded load (common/load/document_load.h), so
// it never reaches the network, loads no DTD and expands no entity.
#pragma once

#include <QStackedWidget>
#include <QString>

class QPlainTextEdit;
class QTreeWidget;

namespace cte::gui {

class XmlView : public QStackedWidget {
  Q_OBJECT
 public:
  explicit XmlView(QWidget* parent = nullptr);

  // Shows the file as it is on disk now. A file that cannot be read (not a
  // regular file, or past cte::kDocumentSizeLimit) shows a line saying why,
  // at once; nothing is thrown.
  void Navigate(const QString& path);

  QString CurrentFile() const { return file_; }
  bool ShowsTree() const;  // false: raw text or nothing shown
  QTreeWidget* Tree() const { return tree_; }
  QPlainTextEdit* RawText() const { return raw_; }

 private:
  QTreeWidget* tree_;
  QPlainTextEdit* raw_;
  QString file_;
};

}  // namespace cte::gui
