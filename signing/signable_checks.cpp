#include "signing/signable_checks.h"

#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/uri.h>
#include <libxml/valid.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace polvenir {

namespace {

std::string Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

std::string QualifiedName(const xmlChar* prefix, const xmlChar* name) {
  return prefix ? Text(prefix) + ":" + Text(name) : Text(name);
}

// Declarations a standard reader applies and our canonical form does not:
// entities (it expands them), attribute defaults (it adds them), and an
// external subset (it may load one, with declarations we never see).
std::string DocumentTypeProblem(xmlDocPtr doc) {
  xmlDtdPtr dtd = doc->intSubset;
  if (!dtd) return {};
  if (dtd->ExternalID || dtd->SystemID)
    return "the document type declaration names an external subset; a verifier may apply its declarations";
  for (xmlNodePtr c = dtd->children; c; c = c->next) {
    if (c->type == XML_ENTITY_DECL) {
      auto* e = reinterpret_cast<xmlEntityPtr>(c);
      bool parameter = e->etype == XML_INTERNAL_PARAMETER_ENTITY || e->etype == XML_EXTERNAL_PARAMETER_ENTITY;
      return std::string("the document type declaration declares the ") + (parameter ? "parameter " : "") +
             "entity \"" + Text(e->name) + "\"; a verifier would expand it";
    }
    if (c->type == XML_ATTRIBUTE_DECL) {
      auto* a = reinterpret_cast<xmlAttributePtr>(c);
      if (a->defaultValue)
        return "the document type declaration gives the attribute \"" + QualifiedName(a->prefix, a->name) +
               "\" of \"" + Text(a->elem) + "\" a default value; a verifier would add it";
    }
  }
  return {};
}

// libxml2's canonicaliser writes a namespace name as stored, where the
// standard escapes these characters; an "&" is even stored as "&#38;".
bool NamespaceNameMisprinted(const xmlChar* href) {
  return href && std::strpbrk(reinterpret_cast<const char*>(href), "&<\"\t\n\r") != nullptr;
}

std::string NamespaceText(xmlNsPtr ns) {
  std::string holds = " holds a character (&, <, \", tab, line break) that the canonical form would write wrongly";
  return ns->prefix ? "the namespace name for the prefix \"" + Text(ns->prefix) + "\"" + holds
                    : "the default namespace name" + holds;
}

// Calls visit on the element and every element beneath it, in document order.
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

// The namespaces the two canonical forms write: those in scope of the group
// and declared beneath it, and the prefixed ones in scope of the signature's
// parent (SignedInfo's default namespace is the signature's own).
std::string NamespaceProblem(xmlDocPtr doc, xmlNodePtr group) {
  std::string problem;
  auto scan = [&](xmlNodePtr node, bool withDefault) {
    xmlNsPtr* list = xmlGetNsList(doc, node);
    for (xmlNsPtr* ns = list; ns && *ns && problem.empty(); ++ns)
      if ((withDefault || (*ns)->prefix) && NamespaceNameMisprinted((*ns)->href)) problem = NamespaceText(*ns);
    xmlFree(list);
  };
  scan(group, true);
  if (problem.empty() && group->parent && group->parent->type == XML_ELEMENT_NODE) scan(group->parent, false);
  if (problem.empty())
    ForEachElement(group, [&](xmlNodePtr e) {
      for (xmlNsPtr ns = e->nsDef; ns && problem.empty(); ns = ns->next)
        if (NamespaceNameMisprinted(ns->href)) problem = NamespaceText(ns);
      return problem.empty();
    });
  return problem;
}

// The attribute in which the element carries the id under a name a verifier
// may look it up by: one named Id in any namespace (as lookups by name do),
// xml:id, or one the document type declaration makes of type ID, whatever its
// name (matched by the qualified names as written, as libxml2 does); null
// when none.
xmlAttrPtr IdCarrier(xmlDocPtr doc, xmlNodePtr e, const std::string& id) {
  for (xmlAttrPtr a = e->properties; a; a = a->next) {
    bool xmlId = a->ns && xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) && xmlStrEqual(a->name, BAD_CAST "id");
    if (!xmlId && !xmlStrEqual(a->name, BAD_CAST "Id") && !(doc->intSubset && xmlIsID(doc, e, a))) continue;
    xmlChar* value = xmlNodeListGetString(doc, a->children, 1);
    bool same = Text(value) == id;
    xmlFree(value);
    if (same) return a;
  }
  return nullptr;
}

