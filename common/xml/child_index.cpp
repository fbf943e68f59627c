#include "common/xml/child_index.h"

#include "common/xml/dom_match.h"

namespace xmlb::detail {

namespace {

template <class Map>
std::vector<xmlNodePtr>* Push(Map& items, std::string_view name, xmlNodePtr child) {
  auto it = items.find(name);
  if (it == items.end()) it = items.emplace(std::string(name), std::vector<xmlNodePtr>()).first;
  it->second.push_back(child);
  return &it->second;
}

}  // namespace

ChildIndexes::Index::Index(xmlNodePtr parent) : ns_(parent->type == XML_ELEMENT_NODE ? parent->ns : nullptr) {
  for (xmlNodePtr c = parent->children; c != nullptr; c = c->next) Add(c);
}

void ChildIndexes::Index::Add(xmlNodePtr child) {
  if (child->type != XML_ELEMENT_NODE) return;
  // A run of siblings of one name (a parsed document keeps each name once)
  // and one namespace is kept where the first of the run was, unhashed.
  if (child->name == run_.name && child->ns == run_.ns) {
    run_.any->push_back(child);
    if (run_.inNamespace != nullptr) run_.inNamespace->push_back(child);
    return;
  }
  const std::string_view name(reinterpret_cast<const char*>(child->name));
  run_ = {child->name, child->ns, Push(anyNamespace_, name, child), nullptr};
  if (!SameNamespace(ns_, child->ns)) return;
  run_.inNamespace = Push(inNamespace_, name, child);
  // The first child of a name keeps it: look-ups take the first in
  // document order.
  if (first_.find(name) == first_.end()) first_.emplace(name, child);
  if (child->ns != nullptr && child->ns->prefix != nullptr) {
    std::string qualified = Text(child->ns->prefix);
    qualified += ':';
    qualified += name;
    first_.try_emplace(std::move(qualified), child);
  }
}

xmlNodePtr ChildIndexes::Index::First(std::string_view name) const {
  auto it = first_.find(name);
  return it != first_.end() ? it->second : nullptr;
}

const std::vector<xmlNodePtr>* ChildIndexes::Index::Items(std::string_view localName, bool anyNamespace) const {
  const auto& items = anyNamespace ? anyNamespace_ : inNamespace_;
  auto it = items.find(localName);
  return it != items.end() ? &it->second : nullptr;
}

void ChildIndexes::Appended(xmlNodePtr parent, xmlNodePtr child) {
  if (byParent_.empty()) return;
  if (auto it = byParent_.find(parent); it != byParent_.end()) it->second.Add(child);
}

}  // namespace xmlb::detail
