#include "signing/signable_checks.h"

#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/uri.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/load/refusals.h"
#include "common/xml/tree_walk.h"
#include "common/text/keyed_hash.h"
#include "signing/load_for_signing.h"
#include "signing/signing_refusals.h"

namespace polvenir {

using xmlb::ForEachElement;
using cte::HashBytes;
using cte::KeyedHash;

namespace {

std::string Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

std::string QualifiedName(const xmlChar* prefix, const xmlChar* name) {
  return prefix ? Text(prefix) + ":" + Text(name) : Text(name);
}

// An element's name as the clerk sees it in the file: "cte:infCte".
std::string ElementName(xmlNodePtr e) { return QualifiedName(e->ns ? e->ns->prefix : nullptr, e->name); }

std::string AttributeName(xmlAttrPtr a) { return QualifiedName(a->ns ? a->ns->prefix : nullptr, a->name); }

// Declarations a standard reader applies and our canonical form does not:
// entities (it expands them), attribute defaults (it adds them), and an
// external subset (it may load one, with declarations we never see). The
// scan before the parse refuses them already; this look at the parsed tree
// costs little and still holds should the two ever read a document type
// differently.
std::string WhyDocumentTypeDiffers(xmlDocPtr doc) {
  using cte::load::Refusal;
  auto told = [](cte::load::Refused refused) { return cte::load::RefusalText(refused, kScanBudget.purpose); };
  xmlDtdPtr dtd = doc->intSubset;
  if (!dtd) return {};
  if (dtd->ExternalID || dtd->SystemID)
    return told({Refusal::kExternalDtd, {Quoted("dtd", Text(dtd->SystemID ? dtd->SystemID : dtd->ExternalID))}});
  for (xmlNodePtr c = dtd->children; c; c = c->next) {
    if (c->type == XML_ENTITY_DECL) {
      auto* e = reinterpret_cast<xmlEntityPtr>(c);
      const bool parameter = e->etype == XML_INTERNAL_PARAMETER_ENTITY || e->etype == XML_EXTERNAL_PARAMETER_ENTITY;
      return told({parameter ? Refusal::kParameterEntityDeclared : Refusal::kEntityDeclared,
                   {Quoted("entidade", Text(e->name))}});
    }
    if (c->type == XML_ATTRIBUTE_DECL) {
      auto* a = reinterpret_cast<xmlAttributePtr>(c);
      if (a->defaultValue)
        return told({Refusal::kAttributeDefault,
                     {Quoted("atributo", QualifiedName(a->prefix, a->name)), Quoted("elemento", Text(a->elem)),
                      Quoted("valor", Text(a->defaultValue))}});
    }
  }
  return {};
}

// libxml2's canonicaliser writes a namespace name as stored, where the
// standard escapes these characters; an "&" is even stored as "&#38;".
constexpr const char* kMisprintedInNamespace = "&<\"\t\n\r";

// A namespace name as the file gives it: every "&" is stored as "&#38;".
std::string NamespaceName(const xmlChar* href) {
  std::string name = Text(href);
  for (size_t at = name.find("&#38;"); at != std::string::npos; at = name.find("&#38;", at + 1))
    name.replace(at, 5, "&");
  return name;
}

const char* MisprintedCharacter(const xmlChar* href) {
  return href ? std::strpbrk(reinterpret_cast<const char*>(href), kMisprintedInNamespace) : nullptr;
}

std::string WhyMisprinted(xmlNsPtr ns) {
  std::string character;
  switch (*MisprintedCharacter(ns->href)) {
    case '&': character = "o caractere &"; break;
    case '<': character = "o caractere <"; break;
    case '"': character = "aspas (\")"; break;
    case '\t': character = "uma tabulação"; break;
    default: character = "uma quebra de linha"; break;
  }
  if (!ns->prefix)
    return RefusalText(Refusal::kDefaultNamespaceMisprinted,
                       {Quoted("namespace", NamespaceName(ns->href)), Words("caractere", character)});
  return RefusalText(Refusal::kPrefixedNamespaceMisprinted,
                     {Quoted("namespace", NamespaceName(ns->href)), Quoted("prefixo", Text(ns->prefix)),
                      Words("caractere", character)});
}


// The namespaces the two canonical forms write: those in scope of the group
// and declared beneath it, and the prefixed ones in scope of the signature's
// parent (SignedInfo's default namespace is the signature's own).
std::string WhyNamespaceMisprinted(xmlDocPtr doc, xmlNodePtr group) {
  std::string problem;
  auto scan = [&](xmlNodePtr node, bool withDefault) {
    xmlNsPtr* list = xmlGetNsList(doc, node);
    for (xmlNsPtr* ns = list; ns && *ns && problem.empty(); ++ns)
      if ((withDefault || (*ns)->prefix) && MisprintedCharacter((*ns)->href)) problem = WhyMisprinted(*ns);
    xmlFree(list);
  };
  scan(group, true);
  if (problem.empty() && group->parent && group->parent->type == XML_ELEMENT_NODE) scan(group->parent, false);
  if (problem.empty())
    ForEachElement(group, [&](xmlNodePtr e) {
      for (xmlNsPtr ns = e->nsDef; ns && problem.empty(); ns = ns->next)
        if (MisprintedCharacter(ns->href)) problem = WhyMisprinted(ns);
      return problem.empty();
    });
  return problem;
}

// The bound on the namespaces in scope of the group (the budget says why).
constexpr size_t kNamespacesInScopeLimit = polvenir::kScanBudget.namespacesInScope;

// The bindings in scope along the path to the element being walked: each
// declaration that binds its prefix anew, in the order declared.
class Bindings {
 public:
  size_t Count() const { return bound_.size(); }
  void Declare(xmlNodePtr e) {
    for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next)
      if (!HasBinding(ns)) bound_.push_back(ns);
  }
  void Leave(size_t count) { bound_.resize(count); }

