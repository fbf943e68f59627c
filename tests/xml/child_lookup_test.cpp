// Looking children up by name, on a parent of few children (walked) and on
// one of many (looked up through the document's index of them): the same
// answers, before and right after the node layer adds, inserts, removes
// or, through the raw tree, renames a child. Siblings of another namespace
// with the same local name come first and are never taken.
#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <string>

#include "common/xml/child_index.h"
#include "common/xml/node.h"

namespace {

using xmlb::TXMLDocument;
using xmlb::TXMLNode;
using xmlb::TXMLNodeCollection;

// `foreign` elements <q:a/> of another namespace, then the parent's own
// children: a, p:a (p bound to the parent's namespace), b, a.
TXMLNode Parent(int foreign) {
  std::string xml = "<r xmlns='urn:cte' xmlns:p='urn:cte' xmlns:q='urn:ctf'>";
  for (int i = 0; i < foreign; ++i) xml += "<q:a>foreign</q:a>";
  xml += "<a>1</a><p:a>2</p:a><b/><a>3</a></r>";
  return TXMLDocument::LoadDocumentXML(xml).DocumentElement();
}

int Count(const TXMLNode& parent, const char* tag, bool anyNamespace = false) {
  return TXMLNodeCollection(parent, tag, anyNamespace).Get_Count();
}

bool Same(const TXMLNode& a, const TXMLNode& b) { return a.NodeIdentity() == b.NodeIdentity(); }

// One foreign sibling leaves the parent small enough to walk; more than the
// walked part make it looked up through its index.
class ChildLookup : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Walked, ChildLookup, testing::Values(1));
INSTANTIATE_TEST_SUITE_P(Indexed, ChildLookup, testing::Values(xmlb::detail::ChildIndexes::kWalkedChildren + 1));

TEST_P(ChildLookup, TheFirstChildOfTheNameInTheParentsNamespaceIsFound) {
  const TXMLNode r = Parent(GetParam());
  EXPECT_EQ(r.ChildByName("a").NodeText(), "1");
  EXPECT_EQ(r.ChildByName("p:a").NodeText(), "2");
  EXPECT_EQ(Count(r, "a"), 3);
  EXPECT_EQ(Count(r, "a", true), 3 + GetParam());
  const TXMLNodeCollection items(r, "a");
  EXPECT_EQ(items.ItemAt(0).NodeText(), "1");
  EXPECT_EQ(items.ItemAt(2).NodeText(), "3");
  EXPECT_THROW(items.ItemAt(3), xmlb::EXMLDocError);
  EXPECT_EQ(TXMLNodeCollection(r, "a", true).ItemAt(0).NodeText(), "foreign");
  // The foreign prefix names no child of the parent's namespace: a new one.
  EXPECT_EQ(r.ChildByName("q:a").NodeText(), "");
  EXPECT_EQ(r.ChildByName("q:a").NamespaceURI(), "urn:cte");
  EXPECT_EQ(Count(r, "a", true), 3 + GetParam());
}

TEST_P(ChildLookup, AChildAddedIsFoundRightAfter) {
  const TXMLNode r = Parent(GetParam());
  EXPECT_EQ(r.ChildByName("a").NodeText(), "1");
  const TXMLNode c = r.ChildByName("c");  // absent: appended
  EXPECT_TRUE(Same(r.ChildByName("c"), c));
  EXPECT_EQ(Count(r, "c"), 1);
  const TXMLNode appended = r.AddItemAt("a", -1);
  EXPECT_EQ(Count(r, "a"), 4);
  EXPECT_TRUE(Same(TXMLNodeCollection(r, "a").ItemAt(3), appended));
  EXPECT_EQ(r.ChildByName("a").NodeText(), "1");
  // Inserted before every other child: now the first.
  const TXMLNode inserted = r.AddItemAt("a", 0);
  EXPECT_TRUE(Same(r.ChildByName("a"), inserted));
  EXPECT_TRUE(Same(TXMLNodeCollection(r, "a").ItemAt(0), inserted));
  EXPECT_EQ(Count(r, "a"), 5);
  EXPECT_EQ(Count(r, "a", true), 5 + GetParam());
}

TEST_P(ChildLookup, AChildRemovedIsNotFoundRightAfter) {
  const TXMLNode r = Parent(GetParam());
  const TXMLNodeCollection items(r, "a");
  EXPECT_EQ(r.ChildByName("a").NodeText(), "1");
  items.Delete(0);
  EXPECT_EQ(r.ChildByName("a").NodeText(), "2");
  EXPECT_EQ(items.Get_Count(), 2);
  EXPECT_EQ(items.ItemAt(1).NodeText(), "3");
  items.Clear();
  EXPECT_EQ(items.Get_Count(), 0);
  EXPECT_EQ(r.ChildByName("a").NodeText(), "");  // none left: a new one
  EXPECT_EQ(items.Get_Count(), 1);
  EXPECT_EQ(Count(r, "a", true), 1 + GetParam());
}

TEST_P(ChildLookup, AChildRenamedThroughTheTreeIsFoundByItsNewName) {
  const TXMLNode r = Parent(GetParam());
  EXPECT_EQ(r.ChildByName("a").NodeText(), "1");
  xmlNodeSetName(r.ChildByName("a").DOMNode(), reinterpret_cast<const xmlChar*>("renamed"));
  EXPECT_EQ(r.ChildByName("renamed").NodeText(), "1");
  EXPECT_EQ(r.ChildByName("a").NodeText(), "2");
  EXPECT_EQ(Count(r, "a"), 2);
}

// The document node holds no namespace: its element child is found, counted
// and cleared as a list's item whatever the root's namespace.
TEST(ChildLookupOnTheDocument, TheRootIsAnItemOfTheDocumentNode) {
  for (const char* xml : {"<?xml version='1.0' standalone='yes'?><r xmlns='urn:cte'/>", "<r/>"}) {
    const TXMLNode document = TXMLDocument::LoadDocumentXML(xml).DocumentElement().ParentNode();
    ASSERT_FALSE(document.IsNull()) << xml;
    EXPECT_EQ(document.ChildByName("r").LocalName(), "r") << xml;
    EXPECT_EQ(Count(document, "r"), 1) << xml;
    EXPECT_EQ(TXMLNodeCollection(document, "r").ItemAt(0).LocalName(), "r") << xml;
    TXMLNodeCollection(document, "r").Clear();
    EXPECT_EQ(Count(document, "r"), 0) << xml;
  }
}

}  // namespace
