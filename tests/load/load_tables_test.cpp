// The scan checked against what it guards: documents it lets through are
// parsed by the one load, and the tables libxml2 keeps after the parse (its
// IDs, its references with every use, its dictionary, the nodes of the tree
// and of the document type, the namespace declarations) are held against
// what the scan charged for them. The documents are drawn over every form
// of declaration: elements and attributes with and without prefixes, every
// attribute type, each default, attributes declared twice, the xml: and
// xmlns prefixes, repeated and blank-laden values. A table the scan does
// not charge fails here, not in a reader.
#include <gtest/gtest.h>

#include <libxml/tree.h>
#include <libxml/dict.h>
#include <libxml/hash.h>
#include <libxml/list.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/load/document_load.h"
#include "common/load/document_scan.h"
#include "common/load/scan_budget.h"
#include "common/load/xml_declaration.h"

namespace {

using cte::load::ScanTally;

// What libxml2 keeps of a parsed document, counted as the scan's bounds
// count it: every node and node-like record (an attribute and its value, a
// namespace declaration, each declaration of the document type with the
// particles of its content model and the values of its enumeration), a
// comment, instruction or CDATA section twice (a buffer of its own).
struct Kept {
  uint64_t nodes = 0;
  uint64_t elementsAndAttributes = 0, namespaceDeclarations = 0, declarations = 0;
  uint64_t ids = 0, references = 0, referenceKeys = 0;
  uint64_t strings = 0;  // in the dictionary
};

// The particles of a content model, as the parse keeps them.
uint64_t Particles(const xmlElementContent* c) {
  return c == nullptr ? 0 : 1 + Particles(c->c1) + Particles(c->c2);
}

void CountTree(xmlNodePtr node, Kept& kept) {
  for (; node != nullptr; node = node->next) {
    switch (node->type) {
      case XML_ELEMENT_NODE:
        ++kept.nodes;
        ++kept.elementsAndAttributes;
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
          ++kept.nodes;
          ++kept.elementsAndAttributes;
          for (xmlNodePtr value = a->children; value != nullptr; value = value->next) ++kept.nodes;
        }
        for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next) {
          ++kept.nodes;
          ++kept.namespaceDeclarations;
        }
        CountTree(node->children, kept);
        break;
      case XML_DTD_NODE:
        ++kept.nodes;
        CountTree(node->children, kept);
        break;
      case XML_ELEMENT_DECL:  // its record counted with the table of elements
        ++kept.declarations;
        kept.nodes += Particles(reinterpret_cast<xmlElementPtr>(node)->content);
        break;
      case XML_ATTRIBUTE_DECL:
        ++kept.nodes;
        ++kept.declarations;
        for (xmlEnumerationPtr e = reinterpret_cast<xmlAttributePtr>(node)->tree; e != nullptr; e = e->next)
          ++kept.nodes;
        break;
      case XML_COMMENT_NODE:
      case XML_PI_NODE:
      case XML_CDATA_SECTION_NODE:
        kept.nodes += 2;
        break;
      default:
        ++kept.nodes;
        break;
    }
  }
}

uint64_t TableSize(void* table) {
  return table == nullptr ? 0 : static_cast<uint64_t>(xmlHashSize(static_cast<xmlHashTablePtr>(table)));
}

Kept KeptBy(xmlDocPtr doc) {
  Kept kept;
  CountTree(doc->children, kept);
  if (xmlDtdPtr dtd = doc->intSubset) {
    // The notations, and the elements: those declared, and those an
    // ATTLIST names that no declaration does.
    kept.nodes += TableSize(dtd->notations) + TableSize(dtd->elements);
    kept.declarations += TableSize(dtd->notations);
  }
  kept.ids = TableSize(doc->ids);
  if (doc->refs != nullptr) {
    kept.referenceKeys = TableSize(doc->refs);
    xmlHashScan(
        static_cast<xmlHashTablePtr>(doc->refs),
        [](void* list, void* uses, const xmlChar*) {
          *static_cast<uint64_t*>(uses) += static_cast<uint64_t>(xmlListSize(static_cast<xmlListPtr>(list)));
        },
        &kept.references);
  }
  kept.strings = static_cast<uint64_t>(xmlDictSize(doc->dict));
  return kept;
}