 private:
  // Whether the nearest binding of the prefix is the same namespace.
  bool HasBinding(xmlNsPtr ns) const {
    for (auto it = bound_.rbegin(); it != bound_.rend(); ++it)
      if (xmlStrEqual((*it)->prefix, ns->prefix)) return xmlStrEqual((*it)->href, ns->href);
    return false;
  }
  std::vector<xmlNsPtr> bound_;
};

// Counted before anything else looks at the namespaces: every later check
// and the canonical form pay for each one again.
std::string WhyTooManyNamespaces(xmlNodePtr group) {
  Bindings bindings;
  std::vector<xmlNodePtr> above;
  for (xmlNodePtr e = group->parent; e && e->type == XML_ELEMENT_NODE; e = e->parent) above.push_back(e);
  for (auto it = above.rbegin(); it != above.rend(); ++it) bindings.Declare(*it);
  // The most in scope at any element of the group: those above it, and those
  // on the path down to the element; each element's own are taken back when
  // the walk leaves it.
  std::vector<size_t> atParent;  // the count at each open element's parent
  size_t most = 0;
  for (xmlNodePtr n = group; n && most <= kNamespacesInScopeLimit;) {
    if (n->type == XML_ELEMENT_NODE) {
      const size_t before = bindings.Count();
      bindings.Declare(n);
      most = std::max(most, bindings.Count());
      if (n->children) {
        atParent.push_back(before);
        n = n->children;
        continue;
      }
      bindings.Leave(before);
    }
    while (n != group && !n->next) {
      n = n->parent;
      bindings.Leave(atParent.back());
      atParent.pop_back();
    }
    if (n == group) break;
    n = n->next;
  }
  if (most <= kNamespacesInScopeLimit) return {};
  return RefusalText(Refusal::kTooManyNamespaces, {Words("limite", cte::Thousands(kNamespacesInScopeLimit)),
                                                    Quoted("grupo", ElementName(group))});
}

std::string AttributeValue(xmlAttrPtr a) {
  xmlChar* value = xmlNodeListGetString(a->doc, a->children, 1);
  std::string text = Text(value);
  xmlFree(value);
  return text;
}

// The canonical form gives the group the xml: attributes of its ancestors,
// each with the value of the nearest ancestor that has it; some verifiers
// take the farthest instead. The two readings differ when ancestors give
// one such attribute different values.
std::string WhyXmlAttributesDiffer(xmlNodePtr group) {
  std::map<std::string, std::pair<xmlNodePtr, std::string>> nearest;  // by local name: where, and the value
  for (xmlNodePtr e = group->parent; e && e->type == XML_ELEMENT_NODE; e = e->parent) {
    for (xmlAttrPtr a = e->properties; a; a = a->next) {
      if (!a->ns || !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE)) continue;
      const std::string value = AttributeValue(a);
      auto [it, first] = nearest.try_emplace(Text(a->name), e, value);
      if (first || it->second.second == value) continue;
      return RefusalText(Refusal::kInheritedXmlAttribute,
                         {Quoted("atributo", it->first), Quoted("grupo", ElementName(group)),
                          Quoted("valor", it->second.second), Quoted("elemento", ElementName(it->second.first)),
                          Quoted("outro-valor", value), Quoted("outro-elemento", ElementName(e))});
    }
  }
  return {};
}

