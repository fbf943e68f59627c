// See shape.h.
#include "tests/cte_v300/shape.h"

#include <cstring>

namespace cte_v300_test {
namespace {

// A null libxml2 string becomes empty, so missing names, hrefs or contents print as nothing.
std::string Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

void Write(xmlNodePtr n, std::string& out) {
  // Only elements outside the CT-e namespace get a prefix; an element with no namespace prints as
  // {}name.
  if (!n->ns || std::strcmp(reinterpret_cast<const char*>(n->ns->href), xmlb::kCteNamespace) != 0)
    out += "{" + (n->ns ? Text(n->ns->href) : std::string()) + "}";
  out += Text(n->name);
  if (n->properties) {
    out += "[";
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
      if (a != n->properties) out += " ";
      // xmlNodeGetContent returns an allocated copy of the attribute value, which is freed right
      // after use.
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
      out += Text(a->name) + "=" + Text(v);
      xmlFree(v);
    }
    out += "]";
  }
  std::string inner;
  bool elements = false;
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      if (elements) inner += " ";
      elements = true;
      Write(c, inner);
    } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      std::string t = Text(c->content);
      // Blank text is kept only when it is the element's sole child: <a>  </a> gives a= followed
      // by the two spaces. Blank text between child elements is dropped.
      if (!IsBlank(t) || !n->children->next) inner += t;
    }
  }
  if (elements)
    out += "(" + inner + ")";
  else if (!inner.empty())
    out += "=" + inner;
}

}  // namespace

std::string Shape(const xmlb::TXMLNode& node) {
  std::string out;
  if (!node.IsNull() && node.DOMNode()->type == XML_ELEMENT_NODE) Write(node.DOMNode(), out);
  return out;
}

}  // namespace cte_v300_test