// The strings the parser puts in its dictionary of itself: "xml", "xmlns"
// and the namespace of xml.
constexpr uint64_t kParsersOwnStrings = 3;

// Documents drawn over the forms of declaration and use, from a seed.
class Drawn {
 public:
  explicit Drawn(uint32_t seed) : random_(seed) {}

  std::string Document() {
    std::string xml = Pick({"", "<?xml version='1.0' encoding='UTF-8'?>\n"});
    if (Chance(9, 10)) xml += DocumentType();
    // q is bound to a namespace of its own, or to p's.
    xml += "<r xmlns:p='urn:p' xmlns:q='urn:" + std::string(Chance(1, 3) ? "p" : "q") + "'" +
           Attributes({"xmlns:p", "xmlns:q"}) + ">";
    const int elements = Below(14);
    for (int e = 0; e < elements; ++e) {
      const std::string name = Pick(kElements);
      xml += "<" + name + (Chance(1, 4) ? " xmlns='urn:d'" + Attributes({"xmlns"}) : Attributes({})) + ">" +
             Pick(kTexts) + "</" + name + ">";
    }
    return xml + "</r>";
  }

 private:
  static constexpr std::array<const char*, 6> kElements = {"x", "p:x", "q:x", "y", "p:y", "r"};
  static constexpr std::array<const char*, 13> kAttributes = {
      "a", "b", "p:a", "q:a", "p:b", "xml:lang", "lang", "id", "xml:id", "p:id", "xml:space", "xmlns", "xmlns:p"};
  static constexpr std::array<const char*, 14> kTypes = {"CDATA",  "ID",       "IDREF",    "IDREFS",
                                                         "ENTITY", "ENTITIES", "NMTOKEN",  "NMTOKENS",
                                                         "NOTATION (n|m)", "(v|w|a|v1)", "IDREF", "IDREFS",
                                                         "IDREF", "CDATA"};
  static constexpr std::array<const char*, 13> kValues = {"v",        "w",     "a",       "v w",      " v  w ", "",
                                                          "a&amp;b",  "&#32;v", "v\tw",    "v\r\nw",   "&#x76;", "v1",
                                                          "  "};
  static constexpr std::array<const char*, 10> kContents = {
      "ANY", "EMPTY", "(#PCDATA)", "(#PCDATA|x|p:y)*", "(#PCDATA|x|x)*", "(x,(y|p:x)*,r?)", "(y+)",
      "(x|y|r|p:x|q:x)", "((x,y)|(r,(p:x|q:x)+))*", "(x,x)"};
  static constexpr std::array<const char*, 8> kNames = {"v", "w", "a", "v1", "v2", "v3", "&#x76;", " v "};
  static constexpr std::array<const char*, 5> kTexts = {"", "t", "  ", "                      ", "&amp;"};

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Chance(int in, int of) { return Below(of) < in; }
  template <size_t N>
  std::string Pick(const std::array<const char*, N>& from) { return from[static_cast<size_t>(Below(N))]; }
  std::string Pick(std::initializer_list<const char*> from) { return from.begin()[Below(static_cast<int>(from.size()))]; }

  std::string DocumentType() {
    std::string subset = "<!NOTATION n SYSTEM 'n'>" + (Chance(1, 20) ? "<!NOTATION n SYSTEM 'o'>" : Pick({"", "<!NOTATION m PUBLIC 'm'>"}));
    for (int e = Chance(1, 10) ? 2 : Below(2); e > 0; --e)
      subset += "<!ELEMENT " + Pick(kElements) + " " + Pick(kContents) + ">";
    const int lists = 1 + Below(5);
    for (int l = 0; l < lists; ++l) {
      subset += "<!ATTLIST " + Pick(kElements);
      const int definitions = 1 + Below(3);
      for (int d = 0; d < definitions; ++d) {
        const std::string attribute = Pick(kAttributes);
        // xml:id declared of another type than ID, and default values, are
        // refused: now and then, so that the rest is tried.
        const std::string type = attribute == "xml:id" && Chance(7, 8) ? "ID" : Pick(kTypes);
        const std::string fallback = Chance(1, 40) ? Pick({"#FIXED 'v'", "'v'"}) : Pick({"#IMPLIED", "#REQUIRED"});
        subset += " " + attribute + " " + type + " " + fallback;
      }
      subset += ">";
    }
    return "<!DOCTYPE r [" + subset + "]>";
  }

