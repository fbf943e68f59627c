// Which elements a document held when it was loaded. Reading through the
// binding creates every absent element it passes, so after the first reads
// the tree in memory no longer tells what the file had; this snapshot,
// taken right after loading, still does, and looking in it creates nothing.
#pragma once

#include <unordered_set>

#include "common/xml/node.h"

namespace dacte {

class LoadedElements {
 public:
  LoadedElements() = default;
  // Notes every element of node's document as it stands now.
  explicit LoadedElements(const xmlb::TXMLNode& anyNodeOfDocument);

  // True when the node is an element the document held when noted.
  bool Contains(const xmlb::TXMLNode& node) const { return elements_.count(node.NodeIdentity()) != 0; }
  size_t Size() const { return elements_.size(); }

 private:
  std::unordered_set<const xmlNode*> elements_;
};

}  // namespace dacte
