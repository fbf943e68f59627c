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

// A holder without an index is walked, and indexed once the walk passes
// kWalkedChildren child nodes; with one, the count and each item cost one
// look-up.
const std::vector<xmlNodePtr>* TXMLNodeCollection::indexed_(bool& walk) const {
  if (IsNull()) throw EXMLDocError(detail::NodeText(detail::NodeError::kNoNode));
  const detail::ChildIndexes::Index* index = doc_->children.Existing(node_);
  walk = index == nullptr;
  return index != nullptr ? index->Items(itemTag_, anyNamespace_) : nullptr;
}

const std::vector<xmlNodePtr>* TXMLNodeCollection::built_() const {
  return doc_->children.Build(node_).Items(itemTag_, anyNamespace_);
}

int TXMLNodeCollection::Get_Count() const {
  bool walk;
  const auto* items = indexed_(walk);
  if (walk) {
    int n = 0, walked = 0;
    for (xmlNodePtr k = node_->children; k != nullptr; k = k->next) {
      if (++walked > detail::ChildIndexes::kWalkedChildren) {
        items = built_();
        walk = false;
        break;
      }
      n += isItem_(k) ? 1 : 0;
    }
    if (walk) return n;
  }
  return items != nullptr ? static_cast<int>(items->size()) : 0;
}

xmlNodePtr TXMLNodeCollection::itemAt_(int index) const {
  bool walk;
  const auto* items = indexed_(walk);
  if (index < 0) ThrowIndex(index);
  if (walk) {
    int at = 0, walked = 0;
    for (xmlNodePtr k = node_->children; k != nullptr; k = k->next) {
      if (++walked > detail::ChildIndexes::kWalkedChildren) {
        items = built_();
        walk = false;
        break;
      }
      if (isItem_(k) && at++ == index) return k;
    }
    if (walk) ThrowIndex(index);
  }
  if (items == nullptr || static_cast<size_t>(index) >= items->size()) ThrowIndex(index);
  return (*items)[static_cast<size_t>(index)];
}

TXMLNode TXMLNodeCollection::ItemAt(int index) const { return TXMLNode(doc_, itemAt_(index)); }

void TXMLNodeCollection::Delete(int index) const {
  xmlNodePtr n = itemAt_(index);
  xmlUnlinkNode(n);
  doc_->removed.push_back(n);
  doc_->children.Changed(node_);
}

void TXMLNodeCollection::Clear() const {
  if (IsNull()) throw EXMLDocError(detail::NodeText(detail::NodeError::kNoNode));
  for (xmlNodePtr k = node_->children, next; k != nullptr; k = next) {
    next = k->next;
    if (!isItem_(k)) continue;
    xmlUnlinkNode(k);
    doc_->removed.push_back(k);
  }
  doc_->children.Changed(node_);
}

}  // namespace xmlb
