/*
 * Plants and inspects CT-e documents with libxml2 alone. Steps splits a path text into steps, and
 * Holder walks all but the last step with NthChild, which either only finds elements or also
 * appends them. TextAt and CountAt read a serialised document through that walk.
 * ExpectLeavesAtTheirPaths plants a whole table, binds its dump with Bind, and compares reads,
 * writes and serialisations. Only elements in cte_v102::TargetNamespace ever match.
 */
#include "tests/cte_v102/binding_check.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <memory>
#include <set>

namespace v102test {
namespace {

// One path step: an element name with its zero-based position among same-named siblings, or an
// attribute name when attribute is set.
struct Step {
  std::string name;
  int index = 0;
  bool attribute = false;
};

// "a/b[2]/@c" -> a, b (index 2), attribute c.
std::vector<Step> Steps(std::string_view path) {
  std::vector<Step> steps;
  size_t start = 0;
  // Using "<=" makes the text after the last slash a step too; an empty path yields one step with
  // an empty name.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    Step s;
    if (!part.empty() && part[0] == '@') {
      s.attribute = true;
      part.remove_prefix(1);
    }
    if (size_t bracket = part.find('['); bracket != std::string_view::npos) {
      // What follows "[" goes to std::stoi, which stops at the "]": "infNF[1]" gives index 1.
      s.index = std::stoi(std::string(part.substr(bracket + 1)));
      part = part.substr(0, bracket);
    }
    s.name = std::string(part);
    steps.push_back(s);
    start = end + 1;
  }
  return steps;
}

bool Named(xmlNodePtr n, const std::string& name) {
  // A matching name is not enough: an element with no namespace, or with another one, never
  // matches.
  return n->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(n->name) && n->ns &&
         std::string_view(reinterpret_cast<const char*>(n->ns->href)) == cte_v102::TargetNamespace;
}

// The index-th child element of that name, appending empty ones when create.
xmlNodePtr NthChild(xmlNodePtr parent, const Step& s, bool create) {
  int seen = 0;
  for (xmlNodePtr c = parent->children; c; c = c->next) {
    if (Named(c, s.name) && seen++ == s.index) return c;
  }
  xmlNodePtr made = nullptr;
  // Appends until the index is reached. With one existing pass and index 2, seen is 1, so two
  // empty elements are made and the second is returned. New children take the parent's namespace.
  for (; create && seen <= s.index; ++seen) {
    made = xmlNewChild(parent, parent->ns, BAD_CAST s.name.c_str(), nullptr);
  }
  return made;
}

using DocPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

DocPtr Parse(std::string_view xml) {
  DocPtr doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET),
             &xmlFreeDoc);
  if (!doc) ADD_FAILURE() << "not well-formed:\n" << xml;
  return doc;
}

// The holder of the path's last step, or null when a step is missing.
xmlNodePtr Holder(xmlNodePtr root, const std::vector<Step>& steps, bool create) {
  xmlNodePtr n = root;
  // Stops at the last step's holder: for "infCte/@versao" it returns infCte. n turns null once a
  // step is missing and create is false.
  for (size_t i = 0; n && i + 1 < steps.size(); ++i) n = NthChild(n, steps[i], create);
  return n;
}

int CountElements(xmlNodePtr n) {
  int count = 0;
  for (; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) count += 1 + CountElements(n->children);
  }
  return count;
}

std::string Dump(xmlDocPtr doc) {
  xmlChar* buf = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &buf, &size, "UTF-8");
  std::string text(reinterpret_cast<const char*>(buf), size);
  xmlFree(buf);
  return text;
}

}  // namespace

TXMLTCTe Bind(std::string_view xml) {
  return TXMLTCTe(xmlb::TXMLDocument::LoadDocumentXML(xml).BindDocumentElement("CTe", cte_v102::TargetNamespace));
}

TXMLTCTe WithInfCte(std::string_view inner) {
  return Bind(std::string("<CTe xmlns=\"") + cte_v102::TargetNamespace + "\"><infCte versao=\"1.04\">" +
              std::string(inner) + "</infCte></CTe>");
}

