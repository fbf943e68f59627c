// The streamed read of a document from outside reads what the one load
// parses: the same nodes, from the same decoded text, refused where the load
// refuses, with no DTD loaded and no entity substituted whatever libxml2's
// process-wide defaults say.
#include "common/load/document_stream.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "common/load/document_load.h"

namespace cte::load {
namespace {

// Reads a file named relative to the source tree as raw bytes, without decoding.
std::string Fixture(const std::string& path) {
  std::ifstream in(CTE_SOURCE_DIR "/" + path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// A byte order mark, then each ASCII byte widened to two: "r" becomes FF FE 72 00 little endian,
// FE FF 00 72 big endian.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

// Null strings print as empty, so an absent name or value matches an empty one from the reader.
std::string S(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// One line per node in document order: depth, kind, name, value; an
// element's namespace declarations and attributes as the reader lists them.
std::vector<std::string> TreeNodes(xmlNodePtr first, int depth) {
  std::vector<std::string> out;
  for (xmlNodePtr n = first; n; n = n->next) {
    std::string line = std::to_string(depth) + " ";
    switch (n->type) {
      case XML_ELEMENT_NODE: {
        // The name is written as prefix:local, the form the reader gives for an element's name.
        line += "element " + (n->ns && n->ns->prefix ? S(n->ns->prefix) + ":" : "") + S(n->name);
        // Namespace declarations go before ordinary attributes, named xmlns or xmlns:prefix, the
        // way the reader's attribute walk reports them.
        for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
          line += " " + (ns->prefix ? "xmlns:" + S(ns->prefix) : std::string("xmlns")) + "=" + S(ns->href);
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
          // Flag 1 expands references in the value, so p:x="&amp;1" reads as "&1", as the reader
          // gives it.
          xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
          line += " " + (a->ns && a->ns->prefix ? S(a->ns->prefix) + ":" : "") + S(a->name) + "=" + S(v);
          xmlFree(v);
        }
        out.push_back(line);
        for (const std::string& child : TreeNodes(n->children, depth + 1)) out.push_back(child);
        // Skips the push after the switch, because the element's line already precedes its
        // children's lines.
        continue;
      }
      case XML_TEXT_NODE: line += "text " + S(n->content); break;
      case XML_CDATA_SECTION_NODE: line += "cdata " + S(n->content); break;
      case XML_COMMENT_NODE: line += "comment " + S(n->content); break;
      case XML_PI_NODE: line += "pi " + S(n->name) + " " + S(n->content); break;
      case XML_ENTITY_REF_NODE: line += "reference " + S(n->name); break;
      // Other kinds, such as the DOCTYPE node of the document type case, give no line; the
      // reader's default case drops its counterparts likewise.
      default: continue;
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> StreamNodes(StreamReader& reader) {
  std::vector<std::string> out;
  // Read also stops on end tags, which the default case drops since the tree has no node for them.
  while (reader.Read()) {
    xmlTextReaderPtr r = reader.get();
    std::string line = std::to_string(xmlTextReaderDepth(r)) + " ";
    switch (xmlTextReaderNodeType(r)) {
      case XML_READER_TYPE_ELEMENT:
        line += "element " + S(xmlTextReaderConstName(r));
        // Walks attributes while the move returns 1; namespace declarations arrive here as
        // attributes.
        for (int more = xmlTextReaderMoveToFirstAttribute(r); more == 1; more = xmlTextReaderMoveToNextAttribute(r))
          line += " " + S(xmlTextReaderConstName(r)) + "=" + S(xmlTextReaderConstValue(r));
        // Back on the element, so the next Read goes on from it and not from an attribute.
        xmlTextReaderMoveToElement(r);
        break;
      // All whitespace kinds print as text, because the tree holds blanks as ordinary text nodes.
      case XML_READER_TYPE_TEXT: case XML_READER_TYPE_WHITESPACE: case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        line += "text " + S(xmlTextReaderConstValue(r));
        break;
      case XML_READER_TYPE_CDATA: line += "cdata " + S(xmlTextReaderConstValue(r)); break;
      case XML_READER_TYPE_COMMENT: line += "comment " + S(xmlTextReaderConstValue(r)); break;
      case XML_READER_TYPE_PROCESSING_INSTRUCTION:
        line += "pi " + S(xmlTextReaderConstName(r)) + " " + S(xmlTextReaderConstValue(r));
        break;
      case XML_READER_TYPE_ENTITY_REFERENCE: line += "reference " + S(xmlTextReaderConstName(r)); break;
      default: continue;
    }
    out.push_back(line);
  }
  return out;
}

// libxml2's process-wide defaults set as a careless host might set them,
// for as long as it lives.
class HostDefaults {
 public:
  // Each setter returns the value it replaces, which the destructor puts back; the DTD flag is a
  // plain global, saved before the body overwrites it.
  HostDefaults()
      : substitute_(xmlSubstituteEntitiesDefault(1)),
        keepBlanks_(xmlKeepBlanksDefault(0)),
        loadDtd_(xmlLoadExtDtdDefaultValue) {
    // Asks for external DTDs to be loaded, IDs detected and default attributes filled in.
    xmlLoadExtDtdDefaultValue = XML_DETECT_IDS | XML_COMPLETE_ATTRS;
  }
  ~HostDefaults() {
    xmlSubstituteEntitiesDefault(substitute_);
    xmlKeepBlanksDefault(keepBlanks_);
    xmlLoadExtDtdDefaultValue = loadDtd_;
  }

 private:
  int substitute_, keepBlanks_, loadDtd_;
};

TEST(StreamedDocument, ReadsTheNodesTheLoadParses) {
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE7\xE3o\"><n>PRESTA\xC7\xC3O</n></r>";
  const std::string ordinary = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ATTLIST r Id ID #IMPLIED>]>\n"
                               "<!--antes--><r xmlns=\"urn:a\" xmlns:p=\"urn:p\" p:x=\"&amp;1\">\n  <p:b> t </p:b>"
                               "<![CDATA[<c>]]><?pi dado?>&#65;<e/></r><!--depois-->";
  struct Case {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"a CT-e", Fixture("tests/signing/fixtures/cte.xml")},
      {"a signed CT-e", Fixture("tests/signing/fixtures/cte.signed.xml")},
      {"an answer", Fixture("tests/queries/fixtures/retConsReciCTe_processado.xml")},
      {"a document type, blanks, CDATA, an instruction, a reference to a character", ordinary},
      {"decoded from ISO-8859-1", latin1},
      {"decoded from UTF-16 LE", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><n>x</n> </r>", false)},
      {"decoded from UTF-16 BE", Utf16("<r><n>y</n></r>", true)},
      {"after a UTF-8 mark", "\xEF\xBB\xBF<r>\xC3\xA7</r>"},
  };
  // Set before any case, so every load and every read below runs under these defaults.
  HostDefaults careless;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Loaded loaded = LoadOrRefuse(c.bytes);
    // When a load fails, its refusal text is printed, so a broken case shows why.
    ASSERT_TRUE(loaded.doc) << LoadErrorText(*loaded.refusal, Purpose::kReading);
    const StreamedDocument streamed(c.bytes);
    ASSERT_FALSE(streamed.WhyRefused());
    const std::vector<std::string> want = TreeNodes(loaded.doc->children, 0);
    if (std::string(c.why) == "a CT-e") {  // the blanks between its elements are kept, as the file holds them
      // Entry 0 is the root element and entry 1 the blank text before its first child, which
      // dropping blanks would remove.
      EXPECT_EQ(want.at(1), "1 text \n  ");
    }
    // Read twice: each reader starts at the document's start.
    for (int time = 0; time < 2; ++time) {
      auto reader = streamed.Reader();
      EXPECT_EQ(StreamNodes(*reader), want);
      EXPECT_FALSE(reader->Failure());
    }
  }
}

// Every case is refused by the load; the stream must refuse it too, either on construction or
// while reading, with the same text for reading.
TEST(StreamedDocument, RefusesWhatTheLoadRefusesInItsWords) {
  std::string attributes;
  // The loop runs through the budget inclusive, so the element carries one attribute more than
  // allowed: with a budget of 3, a0 to a3.
  for (size_t i = 0; i <= kReadBudget.attributesPerElement; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  struct Case {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"a NUL, where the parser would stop", std::string("<r>a\0b</r>", 10)},
      {"a declared entity", "<!DOCTYPE r [<!ENTITY s SYSTEM \"segredo.txt\">]><r>&s;</r>"},
      {"past the attributes of an element", "<r" + attributes + "/>"},
      {"bytes that are no character of the encoding", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xFF</r>"},
      {"not well-formed", "<a><b>texto</a>"},
      {"a second root", "<a/><b/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Loaded loaded = LoadOrRefuse(c.bytes);
    ASSERT_TRUE(loaded.refusal);
    const StreamedDocument streamed(c.bytes);
    std::optional<Refused> refused = streamed.WhyRefused();
    auto reader = streamed.Reader();
    // No refusal on construction means the refusal must come from reading to the end.
    if (!refused) {
      while (reader->Read()) {
      }
      refused = reader->Failure();
    } else {
      // A stream refused on construction gives a reader with no nodes.
      EXPECT_FALSE(reader->Read());
      EXPECT_EQ(streamed.Text(), c.bytes);  // the bytes as given, to show as they are
    }
    ASSERT_TRUE(refused);
    // Only the texts are compared, so both refusals must describe the failure in the same words.
    EXPECT_EQ(LoadErrorText(*refused, Purpose::kReading), LoadErrorText(*loaded.refusal, Purpose::kReading));
  }
}

}  // namespace
}  // namespace cte::load
