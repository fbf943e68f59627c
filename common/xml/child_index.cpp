/*
 * Finds a parent's child elements by name with a short walk, and switches to a per-parent hash
 * Index once a parent has more than kWalkedChildren child nodes. Each public look-up hands
 * WalkOrIndex a lambda that answers during the walk; when an Index exists or gets built, the
 * answer comes from its tables instead. Appended keeps an Index current, and after Changed or
 * Clear later look-ups walk or rebuild.
 */
#include "common/xml/child_index.h"

#include "common/xml/dom_match.h"

namespace xmlb::detail {

namespace {

template <class Map>
std::vector<xmlNodePtr>* Push(Map& items, std::string_view name, xmlNodePtr child) {
  auto it = items.find(name);
  // The key is copied only when the name is new; the returned vector stays put through later
  // rehashes of the unordered_map, so Run may keep a pointer to it.
  if (it == items.end()) it = items.emplace(std::string(name), std::vector<xmlNodePtr>()).first;
  it->second.push_back(child);
  return &it->second;
}

}  // namespace

ChildIndexes::Index::Index(xmlNodePtr parent) : ns_(ParentNamespace(parent)) {
  for (xmlNodePtr c = parent->children; c != nullptr; c = c->next) Add(c);
}

void ChildIndexes::Index::Add(xmlNodePtr child) {
  if (child->type != XML_ELEMENT_NODE) return;
  // A run of siblings of one name (a parsed document keeps each name once)
  // and one namespace is kept where the first of the run was, unhashed.
  if (child->name == run_.name && child->ns == run_.ns) {
    // A same-named child with a different name pointer takes the hashed path below instead, to the
    // same effect.
    run_.any->push_back(child);
    if (run_.inNamespace != nullptr) run_.inNamespace->push_back(child);
    return;
  }
  const std::string_view name(reinterpret_cast<const char*>(child->name));
  run_ = {child->name, child->ns, Push(anyNamespace_, name, child), nullptr};
  // A child outside the parent's namespace is kept only for any-namespace lists, and its run
  // leaves inNamespace null.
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

template <class Stop>
const ChildIndexes::Index* ChildIndexes::WalkOrIndex(xmlNodePtr parent, Stop stop) {
  if (!byParent_.empty())
    if (auto it = byParent_.find(parent); it != byParent_.end()) return &it->second;
  int walked = 0;
  for (xmlNodePtr c = parent->children; c != nullptr; c = c->next) {
    // Every child node counts toward the limit, text included. The node past the limit is not
    // given to stop, and the index built over all children replaces whatever the walk had
    // gathered.
    if (++walked > kWalkedChildren) return &byParent_.try_emplace(parent, parent).first->second;
    if (stop(c)) return nullptr;
  }
  return nullptr;
}

xmlNodePtr ChildIndexes::First(xmlNodePtr parent, std::string_view name) {
  xmlNodePtr found = nullptr;
  const Index* indexed = WalkOrIndex(parent, [&](xmlNodePtr c) {
    if (ChildNamed(parent, c, name)) found = c;
    return found != nullptr;
  });
  return indexed != nullptr ? indexed->First(name) : found;
}

size_t ChildIndexes::CountItems(xmlNodePtr parent, std::string_view localName, bool anyNamespace) {
  size_t count = 0;
  const Index* indexed = WalkOrIndex(parent, [&](xmlNodePtr c) {
    // This never stops, so the count covers every child unless the parent has more than
    // kWalkedChildren nodes and gets indexed.
    count += ItemOf(parent, c, localName, anyNamespace) ? 1 : 0;
    return false;
  });
  if (indexed == nullptr) return count;
  const std::vector<xmlNodePtr>* items = indexed->Items(localName, anyNamespace);
  return items != nullptr ? items->size() : 0;
}

xmlNodePtr ChildIndexes::ItemAt(xmlNodePtr parent, std::string_view localName, bool anyNamespace, size_t index) {
  xmlNodePtr found = nullptr;
  size_t seen = 0;
  const Index* indexed = WalkOrIndex(parent, [&](xmlNodePtr c) {
    // seen counts matching items only, so index 2 stops at the third match.
    if (ItemOf(parent, c, localName, anyNamespace) && seen++ == index) found = c;
    return found != nullptr;
  });
  if (indexed == nullptr) return found;
  const std::vector<xmlNodePtr>* items = indexed->Items(localName, anyNamespace);
  return items != nullptr && index < items->size() ? (*items)[index] : nullptr;
}

void ChildIndexes::Appended(xmlNodePtr parent, xmlNodePtr child) {
  // Only an existing index is updated; a parent without one is walked afresh on its next look-up.
  if (byParent_.empty()) return;
  if (auto it = byParent_.find(parent); it != byParent_.end()) it->second.Add(child);
}

}  // namespace xmlb::detail
