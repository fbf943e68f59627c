/*
 * Matches libxml2 nodes by name and namespace for the node layer: NameIs and the namespace tests
 * combine into ChildNamed for single look-ups, ItemOf for list items, and FindAttribute for
 * attributes.
 */
#include "common/xml/dom_match.h"

namespace xmlb::detail {

namespace {

// ASCII only: namespace URIs are compared without letter case whatever the
// process locale is.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool NameIs(xmlNodePtr n, std::string_view name) {
  if (Equals(n->name, name)) return true;
  // A qualified name: prefix, colon, local name.
  if (n->ns == nullptr || n->ns->prefix == nullptr) return false;
  size_t colon = name.find(':');
  // With prefix "p", an element whose local name is "pass" matches both "pass" and "p:pass".
  return colon != std::string_view::npos && Equals(n->ns->prefix, name.substr(0, colon)) &&
         Equals(n->name, name.substr(colon + 1));
}

bool SameNamespace(xmlNsPtr want, xmlNsPtr have) {
  // A want with no namespace URI accepts any node, so the children of an unqualified parent always
  // match.
  if (want == have || want == nullptr || want->href == nullptr || want->href[0] == 0) return true;
  if (have == nullptr || have->href == nullptr) return false;
  return SameNamespace(std::string_view(reinterpret_cast<const char*>(want->href)), have->href);
}

bool SameNamespace(std::string_view want, const xmlChar* have) {
  if (want.empty()) return true;
  if (have == nullptr) return false;
  auto h = reinterpret_cast<const char*>(have);
  size_t i = 0;
  for (; i < want.size(); ++i)
    if (h[i] == 0 || Fold(h[i]) != Fold(want[i])) return false;
  // Every byte must match once case-folded, and both URIs must end together: "urn:X" matches
  // "urn:x" but not "urn:x2".
  return h[i] == 0;
}

bool ChildNamed(xmlNodePtr parent, xmlNodePtr child, std::string_view name) {
  return child->type == XML_ELEMENT_NODE && NameIs(child, name) && SameNamespace(ParentNamespace(parent), child->ns);
}

bool ItemOf(xmlNodePtr parent, xmlNodePtr child, std::string_view localName, bool anyNamespace) {
  // Unlike ChildNamed, only the local name counts here, and the namespace test can be skipped.
  return child->type == XML_ELEMENT_NODE && Equals(child->name, localName) &&
         (anyNamespace || SameNamespace(ParentNamespace(parent), child->ns));
}

xmlAttrPtr FindAttribute(xmlNodePtr element, std::string_view name) {
  for (xmlAttrPtr a = element->properties; a != nullptr; a = a->next)
    if (NameIs(a, name)) return a;
  return nullptr;
}

}  // namespace xmlb::detail
