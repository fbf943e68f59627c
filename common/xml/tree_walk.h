// A walk over the elements of a libxml2 subtree, without recursion, so a
// deep document costs no stack.
#pragma once

#include <libxml/tree.h>

#include <functional>

namespace xmlb {

// Calls visit on the element and every element beneath it, in document
// order, until visit returns false.
void ForEachElement(xmlNodePtr root, const std::function<bool(xmlNodePtr)>& visit);

}  // namespace xmlb
