#include "signing/signable_checks.h"

#include <libxml/entities.h>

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

// Whether the element carries the id in an attribute a verifier may look up
// by: one named Id in any namespace (as lookups by name do), or xml:id.
bool CarriesId(xmlNodePtr e, const std::string& id) {
  for (xmlAttrPtr a = e->properties; a; a = a->next) {
    bool xmlId = a->ns && xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) && xmlStrEqual(a->name, BAD_CAST "id");
    if (!xmlId && !xmlStrEqual(a->name, BAD_CAST "Id")) continue;
    xmlChar* value = xmlNodeListGetString(e->doc, a->children, 1);
    bool same = Text(value) == id;
    xmlFree(value);
    if (same) return true;
  }
  return false;
}

std::string AmbiguousIdProblem(xmlDocPtr doc, const std::string& id) {
  int carriers = 0;
  ForEachElement(xmlDocGetRootElement(doc), [&](xmlNodePtr e) {
    if (CarriesId(e, id)) ++carriers;
    return carriers < 2;
  });
  if (carriers < 2) return {};
  return "more than one element carries the Id \"" + id + "\"; the reference would be ambiguous";
}

}  // namespace

std::string WhyNotSignable(xmlDocPtr doc, xmlNodePtr group, const std::string& id) {
  std::string problem = DocumentTypeProblem(doc);
  if (problem.empty()) problem = NamespaceProblem(doc, group);
  if (problem.empty()) problem = AmbiguousIdProblem(doc, id);
  return problem;
}

}  // namespace polvenir
