// How the node layer finds things in a libxml2 tree: names compared exactly
// (qualified or local), namespace URIs compared without letter case, a node
// without namespace matching any. Internal to common/xml/*.cpp.
#pragma once

#include <string>
#include <string_view>

#include <libxml/tree.h>

namespace xmlb::detail {

// A libxml2 text as std::string; "" for null.
inline std::string Text(const xmlChar* s) { return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// Whether the zero-terminated z equals s exactly.
inline bool Equals(const xmlChar* z, std::string_view s) {
  if (z == nullptr) return false;
  size_t i = 0;
  for (; i < s.size(); ++i)
    if (z[i] == 0 || z[i] != static_cast<unsigned char>(s[i])) return false;
  return z[i] == 0;
}

// Whether an element's or attribute's qualified name or local name is name.
bool NameIs(xmlNodePtr n, std::string_view name);
inline bool NameIs(xmlAttrPtr a, std::string_view name) { return NameIs(reinterpret_cast<xmlNodePtr>(a), name); }

// Whether a node in namespace `have` is in the namespace of a parent in
// `want`: any namespace when the parent has none.
bool SameNamespace(xmlNsPtr want, xmlNsPtr have);
bool SameNamespace(std::string_view want, const xmlChar* have);

// The namespace a parent's children are looked up in: its own; none (any)
// for the document node.
inline xmlNsPtr ParentNamespace(xmlNodePtr parent) { return parent->type == XML_ELEMENT_NODE ? parent->ns : nullptr; }

// Whether the child is an element named name (qualified or local) in the
// parent's namespace: what a look-up of one child by name takes.
bool ChildNamed(xmlNodePtr parent, xmlNodePtr child, std::string_view name);
// Whether the child is an element of that local name in the parent's
// namespace, or in any: an item of a list held by the parent.
bool ItemOf(xmlNodePtr parent, xmlNodePtr child, std::string_view localName, bool anyNamespace);

// The first attribute of that name, in any namespace, or null. A walk: the
// load bounds the attributes of an element.
xmlAttrPtr FindAttribute(xmlNodePtr element, std::string_view name);

}  // namespace xmlb::detail
