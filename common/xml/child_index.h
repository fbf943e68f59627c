// The child elements of a parent by name, for the node layer's look-ups. The
// bindings read each value by walking from the root down, one child looked
// up by name at each step, hundreds of times per document; a document may
// put millions of siblings before the child a step names. A look-up walks
// a parent's first children as a plain walk would; once a walk passes
// kWalkedChildren of them the parent is indexed in one pass over its
// children, and each look-up after that costs one table look-up whatever
// the siblings (keyed per process, so a document cannot aim at a slot).
// The index is kept while the node layer only appends elements to that
// parent, and dropped on any other change to its children. Internal to
// common/xml/*.cpp.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <libxml/tree.h>

#include "common/text/keyed_hash.h"

namespace xmlb::detail {

class ChildIndexes {
 public:
  // A parent's first child nodes up to this many are walked: that far a
  // walk costs less than the index.
  static constexpr int kWalkedChildren = 128;

 private:
  // The child elements of one parent.
  class Index {
   public:
    // As ChildIndexes::First, through one table look-up; null for none.
    xmlNodePtr First(std::string_view name) const;
    // All the items ChildIndexes counts, in document order; null for none.
    const std::vector<xmlNodePtr>* Items(std::string_view localName, bool anyNamespace) const;

    // Built over the parent's children as they are.
    explicit Index(xmlNodePtr parent);
    // One more child, after the others; a node other than an element is
    // not kept.
    void Add(xmlNodePtr child);

   private:

    using Hash = cte::KeyedStringHash;
    xmlNsPtr ns_;  // the parent's namespace; null for a document node
    // Keyed by name and, for a child with a prefix, by prefix:name too.
    std::unordered_map<std::string, xmlNodePtr, Hash, std::equal_to<>> first_;
    // Keys are copies: a child renamed through the raw tree frees its name.
    std::unordered_map<std::string, std::vector<xmlNodePtr>, Hash, std::equal_to<>> inNamespace_, anyNamespace_;
    // Where the last child added went.
    struct Run {
      const xmlChar* name = nullptr;
      xmlNsPtr ns = nullptr;
      std::vector<xmlNodePtr>* any = nullptr;
      std::vector<xmlNodePtr>* inNamespace = nullptr;  // null when not in the parent's
    } run_;
  };

 public:
  // The first child element whose name (qualified or local) is name and
  // whose namespace is the parent's (ChildNamed); null for none.
  xmlNodePtr First(xmlNodePtr parent, std::string_view name);
  // The parent's child elements of that local name, in its namespace or in
  // any (ItemOf), in document order: how many, and the one at index (null
  // past the last).
  size_t CountItems(xmlNodePtr parent, std::string_view localName, bool anyNamespace);
  xmlNodePtr ItemAt(xmlNodePtr parent, std::string_view localName, bool anyNamespace, size_t index);

  // An element the node layer appended as the parent's last child.
  void Appended(xmlNodePtr parent, xmlNodePtr child);
  // The parent's children changed otherwise: an element inserted before
  // others or taken out.
  void Changed(xmlNodePtr parent) { byParent_.erase(parent); }
  // The tree may have changed anywhere (handed out to code outside the node
  // layer).
  void Clear() { byParent_.clear(); }

 private:
  // The parent's index when it has one. Else the parent's first children
  // are walked, each given to `stop` until it answers true; a walk that
  // passes kWalkedChildren nodes builds the index and answers it, so a
  // small parent costs a plain walk. Null when the walk answered.
  template <class Stop>
  const Index* WalkOrIndex(xmlNodePtr parent, Stop stop);

  std::unordered_map<xmlNodePtr, Index> byParent_;
};

}  // namespace xmlb::detail