std::string Saved(const TXMLTCTe& root) { return root.OwnerDocument().SaveToXML(); }

std::optional<std::string> TextAt(std::string_view xml, std::string_view path) {
  DocPtr doc = Parse(xml);
  if (!doc) return std::nullopt;
  std::vector<Step> steps = Steps(path);
  xmlNodePtr holder = Holder(xmlDocGetRootElement(doc.get()), steps, false);
  if (!holder) return std::nullopt;
  xmlChar* text = nullptr;
  if (steps.back().attribute) {
    text = xmlGetNoNsProp(holder, BAD_CAST steps.back().name.c_str());
  } else if (xmlNodePtr leaf = NthChild(holder, steps.back(), false)) {
    text = xmlNodeGetContent(leaf);
  }
  if (!text) return std::nullopt;
  std::string result(reinterpret_cast<const char*>(text));
  xmlFree(text);
  return result;
}

int CountAt(std::string_view xml, std::string_view path) {
  DocPtr doc = Parse(xml);
  // -1 sets unparsable xml apart from a missing holder, which counts 0.
  if (!doc) return -1;
  std::vector<Step> steps = Steps(path);
  xmlNodePtr holder = Holder(xmlDocGetRootElement(doc.get()), steps, false);
  int count = 0;
  // The last step's index is ignored: every child of that name is counted.
  for (xmlNodePtr c = holder ? holder->children : nullptr; c; c = c->next) count += Named(c, steps.back().name);
  return count;
}

void ExpectLeavesAtTheirPaths(const std::vector<LeafCase>& table) {
  DocPtr doc(xmlNewDoc(BAD_CAST "1.0"), &xmlFreeDoc);
  xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "CTe");
  // The namespace is declared without a prefix and set on the root; NthChild gives every planted
  // child the same namespace, so all of them match Named.
  xmlSetNs(root, xmlNewNs(root, BAD_CAST cte_v102::TargetNamespace, nullptr));
  xmlDocSetRootElement(doc.get(), root);
  std::set<std::string_view> seen;
  for (const LeafCase& c : table) {
    // A repeated path would append its text to the same leaf a second time, so a duplicate stops
    // the check before planting.
    ASSERT_TRUE(seen.insert(c.path).second) << "path twice in the table: " << c.path;
    std::vector<Step> steps = Steps(c.path);
    xmlNodePtr holder = Holder(root, steps, true);
    if (steps.back().attribute) {
      // Each leaf's text is its own path, so a getter bound to the wrong element reads another
      // path's text or an empty string.
      xmlSetProp(holder, BAD_CAST steps.back().name.c_str(), BAD_CAST c.path);
    } else {
      xmlNodeAddContent(NthChild(holder, steps.back(), true), BAD_CAST c.path);
    }
  }

  TXMLTCTe cte = Bind(Dump(doc.get()));
  // A getter that misses its element appends an empty one, which would change this serialisation.
  const std::string before = Saved(cte);
  for (const LeafCase& c : table) EXPECT_EQ(c.get(cte), c.path) << "reading " << c.path;
  EXPECT_EQ(Saved(cte), before) << "a getter added a node: its element name or holder is not the path's";

  // The "w:" prefix makes written text differ from planted text, so a setter that writes nowhere,
  // or to another path, fails the TextAt check.
  for (const LeafCase& c : table) c.set(cte, std::string("w:") + c.path);
  const std::string after = Saved(cte);
  for (const LeafCase& c : table) {
    EXPECT_EQ(TextAt(after, c.path), std::string("w:") + c.path) << "writing " << c.path;
  }
  DocPtr was = Parse(before), is = Parse(after);
  ASSERT_TRUE(was && is);
  // Counts elements only, so it catches a setter that appended an element instead of writing into
  // the planted one; attribute writes leave it unchanged.
  EXPECT_EQ(CountElements(xmlDocGetRootElement(is.get())), CountElements(xmlDocGetRootElement(was.get())))
      << "a setter added an element";
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace v102test
