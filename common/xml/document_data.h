// What every handle of one document shares: the libxml2 tree, the file it
// came from, and the bookkeeping that keeps handles safe and list reads fast.
// Internal to the node layer (common/xml/*.cpp); bindings never see it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <libxml/tree.h>

namespace xmlb {

// Where the last item read of one list was, so that reading a list in order
// walks its holder's children once instead of once per item. Valid while its
// generation equals the document's.
struct ItemCursor {
  uint64_t generation = 0;  // 0: unused
  xmlNodePtr holder = nullptr;
  std::string itemTag;
  bool anyNamespace = false;
  int index = -1;           // the item at `item`, or -1 when none is known yet
  xmlNodePtr item = nullptr;
  int count = -1;           // the item count, or -1 when not known yet
};

struct DocumentData {
  DocumentData(xmlDocPtr d, std::string file) : doc(d), fileName(std::move(file)) {}
  DocumentData(const DocumentData&) = delete;
  DocumentData& operator=(const DocumentData&) = delete;
  ~DocumentData() {
    for (xmlNodePtr n : removed) xmlFreeNode(n);
    xmlFreeDoc(doc);
  }

  // Called on every change to which elements a parent holds (an element
  // added or removed), and whenever the raw tree is handed out: drops every
  // item cursor.
  void ElementsChanged() { ++generation; }

  xmlDocPtr doc;
  std::string fileName;
  uint64_t generation = 1;
  // Elements taken out of the tree stay allocated until the document goes,
  // so a handle still held on one never points at freed memory.
  std::vector<xmlNodePtr> removed;
  std::array<ItemCursor, 4> cursors;
  unsigned nextCursor = 0;
};

}  // namespace xmlb
