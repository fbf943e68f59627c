/*
 * Walks root's subtree in document order through child, next and parent links instead of
 * recursion, descending only into elements.
 */
#include "common/xml/tree_walk.h"

namespace xmlb {

void ForEachElement(xmlNodePtr root, const std::function<bool(xmlNodePtr)>& visit) {
  for (xmlNodePtr n = root; n;) {
    if (n->type == XML_ELEMENT_NODE && !visit(n)) return;
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (n != root && !n->next) n = n->parent;
    if (n == root) return;
    n = n->next;
  }
}

}  // namespace xmlb
