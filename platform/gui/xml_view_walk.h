// The walks of the XML view over a document read as a stream
// (common/load/document_stream.h): each reads it from its start and makes
// the items of one opening of the tree, or reads one line whole. The tree
// holds only its items: each keeps its node's place in the document, and
// what is not made yet is read again when it is opened.
#pragma once

#include <QList>
#include <QString>
#include <QTreeWidgetItem>

#include "common/load/document_stream.h"

namespace cte::gui::xml_walk {

// A node's place: its index among the shown children of each of its
// ancestors, the document's first. The document's own place is empty.
using Path = QList<qint64>;

// What an item keeps: its node's place (none for the declaration's line);
// its kind; for an element with items, how many; for the item that offers
// the next children, the first of them and how many are left.
enum ItemRole { kPath = Qt::UserRole, kKind, kChildCount, kFrom, kLeft };
enum ItemKind { kLine, kUnfilled, kFilled, kMore };

struct Limits {
  qint64 childrenAtATime;  // items made at a time under one parent
  qint64 openedAtFirst;    // items after which no more elements open at first
};

// The first opening: under `top`, an item for each shown node of the
// document, and under each element opened, its children, kChildrenAtATime
// at most and an item that offers the rest; elements open in document
// order while fewer than openedAtFirst items are made, and no item is made
// past openedAtFirst + childrenAtATime. The opened items are expanded.
// False when the document was not read to its end (the reader's Failure()
// says why): the items made are then to be dropped.
bool OpenAtFirst(cte::load::StreamReader& reader, QTreeWidgetItem* top, const Limits& limits);

// The next opening of the node at `parent` (the document: empty place):
// under `item`, items for its shown children from `from` on, at most
// childrenAtATime, and when some of its `shownChildren` are left, an item
// that offers them. False when the read failed.
bool OpenChildren(cte::load::StreamReader& reader, const Path& parent, qint64 from, qint64 shownChildren,
                  QTreeWidgetItem* item, const Limits& limits);

// The line of the node at `path` with its values whole, and the node's
// value: an element's content when it holds only text, a text's, a CDATA
// section's, a comment's or an instruction's; empty for an element with
// items. Not found when the read failed first.
struct WholeLine {
  bool found = false;
  QString line, value;
};
WholeLine ReadWhole(cte::load::StreamReader& reader, const Path& path);

// The line of the document's XML declaration, as the view shows it.
QString DeclarationLine(const cte::load::XmlDeclaration& declaration);

}  // namespace cte::gui::xml_walk
