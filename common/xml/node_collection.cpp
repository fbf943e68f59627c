#include "common/xml/node_collection.h"

#include "common/xml/document_data.h"
#include "common/xml/dom_match.h"
#include "common/xml/refusals.h"

namespace xmlb {

namespace {

[[noreturn]] void ThrowIndex(int index) {
  throw EXMLDocError(detail::NodeText(detail::NodeError::kIndexOutOfBounds, {cte::Words("indice", std::to_string(index))}));
}

}  // namespace

TXMLNodeCollection::TXMLNodeCollection(TXMLNode holder, std::string_view itemTag, bool anyNamespace)
    : TXMLNode(std::move(holder)), itemTag_(itemTag), anyNamespace_(anyNamespace) {}

bool TXMLNodeCollection::isItem_(xmlNodePtr n) const {
  return n->type == XML_ELEMENT_NODE && detail::Equals(n->name, itemTag_) &&
         (anyNamespace_ || detail::SameNamespace(node_->ns, n->ns));
}

// The document's cursor for this list, or a fresh one in the slot used
// longest ago. A few slots let nested lists be read in order together.
ItemCursor& TXMLNodeCollection::cursor_() const {
  if (IsNull()) throw EXMLDocError(detail::NodeText(detail::NodeError::kNoNode));
  DocumentData& d = *doc_;
  for (ItemCursor& c : d.cursors)
    if (c.generation == d.generation && c.holder == node_ && c.anyNamespace == anyNamespace_ && c.itemTag == itemTag_)
      return c;
  ItemCursor& c = d.cursors[d.nextCursor++ % d.cursors.size()];
  c.generation = d.generation;
  c.holder = node_;
  c.itemTag = itemTag_;
  c.anyNamespace = anyNamespace_;
  c.index = -1;
  c.item = nullptr;
  c.count = -1;
  return c;
}

int TXMLNodeCollection::Get_Count() const {
  ItemCursor& c = cursor_();
  if (c.count < 0) {
    int n = 0;
    for (xmlNodePtr k = node_->children; k != nullptr; k = k->next) n += isItem_(k) ? 1 : 0;
    c.count = n;
  }
  return c.count;
}

xmlNodePtr TXMLNodeCollection::itemAt_(int index) const {
  ItemCursor& c = cursor_();
  if (index < 0 || (c.count >= 0 && index >= c.count)) ThrowIndex(index);
  // Start from the remembered item when it is nearer than the first child.
  xmlNodePtr n;
  int at;
  if (c.item != nullptr && index >= c.index) {
    n = c.item;
    at = c.index;
  } else if (c.item != nullptr && c.index - index < index) {
    n = c.item;
    for (at = c.index; at > index;) {
      n = n->prev;
      if (isItem_(n)) --at;
    }
  } else {
    n = node_->children;
    while (n != nullptr && !isItem_(n)) n = n->next;
    at = 0;
  }
  if (n == nullptr) {  // no items at all
    c.count = 0;
    ThrowIndex(index);
  }
  for (xmlNodePtr k = n->next; at < index; k = k->next) {
    if (k == nullptr) {  // walked past the last item, which was at `at`
      c.count = at + 1;
      ThrowIndex(index);
    }
    if (isItem_(k)) {
      n = k;
      ++at;
    }
  }
  c.index = index;
  c.item = n;
  return n;
}

TXMLNode TXMLNodeCollection::ItemAt(int index) const { return TXMLNode(doc_, itemAt_(index)); }

void TXMLNodeCollection::Delete(int index) const {
  xmlNodePtr n = itemAt_(index);
  xmlUnlinkNode(n);
  doc_->removed.push_back(n);
  doc_->ElementsChanged();
}

void TXMLNodeCollection::Clear() const {
  if (IsNull()) throw EXMLDocError(detail::NodeText(detail::NodeError::kNoNode));
  for (xmlNodePtr k = node_->children, next; k != nullptr; k = next) {
    next = k->next;
    if (!isItem_(k)) continue;
    xmlUnlinkNode(k);
    doc_->removed.push_back(k);
  }
  doc_->ElementsChanged();
}

}  // namespace xmlb
