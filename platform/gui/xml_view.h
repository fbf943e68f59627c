// The read-only view of an XML file on the forms, standing where a web
// browser showed the file: a collapsible tree of the document read from disk
// at each Navigate, or the file's raw text when it is not well-formed XML or
// the load refuses it.
// The tree is made as it is opened: an element's children when it is
// expanded, kChildrenAtATime of them, then an item that shows the next ones;
// at first the document is opened in its order up to kItemsOpenedAtFirst
// items, so an ordinary CT-e shows whole and a huge file costs its parse.
// It reads through the one guarded load (common/load/document_load.h), so
// it never reaches the network, loads no DTD and expands no entity.
#pragma once

#include <QStackedWidget>
#include <QString>

#include "common/load/document_load.h"

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace cte::gui {

class XmlView : public QStackedWidget {
  Q_OBJECT
 public:
  static constexpr int kChildrenAtATime = 500;
  static constexpr int kItemsOpenedAtFirst = 2000;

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
  // Makes the item's children when they are not made yet.
  void Fill(QTreeWidgetItem* item);
  // Shows the next children in place of the item that offers them.
  void ShowMore(QTreeWidgetItem* more);
  // Expands elements in document order under item while budget items remain.
  void OpenInOrder(QTreeWidgetItem* item, int& budget);

  QTreeWidget* tree_;
  QPlainTextEdit* raw_;
  QString file_;
  cte::load::OwnedDoc doc_;    // the nodes the items stand for
  unsigned long long shown_ = 0;  // which Navigate the items are of
};

}  // namespace cte::gui