// Whether the prefix and name, joined by ":" when there is a prefix, are the text.
bool QualifiedNameIs(const xmlChar* prefix, const xmlChar* name, std::string_view text) {
  const std::string_view local = reinterpret_cast<const char*>(name);
  if (!prefix) return text == local;
  const std::string_view p = reinterpret_cast<const char*>(prefix);
  return text.size() == p.size() + 1 + local.size() && text.substr(0, p.size()) == p && text[p.size()] == ':' &&
         text.substr(p.size() + 1) == local;
}

// The attributes the document type declares of type ID, each with the
// element it is declared for: the two qualified names as written (matched
// so, as libxml2 does), joined by a byte no UTF-8 text holds. Collected
// once for the whole walk, in a keyed table: each attribute of each element
// costs one look-up, whatever the names and however many declarations.
class DeclaredIds {
 public:
  explicit DeclaredIds(xmlDocPtr doc) {
    for (xmlNodePtr c = doc->intSubset ? doc->intSubset->children : nullptr; c; c = c->next) {
      if (c->type != XML_ATTRIBUTE_DECL) continue;
      auto* a = reinterpret_cast<xmlAttributePtr>(c);
      if (a->atype == XML_ATTRIBUTE_ID) ids_.insert(Text(a->elem) + '\xFF' + QualifiedName(a->prefix, a->name));
    }
  }
  bool Has(xmlNodePtr e, xmlAttrPtr a) const {
    if (ids_.empty()) return false;
    // Hashed in pieces as the key was hashed whole: no string is built.
    const Lookup l{{e->ns ? e->ns->prefix : nullptr, e->name}, {a->ns ? a->ns->prefix : nullptr, a->name}};
    return ids_.find(l) != ids_.end();
  }

 private:
  struct Qualified {
    const xmlChar* prefix;
    const xmlChar* name;
    size_t Size() const {
      return (prefix ? xmlStrlen(prefix) + 1 : 0) + static_cast<size_t>(xmlStrlen(name));
    }
    void AddTo(KeyedHash& h) const {
      if (prefix) h.Add(reinterpret_cast<const char*>(prefix)).Add(":");
      h.Add(reinterpret_cast<const char*>(name));
    }
  };
  struct Lookup {
    Qualified element, attribute;
  };
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return HashBytes(key); }
    size_t operator()(const Lookup& l) const {
      KeyedHash h;
      l.element.AddTo(h);
      h.Add("\xFF");
      l.attribute.AddTo(h);
      return h.Value();
    }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    bool operator()(const Lookup& l, std::string_view key) const {
      const size_t split = l.element.Size();
      return key.size() > split && key[split] == '\xFF' &&
             QualifiedNameIs(l.element.prefix, l.element.name, key.substr(0, split)) &&
             QualifiedNameIs(l.attribute.prefix, l.attribute.name, key.substr(split + 1));
    }
    bool operator()(std::string_view key, const Lookup& l) const { return (*this)(l, key); }
  };
  std::unordered_set<std::string, Hash, Equal> ids_;
};