  // Attributes of names not `used` already.
  std::string Attributes(std::vector<std::string> used) {
    std::string out;
    const int count = Below(5);
    for (int a = 0; a < count; ++a) {
      const std::string name = Pick(kAttributes);
      if (std::find(used.begin(), used.end(), name) != used.end()) continue;
      used.push_back(name);
      // A namespace name where one is declared; mostly a name where an ID
      // must be one.
      const std::string value = name.starts_with("xmlns") ? Pick({"urn:p", "urn:x", "v"})
                                : Chance(3, 4)            ? Pick(kNames)
                                                          : Pick(kValues);
      out += " " + name + "='" + value + "'";
    }
    return out;
  }

  std::mt19937 random_;
};

TEST(LoadTables, WhatTheParseKeepsIsWhatTheScanCharged) {
  constexpr int kDocuments = 8000;
  int accepted = 0, withIds = 0, withReferences = 0;
  std::map<std::string, int> refused;
  Drawn drawn(20240601);
  for (int n = 0; n < kDocuments; ++n) {
    const std::string xml = drawn.Document();
    const cte::load::XmlDeclaration declaration = cte::load::ReadXmlDeclaration(xml);
    ScanTally::Charges charged{};
    if (std::optional<cte::load::Refused> why =
            cte::load::ScanDocument(xml, declaration, cte::load::kReadBudget, charged)) {
      ++refused[cte::load::RefusalText(*why, cte::load::Purpose::kReading).substr(0, 60)];
      continue;
    }
    const cte::load::Loaded loaded = cte::load::LoadOrRefuse(xml);
    ASSERT_NE(loaded.doc, nullptr) << "the scan let through what the parse refused: " << xml << "\n"
                                   << cte::load::RefusalText(*loaded.refusal, cte::load::Purpose::kReading);
    ++accepted;
    const Kept kept = KeptBy(loaded.doc.get());
    withIds += kept.ids > 0;
    withReferences += kept.references > 0;
    EXPECT_EQ(kept.ids, charged.ids) << xml;
    EXPECT_EQ(kept.references, charged.references) << xml;
    EXPECT_EQ(kept.referenceKeys, charged.referenceKeys) << xml;
    // A namespace declaration counts as an attribute does.
    EXPECT_EQ(kept.elementsAndAttributes + kept.namespaceDeclarations, charged.elementsAndAttributes) << xml;
    EXPECT_EQ(kept.namespaceDeclarations, charged.namespaceDeclarations) << xml;
    EXPECT_LE(kept.declarations, charged.declarations) << xml;
    EXPECT_LE(kept.nodes, charged.nodes) << xml;
    EXPECT_LE(charged.nodes, 2 * kept.nodes) << xml;  // and not a great deal more
    EXPECT_LE(kept.strings, charged.strings + charged.ids + charged.referenceKeys + kParsersOwnStrings) << xml;
    if (HasFailure()) break;
  }
  // The draw reaches every table: most documents are read, many keep IDs
  // and references, and defaults are refused.
  EXPECT_GT(accepted, kDocuments / 2);
  EXPECT_GT(withIds, accepted / 10);
  EXPECT_GT(withReferences, accepted / 20);
  std::printf("%d documents read, %d with IDs, %d with references\n", accepted, withIds, withReferences);
  if (HasFailure())
    for (const auto& [why, count] : refused) std::printf("refused %5d: %s\n", count, why.c_str());
}

}  // namespace
