#include "dacte/loaded_elements.h"

#include <vector>

namespace dacte {

LoadedElements::LoadedElements(const xmlb::TXMLNode& anyNodeOfDocument) {
  const xmlNode* n = anyNodeOfDocument.NodeIdentity();
  if (!n || !n->doc) return;
  // Walked with an explicit stack: a deep document must not exhaust ours.
  std::vector<const xmlNode*> pending{xmlDocGetRootElement(n->doc)};
  while (!pending.empty()) {
    const xmlNode* e = pending.back();
    pending.pop_back();
    if (!e) continue;
    elements_.insert(e);
    for (const xmlNode* c = e->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) pending.push_back(c);
  }
}

}  // namespace dacte
