// What every handle of one document shares: the libxml2 tree, the file it
// came from, and the bookkeeping that keeps handles safe and look-ups fast.
// Internal to the node layer (common/xml/*.cpp); bindings never see it.
#pragma once

#include <string>
#include <vector>

#include <libxml/tree.h>

#include "common/xml/child_index.h"

namespace xmlb {

struct DocumentData {
  DocumentData(xmlDocPtr d, std::string file) : doc(d), fileName(std::move(file)) {}
  DocumentData(const DocumentData&) = delete;
  DocumentData& operator=(const DocumentData&) = delete;
  ~DocumentData() {
    for (xmlNodePtr n : removed) xmlFreeNode(n);
    xmlFreeDoc(doc);
  }

  // Called whenever the raw tree is handed out: code outside the node layer
  // may change it anywhere, so every index of children is dropped.
  void TreeHandedOut() { children.Clear(); }

  xmlDocPtr doc;
  std::string fileName;
  // Elements taken out of the tree stay allocated until the document goes,
  // so a handle still held on one never points at freed memory.
  std::vector<xmlNodePtr> removed;
  // The children of the parents looked in, by name.
  detail::ChildIndexes children;
};

}  // namespace xmlb