std::string AmbiguousIdProblem(xmlDocPtr doc, xmlNodePtr group, const std::string& id) {
  xmlNodePtr other = nullptr;
  xmlAttrPtr carrier = nullptr;
  ForEachElement(xmlDocGetRootElement(doc), [&](xmlNodePtr e) {
    if (e != group) carrier = IdCarrier(doc, e, id);
    if (carrier) other = e;
    return carrier == nullptr;
  });
  if (!carrier) return {};
  bool byName = xmlStrEqual(carrier->name, BAD_CAST "Id") ||
                (carrier->ns && xmlStrEqual(carrier->ns->href, XML_XML_NAMESPACE));
  if (byName) return "more than one element carries the Id \"" + id + "\"; the reference would be ambiguous";
  return "the element \"" + QualifiedName(other->ns ? other->ns->prefix : nullptr, other->name) + "\" carries \"" +
         id + "\" in the attribute \"" + QualifiedName(carrier->ns ? carrier->ns->prefix : nullptr, carrier->name) +
         "\", which the document type declaration makes an ID; the reference would be ambiguous";
}

// A reader of another version takes other characters from the same bytes
// (1.1 reads NEL and U+2028 as line ends and refuses raw C1 controls); ours
// reads, canonicalises and writes under 1.0's rules.
std::string VersionProblem(xmlDocPtr doc) {
  if (!doc->version || xmlStrEqual(doc->version, BAD_CAST "1.0")) return {};
  return "the XML declaration names the version \"" + Text(doc->version) +
         "\"; the signature would follow the rules of version 1.0, and a verifier of that version may read other "
         "characters";
}

// The reference "#" + id is a bare name only when the id is an NCName; any
// other text is written into the URI as it is and read as something else.
std::string IdProblem(const std::string& id) {
  if (xmlValidateNCName(BAD_CAST id.c_str(), 0) == 0) return {};
  return "the Id \"" + id + "\" of the signed group is not an XML name without colon; the reference \"#" + id +
         "\" would not name the group";
}

}  // namespace

std::string WhyBytesNotSignable(std::string_view bytes) {
  // libxml2 takes a NUL character for the end of the document. In UTF-16 and
  // UCS-4, which the parser recognises by the first bytes, every character
  // holds zero bytes: only a whole unit of zeros is a NUL there.
  size_t unit = 1;
  switch (xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(std::min<size_t>(bytes.size(), 4)))) {
    case XML_CHAR_ENCODING_UTF16LE:
    case XML_CHAR_ENCODING_UTF16BE:
      unit = 2;
      break;
    case XML_CHAR_ENCODING_UCS4LE:
    case XML_CHAR_ENCODING_UCS4BE:
    case XML_CHAR_ENCODING_UCS4_2143:
    case XML_CHAR_ENCODING_UCS4_3412:
      unit = 4;
      break;
    default:
      break;
  }
  bool nul = unit == 1 && std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
  for (size_t i = 0; unit > 1 && !nul && i + unit <= bytes.size(); i += unit)
    nul = bytes.substr(i, unit).find_first_not_of('\0') == std::string_view::npos;
  if (!nul) return {};
  return "the file holds a NUL character; the document would be read only up to it and the rest dropped";
}

std::string WhyNotCanonical(xmlDocPtr doc) {
  // The canonical form refuses a namespace name that is not an absolute URI,
  // wherever it is declared.
  std::string problem;
  ForEachElement(xmlDocGetRootElement(doc), [&](xmlNodePtr e) {
    for (xmlNsPtr ns = e->nsDef; ns && problem.empty(); ns = ns->next) {
      if (!ns->href || !*ns->href) continue;
      xmlURIPtr uri = xmlParseURI(reinterpret_cast<const char*>(ns->href));
      if (!uri || !uri->scheme || !*uri->scheme)
        problem = "the namespace name \"" + Text(ns->href) + "\" is not an absolute URI; the document cannot be "
                  "canonicalised";
      xmlFreeURI(uri);
    }
    return problem.empty();
  });
  return problem.empty() ? "the document cannot be canonicalised" : problem;
}

std::string WhyNotSignable(xmlDocPtr doc, xmlNodePtr group, const std::string& id) {
  std::string problem = VersionProblem(doc);
  if (problem.empty()) problem = IdProblem(id);
  if (problem.empty() && (!group->parent || group->parent->type != XML_ELEMENT_NODE))
    problem = "the signed group has no parent element";
  if (problem.empty()) problem = DocumentTypeProblem(doc);
  if (problem.empty()) problem = NamespaceProblem(doc, group);
  if (problem.empty()) problem = AmbiguousIdProblem(doc, group, id);
  return problem;
}

}  // namespace polvenir
