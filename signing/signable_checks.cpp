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
#include <utility>
#include <vector>

#include "common/xml/tree_walk.h"

namespace polvenir {

using xmlb::ForEachElement;

namespace {

// What the clerk does about a document the issuing system wrote wrongly.
constexpr const char* kGenerateAgain =
    " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no sistema emissor e assine o "
    "novo arquivo.";

std::string Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

std::string QualifiedName(const xmlChar* prefix, const xmlChar* name) {
  return prefix ? Text(prefix) + ":" + Text(name) : Text(name);
}

// An element as the clerk sees it in the file: "<infCte>".
std::string Tag(xmlNodePtr e) { return "<" + QualifiedName(e->ns ? e->ns->prefix : nullptr, e->name) + ">"; }

std::string AttributeName(xmlAttrPtr a) { return QualifiedName(a->ns ? a->ns->prefix : nullptr, a->name); }

// Declarations a standard reader applies and our canonical form does not:
// entities (it expands them), attribute defaults (it adds them), and an
// external subset (it may load one, with declarations we never see).
std::string DocumentTypeProblem(xmlDocPtr doc) {
  xmlDtdPtr dtd = doc->intSubset;
  if (!dtd) return {};
  if (dtd->ExternalID || dtd->SystemID)
    return "O arquivo traz um DOCTYPE que aponta para o DTD externo \"" +
           Text(dtd->SystemID ? dtd->SystemID : dtd->ExternalID) +
           "\"; quem conferir a assinatura pode aplicar as declarações desse DTD e ler um conteúdo diferente do "
           "que foi assinado." + kGenerateAgain;
  for (xmlNodePtr c = dtd->children; c; c = c->next) {
    if (c->type == XML_ENTITY_DECL) {
      auto* e = reinterpret_cast<xmlEntityPtr>(c);
      bool parameter = e->etype == XML_INTERNAL_PARAMETER_ENTITY || e->etype == XML_EXTERNAL_PARAMETER_ENTITY;
      return std::string("O DOCTYPE do arquivo declara a entidade ") + (parameter ? "de parâmetro " : "") + "\"" +
             Text(e->name) + "\"; quem conferir a assinatura a expandiria e leria um conteúdo diferente do que foi "
             "assinado." + kGenerateAgain;
    }
    if (c->type == XML_ATTRIBUTE_DECL) {
      auto* a = reinterpret_cast<xmlAttributePtr>(c);
      if (a->defaultValue)
        return "O DOCTYPE do arquivo dá ao atributo \"" + QualifiedName(a->prefix, a->name) + "\" do elemento <" +
               Text(a->elem) + "> o valor padrão \"" + Text(a->defaultValue) +
               "\"; quem conferir a assinatura acrescentaria esse atributo e leria um conteúdo diferente do que "
               "foi assinado." + kGenerateAgain;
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

std::string NamespaceText(xmlNsPtr ns) {
  std::string character;
  switch (*MisprintedCharacter(ns->href)) {
    case '&': character = "o caractere &"; break;
    case '<': character = "o caractere <"; break;
    case '"': character = "aspas (\")"; break;
    case '\t': character = "uma tabulação"; break;
    default: character = "uma quebra de linha"; break;
  }
  std::string which = ns->prefix ? "O namespace \"" + NamespaceName(ns->href) + "\", declarado para o prefixo \"" +
                                       Text(ns->prefix) + "\","
                                 : "O namespace padrão \"" + NamespaceName(ns->href) + "\"";
  return which + " contém " + character + "; com esse caractere, quem conferir a assinatura a recusaria." +
         kGenerateAgain;
}


// The namespaces the two canonical forms write: those in scope of the group
// and declared beneath it, and the prefixed ones in scope of the signature's
// parent (SignedInfo's default namespace is the signature's own).
std::string NamespaceProblem(xmlDocPtr doc, xmlNodePtr group) {
  std::string problem;
  auto scan = [&](xmlNodePtr node, bool withDefault) {
    xmlNsPtr* list = xmlGetNsList(doc, node);
    for (xmlNsPtr* ns = list; ns && *ns && problem.empty(); ++ns)
      if ((withDefault || (*ns)->prefix) && MisprintedCharacter((*ns)->href)) problem = NamespaceText(*ns);
    xmlFree(list);
  };
  scan(group, true);
  if (problem.empty() && group->parent && group->parent->type == XML_ELEMENT_NODE) scan(group->parent, false);
  if (problem.empty())
    ForEachElement(group, [&](xmlNodePtr e) {
      for (xmlNsPtr ns = e->nsDef; ns && problem.empty(); ns = ns->next)
        if (MisprintedCharacter(ns->href)) problem = NamespaceText(ns);
      return problem.empty();
    });
  return problem;
}

// Canonicalising a group costs, at each of its elements, time that grows
// with the square of the namespaces bound in scope there (libxml2's
// canonical form, and a verifier's too). A CT-e binds one to three; 64
// leaves room for any generator. A declaration that binds a prefix to the
// namespace it already has in scope (ERP wrappers and SOAP stacks repeat
// theirs on every element) adds nothing to the canonical form and is not
// counted; what repeats cost is bounded before the parse.
constexpr size_t kNamespacesInScopeLimit = 64;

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
std::string NamespaceCountProblem(xmlNodePtr group) {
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
  return "O arquivo liga mais de " + std::to_string(kNamespacesInScopeLimit) +
         " namespaces distintos (atributos xmlns; a declaração que repete para um prefixo o namespace que ele já "
         "tem não conta) que valem dentro do grupo " + Tag(group) +
         "; um documento do CT-e declara poucos, e com tantos a assinatura ficaria lenta para ser feita e "
         "conferida." + kGenerateAgain;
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
std::string InheritedXmlAttributeProblem(xmlNodePtr group) {
  std::map<std::string, std::pair<xmlNodePtr, std::string>> nearest;  // by local name: where, and the value
  for (xmlNodePtr e = group->parent; e && e->type == XML_ELEMENT_NODE; e = e->parent) {
    for (xmlAttrPtr a = e->properties; a; a = a->next) {
      if (!a->ns || !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE)) continue;
      const std::string value = AttributeValue(a);
      auto [it, first] = nearest.try_emplace(Text(a->name), e, value);
      if (first || it->second.second == value) continue;
      return "O atributo \"xml:" + it->first + "\" tem valores diferentes em dois elementos acima do grupo " +
             Tag(group) + ": \"" + it->second.second + "\" em " + Tag(it->second.first) + " e \"" + value +
             "\" em " + Tag(e) + "; quem conferir a assinatura pode dar ao grupo um ou outro valor e ler um "
             "conteúdo diferente do que foi assinado." + kGenerateAgain;
    }
  }
  return {};
}

// The attribute in which the element carries the id under a name a verifier
// may look it up by: one named Id in any namespace (as lookups by name do),
// xml:id, or one the document type declaration makes of type ID, whatever its
// name (matched by the qualified names as written, as libxml2 does); null
// when none. The group's own Id, in no namespace, is the one the reference
// means and is passed over; any other of the group's attributes is not.
xmlAttrPtr IdCarrier(xmlDocPtr doc, xmlNodePtr e, xmlNodePtr group, const std::string& id) {
  for (xmlAttrPtr a = e->properties; a; a = a->next) {
    if (e == group && !a->ns && xmlStrEqual(a->name, BAD_CAST "Id")) continue;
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
    carrier = IdCarrier(doc, e, group, id);
    if (carrier) other = e;
    return carrier == nullptr;
  });
  if (!carrier) return {};
  bool byName = xmlStrEqual(carrier->name, BAD_CAST "Id") ||
                (carrier->ns && xmlStrEqual(carrier->ns->href, XML_XML_NAMESPACE));
  return "O valor \"" + id + "\" do Id do grupo " + Tag(group) + " aparece também no atributo \"" +
         AttributeName(carrier) + "\" " + (other == group ? "do próprio grupo" : "do elemento " + Tag(other)) +
         (byName ? "" : ", que o DOCTYPE do arquivo declara como identificador (ID)") +
         "; com dois identificadores iguais, quem conferir a assinatura a recusaria." + kGenerateAgain;
}

// A reader of another version takes other characters from the same bytes
// (1.1 reads NEL and U+2028 as line ends and refuses raw C1 controls); ours
// reads, canonicalises and writes under 1.0's rules.
std::string VersionProblem(xmlDocPtr doc) {
  if (!doc->version || xmlStrEqual(doc->version, BAD_CAST "1.0")) return {};
  return "A declaração XML do arquivo indica a versão \"" + Text(doc->version) +
         "\"; um documento do CT-e é XML da versão 1.0, e quem conferisse a assinatura pela versão \"" +
         Text(doc->version) + "\" poderia ler caracteres diferentes dos que foram assinados." + kGenerateAgain;
}

// The reference "#" + id is a bare name only when the id is an NCName; any
// other text is written into the URI as it is and read as something else.
std::string IdProblem(xmlNodePtr group, const std::string& id) {
  if (xmlValidateNCName(BAD_CAST id.c_str(), 0) == 0) return {};
  return "O Id \"" + id + "\" do grupo " + Tag(group) +
         " não é um identificador válido: deve começar por letra ou \"_\" e ter só letras, dígitos, \"_\", \"-\" "
         "e \".\", sem espaços nem \":\" (em um CT-e, \"CTe\" seguido da chave de acesso). Com ele a assinatura "
         "não apontaria para o grupo." + kGenerateAgain;
}


// A count as a person reads it in Brazil: "200.000".
std::string Thousands(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

// Far above any real document: a CT-e element has at most a handful of
// attributes and a SOAP envelope some tens of declarations; a batch at the
// size bound declares some tens of thousands of namespaces in all. Within
// them, the costliest document under the size bound reads and signs in a
// few seconds (the signing benchmark holds it).
constexpr size_t kAttributesPerElementLimit = 256;
constexpr uint64_t kNamespaceDeclarationsLimit = 200'000;
// Each element and attribute costs the parse and the canonical form about
// a microsecond: a batch of CT-e at the size bound has some 2,300,000.
constexpr uint64_t kNodesLimit = 4'000'000;
// At each element the canonical form looks up every declaration in scope
// (repeated ones too), walking up to the nearest element that declares its
// prefix and comparing the prefixes declared on the way. The cost of an
// element, in such steps, is summed over the file: a 30 MB batch 200 levels
// deep, or one inside 70 wrappers that each declare their namespace again,
// stays below the bound; 64 namespaces declared on the root reach it with
// some hundred thousand elements. At the bound, signing takes about as long
// as a plain batch at the size bound.
constexpr uint64_t kNamespaceWorkLimit = 500'000'000;

// The namespace declarations in scope along the path to an element, and the
// steps of the canonical form's look-ups there.
class NamespaceWork {
 public:
  // Enters an element below the current one, with its declarations' prefixes.
  void Enter(const std::vector<std::string_view>& prefixes) {
    const Frame& parent = frames_.back();
    Frame f{parent.declarations + prefixes.size(), parent.steps + parent.declarations, parent.prefixes, {}};
    const uint64_t depth = frames_.size();
    for (std::string_view p : prefixes) {
      std::vector<uint64_t>& at = nearest_[p];
      // This prefix's earlier declarations now stop one level up.
      if (!at.empty()) f.steps -= at.size() * (depth - at.back() + 1);
      if (at.empty()) ++f.prefixes;
      at.push_back(depth);
      f.steps += at.size();
      f.declared.push_back(p);
    }
    frames_.push_back(std::move(f));
  }
  void Leave() {
    if (frames_.size() == 1) return;
    for (std::string_view p : frames_.back().declared) nearest_[p].pop_back();
    frames_.pop_back();
  }
  // The current element's look-ups: the levels walked, and the prefixes
  // compared on the way.
  uint64_t Steps() const { return frames_.back().steps + frames_.back().declarations * frames_.back().prefixes; }

 private:
  struct Frame {
    uint64_t declarations = 0;  // in scope, repeats counted
    uint64_t steps = 0;         // each declaration's levels up to its prefix's nearest declaration
    uint64_t prefixes = 0;      // distinct prefixes in scope
    std::vector<std::string_view> declared;
  };
  std::vector<Frame> frames_{Frame{}};
  std::map<std::string_view, std::vector<uint64_t>> nearest_;  // depths declaring each prefix
};

// The encoding name the XML declaration at the start of ASCII-like bytes
// gives; empty when none.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.substr(0, 5) != "<?xml") return {};
  const std::string_view decl = bytes.substr(0, bytes.find("?>"));
  size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  at = decl.find_first_not_of(" \t\r\n", at + 8);
  if (at == std::string_view::npos || decl[at] != '=') return {};
  at = decl.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string_view::npos || (decl[at] != '"' && decl[at] != '\'')) return {};
  const size_t end = decl.find(decl[at], at + 1);
  return end == std::string_view::npos ? std::string() : std::string(decl.substr(at + 1, end - at - 1));
}

bool NamesUtf(const std::string& encoding) {
  return xmlStrcasecmp(BAD_CAST encoding.c_str(), BAD_CAST "UTF-8") == 0 ||
         xmlStrcasecmp(BAD_CAST encoding.c_str(), BAD_CAST "UTF8") == 0 ||
         xmlStrcasecmp(BAD_CAST encoding.c_str(), BAD_CAST "UTF-16") == 0 ||
         xmlStrcasecmp(BAD_CAST encoding.c_str(), BAD_CAST "UTF16") == 0;
}

// The bytes as UTF-8, decoded as the parser decodes them: by the first bytes
// (UTF-16, UCS-4, EBCDIC), else by the encoding declared (the parser keeps
// UTF-8 for bytes that look ASCII and declare UTF-16). Bytes the parser
// reads as they are come back as they are; decoding stops where the
// parser's would fail.
std::string_view AsParsed(std::string_view bytes, std::string& decoded) {
  const xmlCharEncoding detected = xmlDetectCharEncoding(
      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(std::min<size_t>(bytes.size(), 4)));
  xmlCharEncodingHandlerPtr handler = nullptr;
  switch (detected) {
    case XML_CHAR_ENCODING_UTF16LE:
    case XML_CHAR_ENCODING_UTF16BE:
    case XML_CHAR_ENCODING_UCS4LE:
    case XML_CHAR_ENCODING_UCS4BE:
    case XML_CHAR_ENCODING_EBCDIC:
      handler = xmlGetCharEncodingHandler(detected);
      break;
    default: {
      const std::string declared = DeclaredEncoding(bytes);
      if (!declared.empty() && !NamesUtf(declared)) handler = xmlFindCharEncodingHandler(declared.c_str());
    }
  }
  if (!handler) return bytes;
  xmlBufferPtr in = xmlBufferCreate(), out = xmlBufferCreate();
  xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});  // the parse reports the fault
  constexpr size_t kChunk = 1 << 20;
  for (size_t at = 0; in && out && at < bytes.size(); at += kChunk) {
    if (xmlBufferAdd(in, BAD_CAST bytes.data() + at, static_cast<int>(std::min(kChunk, bytes.size() - at))) != 0)
      break;
    int before = -1;
    while (xmlBufferLength(in) > 0 && xmlBufferLength(in) != before) {
      before = xmlBufferLength(in);
      if (xmlCharEncInFunc(handler, out, in) == -2) at = bytes.size();  // the parser stops there too
    }
  }
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (out) decoded.assign(reinterpret_cast<const char*>(xmlBufferContent(out)), xmlBufferLength(out));
  xmlBufferFree(in);
  xmlBufferFree(out);
  xmlCharEncCloseFunc(handler);
  return decoded;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An element's name as the clerk sees it, cut where it is long.
std::string TagAt(std::string_view name) {
  return "<" + std::string(name.substr(0, 60)) + (name.size() > 60 ? "..." : "") + ">";
}

// One pass over the text: the start tags' attributes and namespace
// declarations; comments, CDATA sections, instructions and the document type
// are passed over as the parser passes over them.
std::string CostProblem(std::string_view s) {
  const size_t n = s.size();
  NamespaceWork scope;
  std::vector<std::string_view> prefixes;  // of the declarations on the current tag
  uint64_t declarations = 0, work = 0, nodes = 0;
  const auto tooManyNodes = [] {
    return "O arquivo tem mais de " + Thousands(kNodesLimit) + " elementos e atributos, somados os de todo o "
           "arquivo; mesmo um lote de documentos do CT-e do tamanho máximo aceito (64 MiB) tem menos, e com tantos "
           "a leitura e a assinatura do arquivo ficariam lentas demais." + std::string(kGenerateAgain);
  };
  auto skipPast = [&](size_t from, std::string_view end) {
    const size_t at = s.find(end, from);
    return at == std::string_view::npos ? n : at + end.size();
  };
  for (size_t i = s.find('<'); i < n; i = s.find('<', i)) {
    if (s.compare(i, 4, "<!--") == 0) {
      i = skipPast(i + 4, "-->");
    } else if (s.compare(i, 9, "<![CDATA[") == 0) {
      i = skipPast(i + 9, "]]>");
    } else if (s.compare(i, 2, "<?") == 0) {
      i = skipPast(i + 2, "?>");
    } else if (s.compare(i, 2, "<!") == 0) {  // the document type, with its internal subset
      char quote = 0;
      int brackets = 0;
      for (i += 2; i < n; ++i) {
        const char c = s[i];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[') {
          ++brackets;
        } else if (c == ']') {
          --brackets;
        } else if (s.compare(i, 4, "<!--") == 0) {
          i = skipPast(i + 4, "-->") - 1;
        } else if (c == '>' && brackets <= 0) {
          break;
        }
      }
    } else if (s.compare(i, 2, "</") == 0) {
      scope.Leave();
      i = skipPast(i + 2, ">");
    } else {
      size_t j = i + 1;
      while (j < n && !IsBlank(s[j]) && s[j] != '/' && s[j] != '>' && s[j] != '<') ++j;
      const std::string_view name = s.substr(i + 1, j - i - 1);
      if (++nodes > kNodesLimit) return tooManyNodes();
      size_t attributes = 0;
      prefixes.clear();
      bool empty = false;
      // Attribute by attribute, to the end of the tag; a '<' ends a broken
      // tag where the parser gives up on it.
      while (j < n) {
        while (j < n && IsBlank(s[j])) ++j;
        if (j >= n || s[j] == '>' || s[j] == '<') break;
        if (s[j] == '/') {
          empty = j + 1 < n && s[j + 1] == '>';
          ++j;
          continue;
        }
        const size_t nameStart = j;
        while (j < n && !IsBlank(s[j]) && s[j] != '=' && s[j] != '>' && s[j] != '<' && s[j] != '/') ++j;
        const std::string_view attribute = s.substr(nameStart, j - nameStart);
        while (j < n && IsBlank(s[j])) ++j;
        if (j < n && s[j] == '=') {
          ++j;
          while (j < n && IsBlank(s[j])) ++j;
          if (j < n && (s[j] == '"' || s[j] == '\'')) {
            const char quote = s[j];
            size_t close = j + 1;
            while (close < n && s[close] != quote && s[close] != '<') ++close;
            j = close < n && s[close] == quote ? close + 1 : close;
          }
        }
        if (attribute.empty()) continue;
        if (++nodes > kNodesLimit) return tooManyNodes();
        if (++attributes > kAttributesPerElementLimit)
          return "O elemento " + TagAt(name) + " do arquivo tem mais de " +
                 std::to_string(kAttributesPerElementLimit) + " atributos (contadas as declarações xmlns); um "
                 "elemento de um documento do CT-e tem poucos, e com tantos a leitura e a assinatura do arquivo "
                 "ficariam lentas demais." + kGenerateAgain;
        if (attribute == "xmlns" || attribute.substr(0, 6) == "xmlns:") {
          prefixes.push_back(attribute.substr(std::min<size_t>(attribute.size(), 6)));
          if (++declarations > kNamespaceDeclarationsLimit)
            return "O arquivo tem mais de " + Thousands(kNamespaceDeclarationsLimit) + " declarações de namespace "
                   "(atributos xmlns), somadas as de todos os elementos; mesmo um lote grande de documentos do "
                   "CT-e tem muito menos, e com tantas a leitura e a assinatura do arquivo ficariam lentas "
                   "demais." + kGenerateAgain;
        }
      }
      scope.Enter(prefixes);
      work += scope.Steps();
      if (work > kNamespaceWorkLimit)
        return "O arquivo tem declarações de namespace (atributos xmlns) que valem em elementos demais: para "
               "preparar a assinatura, cada elemento procura cada declaração que vale nele (as repetidas também) "
               "subindo até o elemento que a faz, e, somados os passos de todos os elementos, o arquivo passa de " +
               Thousands(kNamespaceWorkLimit) + "; mesmo um lote grande de documentos do CT-e fica abaixo "
               "disso, e com tanto a assinatura ficaria lenta demais." + kGenerateAgain;
      if (empty || j >= n || s[j] != '>') scope.Leave();
      i = j;
    }
  }
  return {};
}
}  // namespace

std::string WhyBytesNotLoadable(std::string_view bytes) {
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
  size_t at = std::string_view::npos;
  if (unit == 1) at = bytes.find('\0');
  for (size_t i = 0; unit > 1 && at == std::string_view::npos && i + unit <= bytes.size(); i += unit)
    if (bytes.substr(i, unit).find_first_not_of('\0') == std::string_view::npos) at = i;
  if (at == std::string_view::npos) return {};
  return "O arquivo contém um caractere nulo (código 0) no byte " + std::to_string(at + 1) +
         ", e o conteúdo a partir dele não seria lido. O arquivo está danificado: gere-o novamente no sistema "
         "emissor ou obtenha uma cópia íntegra dele.";
}

std::string WhyTooCostlyToRead(std::string_view bytes) {
  std::string decoded;
  return CostProblem(AsParsed(bytes, decoded));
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
        problem = "O namespace \"" + NamespaceName(ns->href) + "\" declarado no elemento " + Tag(e) +
                  " não é um endereço completo (como \"http://www.portalfiscal.inf.br/cte\"), e com ele o XML não "
                  "pode ser preparado para a assinatura." + kGenerateAgain;
      xmlFreeURI(uri);
    }
    return problem.empty();
  });
  return problem.empty() ? std::string("O conteúdo do arquivo não pôde ser preparado para a assinatura "
                                       "(canonicalização do XML).") + kGenerateAgain
                         : problem;
}