// The attribute in which the element carries the id under a name a verifier
// may look it up by: one named Id in any namespace (as lookups by name do),
// xml:id, or one the document type declaration makes of type ID, whatever its
// name (matched by the qualified names as written, as libxml2 does); null
// when none. The group's own Id, in no namespace, is the one the reference
// means and is passed over; any other of the group's attributes is not.
xmlAttrPtr IdCarrier(xmlDocPtr doc, const DeclaredIds& ids, xmlNodePtr e, xmlNodePtr group, const std::string& id) {
  for (xmlAttrPtr a = e->properties; a; a = a->next) {
    if (e == group && !a->ns && xmlStrEqual(a->name, BAD_CAST "Id")) continue;
    bool xmlId = a->ns && xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) && xmlStrEqual(a->name, BAD_CAST "id");
    if (!xmlId && !xmlStrEqual(a->name, BAD_CAST "Id") && !ids.Has(e, a)) continue;
    xmlChar* value = xmlNodeListGetString(doc, a->children, 1);
    bool same = Text(value) == id;
    xmlFree(value);
    if (same) return a;
  }
  return nullptr;
}

std::string WhyIdIsAmbiguous(xmlDocPtr doc, xmlNodePtr group, const std::string& id) {
  xmlNodePtr other = nullptr;
  xmlAttrPtr carrier = nullptr;
  const DeclaredIds ids(doc);
  ForEachElement(xmlDocGetRootElement(doc), [&](xmlNodePtr e) {
    carrier = IdCarrier(doc, ids, e, group, id);
    if (carrier) other = e;
    return carrier == nullptr;
  });
  if (!carrier) return {};
  bool byName = xmlStrEqual(carrier->name, BAD_CAST "Id") ||
                (carrier->ns && xmlStrEqual(carrier->ns->href, XML_XML_NAMESPACE));
  const Refusal refusal = other == group ? (byName ? Refusal::kIdRepeatedOnGroup : Refusal::kIdDeclaredOnGroup)
                                         : (byName ? Refusal::kIdRepeatedOnElement : Refusal::kIdDeclaredOnElement);
  return RefusalText(refusal, {Quoted("id", id), Quoted("grupo", ElementName(group)),
                               Quoted("atributo", AttributeName(carrier)), Quoted("elemento", ElementName(other))});
}

// A reader of another version takes other characters from the same bytes
// (1.1 reads NEL and U+2028 as line ends and refuses raw C1 controls); ours
// reads, canonicalises and writes under 1.0's rules.
std::string WhyVersionDiffers(xmlDocPtr doc) {
  if (!doc->version || xmlStrEqual(doc->version, BAD_CAST "1.0")) return {};
  return RefusalText(Refusal::kXmlVersion, {Quoted("versao", Text(doc->version))});
}

// The reference "#" + id is a bare name only when the id is an NCName; any
// other text is written into the URI as it is and read as something else.
std::string WhyIdIsNoName(xmlNodePtr group, const std::string& id) {
  if (xmlValidateNCName(BAD_CAST id.c_str(), 0) == 0) return {};
  return RefusalText(Refusal::kIdNotName, {Quoted("id", id), Quoted("grupo", ElementName(group))});
}


}  // namespace

