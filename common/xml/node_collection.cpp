/*
 * Implements collections over the holder's child index. Counting and fetching items ask the index.
 * Delete and Clear unlink items and keep them in the document's removed list rather than freeing
 * them, then report the holder's children as changed.
 */
#include "common/xml/node_collection.h"

#include "common/xml/document_data.h"
#include "common/xml/dom_match.h"
#include "common/xml/refusals.h"

namespace xmlb {

namespace {

[[noreturn]] void ThrowIndex(int index) {
  throw EXMLDocError(detail::IndexOutOfBoundsText(index));
}

}  // namespace

TXMLNodeCollection::TXMLNodeCollection(TXMLNode holder, std::string_view itemTag, bool anyNamespace)
    : TXMLNode(std::move(holder)), itemTag_(itemTag), anyNamespace_(anyNamespace) {}

void TXMLNodeCollection::needHolder_() const {
  if (IsNull()) throw EXMLDocError(detail::NodeText(detail::NodeError::kNoNode));
}

int TXMLNodeCollection::Get_Count() const {
  needHolder_();
  // The index counts for this holder, item tag and namespace rule.
  return static_cast<int>(doc_->children.CountItems(node_, itemTag_, anyNamespace_));
}

xmlNodePtr TXMLNodeCollection::itemAt_(int index) const {
  needHolder_();
  // A negative index is refused without consulting the index. Past the end, the index gives null;
  // both cases throw with the index asked for.
  xmlNodePtr item = index >= 0 ? doc_->children.ItemAt(node_, itemTag_, anyNamespace_, static_cast<size_t>(index)) : nullptr;
  if (item == nullptr) ThrowIndex(index);
  return item;
}

TXMLNode TXMLNodeCollection::ItemAt(int index) const { return TXMLNode(doc_, itemAt_(index)); }

void TXMLNodeCollection::Delete(int index) const {
  xmlNodePtr n = itemAt_(index);
  // The node is unlinked, not freed; it is kept in the document's removed list.
  xmlUnlinkNode(n);
  doc_->removed.push_back(n);
  doc_->children.Changed(node_);
}

void TXMLNodeCollection::Clear() const {
  needHolder_();
  for (xmlNodePtr k = node_->children, next; k != nullptr; k = next) {
    // The next sibling is read before unlinking, since xmlUnlinkNode clears k's sibling links.
    next = k->next;
    if (!detail::ItemOf(node_, k, itemTag_, anyNamespace_)) continue;
    xmlUnlinkNode(k);
    doc_->removed.push_back(k);
  }
  // The index is told once, after all items are gone.
  doc_->children.Changed(node_);
}

}  // namespace xmlb