std::string WhyGroupHasNoId(xmlNodePtr group, xmlNodePtr idHolder) {
  return "O grupo " + Tag(group) + " não tem o atributo Id, pelo qual a assinatura aponta para ele (em um CT-e, "
         "\"CTe\" seguido da chave de acesso); o Id que o arquivo traz, no elemento " + Tag(idHolder) +
         ", faria a assinatura apontar para outro elemento." + kGenerateAgain;
}

std::string WhyIdIsEmpty(xmlNodePtr group) {
  return "O atributo Id do grupo " + Tag(group) + " está vazio; a assinatura aponta para o grupo pelo Id (em um "
         "CT-e, \"CTe\" seguido da chave de acesso), e sem ele não teria para onde apontar." + kGenerateAgain;
}

std::string WhyNotSignable(xmlDocPtr doc, xmlNodePtr group, const std::string& id) {
  std::string problem = NamespaceCountProblem(group);
  if (problem.empty()) problem = VersionProblem(doc);
  if (problem.empty()) problem = IdProblem(group, id);
  if (problem.empty() && (!group->parent || group->parent->type != XML_ELEMENT_NODE))
    problem = "O grupo " + Tag(group) + " é o elemento raiz do arquivo; a assinatura é gravada fora do grupo, "
              "dentro do elemento que o contém (em um CT-e, <CTe>), e o arquivo não tem esse elemento." +
              kGenerateAgain;
  if (problem.empty()) problem = DocumentTypeProblem(doc);
  if (problem.empty()) problem = InheritedXmlAttributeProblem(group);
  if (problem.empty()) problem = NamespaceProblem(doc, group);
  if (problem.empty()) problem = AmbiguousIdProblem(doc, group, id);
  return problem;
}

}  // namespace polvenir