std::string WhyNotCanonical(xmlDocPtr doc) {
  // The canonical form refuses a namespace name that is not an absolute URI,
  // wherever it is declared.
  std::string problem;
  ForEachElement(xmlDocGetRootElement(doc), [&](xmlNodePtr e) {
    for (xmlNsPtr ns = e->nsDef; ns && problem.empty(); ns = ns->next) {
      if (!ns->href || !*ns->href) continue;
      xmlURIPtr uri = xmlParseURI(reinterpret_cast<const char*>(ns->href));
      if (!uri || !uri->scheme || !*uri->scheme)
        problem = RefusalText(Refusal::kNamespaceNotAbsolute,
                              {Quoted("namespace", NamespaceName(ns->href)), Quoted("elemento", ElementName(e))});
      xmlFreeURI(uri);
    }
    return problem.empty();
  });
  return problem.empty() ? RefusalText(Refusal::kNotCanonical) : problem;
}

std::string WhyGroupsInTwoNamespaces(xmlNodePtr root, xmlNodePtr group) {
  // An undeclared default namespace (xmlns="") is no namespace either.
  auto namespaceOf = [](xmlNodePtr e) -> xmlNsPtr { return e->ns && e->ns->href && *e->ns->href ? e->ns : nullptr; };
  const xmlNsPtr own = namespaceOf(group);
  // Each declaration's name is compared once, however many elements it
  // binds: one known to name the group's namespace is marked (libxml2 and
  // the rest of the signing leave a declaration's _private alone), so the
  // walk costs one pass over the elements and the namespace names.
  static char sameAsGroup;
  struct Marks {
    std::vector<xmlNsPtr> set;
    ~Marks() {
      for (xmlNsPtr ns : set) ns->_private = nullptr;
    }
  } marks;
  xmlNodePtr other = nullptr;
  ForEachElement(root, [&](xmlNodePtr e) {
    if (!xmlStrEqual(e->name, group->name)) return true;
    const xmlNsPtr ns = namespaceOf(e);
    if (ns == own || (ns && ns->_private == &sameAsGroup)) return true;
    if (ns && own && xmlStrEqual(ns->href, own->href)) {
      marks.set.push_back(ns);
      ns->_private = &sameAsGroup;
      return true;
    }
    other = e;
    return false;
  });
  if (!other) return {};
  const xmlNsPtr theirs = namespaceOf(other);
  if (own && theirs)
    return RefusalText(Refusal::kGroupsInTwoNamespaces,
                       {Quoted("grupo", Text(group->name)), Quoted("namespace", NamespaceName(own->href)),
                        Quoted("outro-namespace", NamespaceName(theirs->href))});
  return RefusalText(Refusal::kGroupsInANamespaceAndNone,
                     {Quoted("grupo", Text(group->name)), Quoted("namespace", NamespaceName((own ? own : theirs)->href))});
}

std::string WhyGroupIsPrefixed(xmlNodePtr group) {
  return RefusalText(Refusal::kGroupPrefixed,
                     {Quoted("grupo", ElementName(group)), Quoted("prefixo", Text(group->ns->prefix))});
}

std::string WhyGroupHasNoId(xmlNodePtr group, xmlNodePtr idHolder) {
  return RefusalText(Refusal::kGroupWithoutId,
                     {Quoted("grupo", ElementName(group)), Quoted("elemento", ElementName(idHolder))});
}

std::string WhyIdIsEmpty(xmlNodePtr group) {
  return RefusalText(Refusal::kEmptyId, {Quoted("grupo", ElementName(group))});
}

std::string WhyNotSignable(xmlDocPtr doc, xmlNodePtr group, const std::string& id) {
  std::string problem = WhyTooManyNamespaces(group);
  if (problem.empty()) problem = WhyVersionDiffers(doc);
  if (problem.empty()) problem = WhyIdIsNoName(group, id);
  if (problem.empty() && (!group->parent || group->parent->type != XML_ELEMENT_NODE))
    problem = RefusalText(Refusal::kGroupIsRoot, {Quoted("grupo", ElementName(group))});
  if (problem.empty()) problem = WhyDocumentTypeDiffers(doc);
  if (problem.empty()) problem = WhyXmlAttributesDiffer(group);
  if (problem.empty()) problem = WhyNamespaceMisprinted(doc, group);
  if (problem.empty()) problem = WhyIdIsAmbiguous(doc, group, id);
  return problem;
}

}  // namespace polvenir
