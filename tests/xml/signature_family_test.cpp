// The XML-signature binding family as a unit that holds a Signature sees it:
// built in the document's namespace in order of first access, single
// children that take the first of several, the two collections, and a
// loaded signature in the XML-signature namespace left unreachable.
#include <gtest/gtest.h>

#include <string>

#include "tests/xml/sample_units.h"

namespace {

using namespace sample_a;
using xmlb::EXMLDocError;
using xmlb::TXMLDocument;

// Tests compare NamespaceURI() and serialized xmlns values against this, so the signature family
// must build its elements in the document's namespace.
const std::string kNs = "http://www.portalfiscal.inf.br/cte";

// Wraps body in a Doc root whose default namespace is kNs, so unprefixed children parse into that
// namespace, then binds the root as TXMLTDoc.
TXMLTDoc Parse(const std::string& body) {
  return TXMLTDoc(TXMLDocument::LoadDocumentXML("<Doc xmlns='" + kNs + "'>" + body + "</Doc>")
                      .BindDocumentElement("Doc", kNs));
}

// Returns the message of an EXMLDocError thrown by f, or "(no error)" when f returns normally. Any
// other exception propagates and fails the test.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const EXMLDocError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(SignatureFamily, ChainedGettersBuildTheSignatureInTheDocumentNamespace) {
  auto doc = NewDoc();
  // Each Get_ in the chain creates the missing element, so one call builds Signature, SignedInfo
  // and Reference before the value is set.
  doc.Get_Signature().Get_SignedInfo().Get_Reference().Set_DigestValue("abc=");
  // No xmlns appears on Signature, because the new elements inherit the root's default namespace.
  EXPECT_EQ(doc.XML(), "<Doc xmlns=\"" + kNs + "\"><Signature><SignedInfo><Reference>"
                       "<DigestValue>abc=</DigestValue></Reference></SignedInfo></Signature></Doc>");
  EXPECT_EQ(doc.Get_Signature().Get_SignedInfo().Get_Reference().NamespaceURI(), kNs);
}

// Writes every attribute, leaf and text, saves, then reloads. The reads below therefore come from
// parsed text, not from the nodes that were just written.
TEST(SignatureFamily, EveryMemberReadsBackWhatWasWritten) {
  auto sig = NewDoc().Get_Signature();
  sig.Set_Id("sig");
  auto info = sig.Get_SignedInfo();
  info.Set_Id("si");
  info.Get_CanonicalizationMethod().Set_Algorithm("c14n");
  info.Get_SignatureMethod().Set_Algorithm("rsa-sha1");
  auto ref = info.Get_Reference();
  ref.Set_Id("r");
  ref.Set_URI("#CTe1");
  ref.Set_Type("t");
  ref.Get_Transforms().Add().Set_Algorithm("enveloped");
  ref.Get_DigestMethod().Set_Algorithm("sha1");
  ref.Set_DigestValue("dv");
  sig.Get_SignatureValue().Set_Id("sv");
  // SignatureValue has no Set_ for its content; its text goes through SetNodeText and is read back
  // with NodeText.
  sig.Get_SignatureValue().SetNodeText("c2lnbmF0dXJl");
  sig.Get_KeyInfo().Set_Id("k");
  sig.Get_KeyInfo().Get_X509Data().Set_X509Certificate("MIIC");

  auto again = TXMLTDoc(TXMLDocument::LoadDocumentXML(sig.OwnerDocument().SaveToXML()).BindDocumentElement("Doc", kNs))
                   .Get_Signature();
  EXPECT_EQ(again.Get_Id(), "sig");
  EXPECT_EQ(again.Get_SignedInfo().Get_Id(), "si");
  EXPECT_EQ(again.Get_SignedInfo().Get_CanonicalizationMethod().Get_Algorithm(), "c14n");
  EXPECT_EQ(again.Get_SignedInfo().Get_SignatureMethod().Get_Algorithm(), "rsa-sha1");
  auto r = again.Get_SignedInfo().Get_Reference();
  // The three Reference attributes are joined so one comparison checks all of them: "r" + "#CTe1"
  // + "t".
  EXPECT_EQ(r.Get_Id() + r.Get_URI() + r.Get_Type(), "r#CTe1t");
  EXPECT_EQ(r.Get_Transforms().Get_Transform(0).Get_Algorithm(), "enveloped");
  EXPECT_EQ(r.Get_DigestMethod().Get_Algorithm(), "sha1");
  EXPECT_EQ(r.Get_DigestValue(), "dv");
  EXPECT_EQ(again.Get_SignatureValue().Get_Id(), "sv");
  EXPECT_EQ(again.Get_SignatureValue().NodeText(), "c2lnbmF0dXJl");
  EXPECT_EQ(again.Get_KeyInfo().Get_Id(), "k");
  EXPECT_EQ(again.Get_KeyInfo().Get_X509Data().Get_X509Certificate(), "MIIC");
}

// KeyInfo is touched first, so it precedes SignedInfo in the output; position follows access, not
// schema order.
TEST(SignatureFamily, ChildrenComeInOrderOfFirstAccess) {
  auto sig = NewDoc().Get_Signature();
  sig.Get_KeyInfo();
  sig.Get_SignedInfo();
  EXPECT_EQ(sig.XML(), "<Signature><KeyInfo/><SignedInfo/></Signature>");
}

// With two Reference and two X509Certificate elements, getters read the first. The setter replaces
// only the first's text and leaves "two" in place.
TEST(SignatureFamily, SingleChildrenTakeTheFirstOfSeveral) {
  auto doc = Parse("<Signature><SignedInfo><Reference URI='#a'/><Reference URI='#b'/></SignedInfo>"
                   "<KeyInfo><X509Data><X509Certificate>one</X509Certificate>"
                   "<X509Certificate>two</X509Certificate></X509Data></KeyInfo></Signature>");
  auto sig = doc.Get_Signature();
  EXPECT_EQ(sig.Get_SignedInfo().Get_Reference().Get_URI(), "#a");
  sig.Get_KeyInfo().Get_X509Data().Set_X509Certificate("new");
  EXPECT_EQ(sig.Get_KeyInfo().XML(), "<KeyInfo><X509Data><X509Certificate>new</X509Certificate>"
                                     "<X509Certificate>two</X509Certificate></X509Data></KeyInfo>");
}

TEST(SignatureFamily, TransformsIsAListOfTransformItems) {
  auto doc = Parse("<Signature><SignedInfo><Reference><Transforms>"
                   "<Transform Algorithm='a1'/><Transform Algorithm='a2'/></Transforms>"
                   "</Reference></SignedInfo></Signature>");
  auto transforms = doc.Get_Signature().Get_SignedInfo().Get_Reference().Get_Transforms();
  EXPECT_EQ(transforms.Get_Count(), 2);
  EXPECT_EQ(transforms.Get_Transform(1).Get_Algorithm(), "a2");
  // Add appends after a2 and Insert(0) goes before a1, making four items. Index 4 is then one past
  // the last and must fail with the index in the message.
  transforms.Add().Set_Algorithm("a3");
  transforms.Insert(0).Set_Algorithm("a0");
  EXPECT_EQ(transforms.XML(), "<Transforms><Transform Algorithm=\"a0\"/><Transform Algorithm=\"a1\"/>"
                              "<Transform Algorithm=\"a2\"/><Transform Algorithm=\"a3\"/></Transforms>");
  EXPECT_EQ(ErrorOf([&] { transforms.Get_Transform(4); }), "List index out of bounds (4)");
}

TEST(SignatureFamily, TransformIsAListOfXPathTexts) {
  auto doc = Parse("<Signature><SignedInfo><Reference><Transforms><Transform Algorithm='x'>"
                   "<XPath>first</XPath><d:XPath xmlns:d='http://www.w3.org/2000/09/xmldsig#'>other ns</d:XPath>"
                   "</Transform></Transforms></Reference></SignedInfo></Signature>");
  auto transform = doc.Get_Signature().Get_SignedInfo().Get_Reference().Get_Transforms().Get_Transform(0);
  // The xmldsig-prefixed XPath counts as an item, so Get_XPath(1) reads it even though it is
  // outside kNs.
  EXPECT_EQ(transform.Get_Count(), 2);  // XPath items in any namespace
  EXPECT_EQ(transform.Get_XPath(1), "other ns");
  // Items added are created in the document's namespace, not in the one of the item beside them.
  auto added = transform.Add("abc");
  EXPECT_EQ(added.NamespaceURI(), kNs);
  EXPECT_EQ(transform.Get_XPath(2), "abc");
  transform.Insert(0, "zero");
  EXPECT_EQ(transform.Get_XPath(0), "zero");
  // After Add and Insert there are four items (0 to 3), so both 4 and -1 are out of range.
  EXPECT_EQ(ErrorOf([&] { transform.Get_XPath(4); }), "List index out of bounds (4)");
  EXPECT_EQ(ErrorOf([&] { transform.Get_XPath(-1); }), "List index out of bounds (-1)");
}

TEST(SignatureFamily, AttributesAreAddedEmptyOnReadAndKeptWhenSetEmpty) {
  auto sig = NewDoc().Get_Signature();
  // Reading a missing attribute adds it empty, which is why the output carries Id="" without
  // Set_Id being called.
  EXPECT_EQ(sig.Get_Id(), "");
  sig.Get_SignedInfo().Get_Reference().Set_URI("");
  EXPECT_EQ(sig.XML(), "<Signature Id=\"\"><SignedInfo><Reference URI=\"\"/></SignedInfo></Signature>");
}

TEST(SignatureFamily, ValuesHoldingElementsAreRefused) {
  // SignatureValue holds an element, and DigestValue holds text plus a comment. Both reads must
  // fail rather than return partial text.
  auto doc = Parse("<Signature><SignatureValue><b/></SignatureValue><SignedInfo><Reference>"
                   "<DigestValue>a<!-- c --></DigestValue></Reference></SignedInfo></Signature>");
  const std::string kWant = "Element does not contain a single text node";
  EXPECT_EQ(ErrorOf([&] { doc.Get_Signature().Get_SignatureValue().NodeText(); }), kWant);
  EXPECT_EQ(ErrorOf([&] { doc.Get_Signature().Get_SignedInfo().Get_Reference().Get_DigestValue(); }), kWant);
}

TEST(SignatureFamily, SignedDocumentKeepsItsSignatureAndGainsAnEmptyOneWhenRead) {
  const std::string dsig = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                           "<Reference URI=\"#CTe1\"><DigestValue>d=</DigestValue></Reference></SignedInfo>"
                           "<SignatureValue>v=</SignatureValue></Signature>";
  // The existing Signature is in the XML-signature namespace, not kNs, so Get_Signature does not
  // match it. It appends a new Signature, and reading its URI adds URI="", as the expected XML
  // shows.
  auto doc = Parse("<infDoc Id=\"CTe1\"/>" + dsig);
  auto sig = doc.Get_Signature();
  EXPECT_EQ(sig.Get_SignedInfo().Get_Reference().Get_URI(), "");
  EXPECT_EQ(doc.XML(), "<Doc xmlns=\"" + kNs + "\"><infDoc Id=\"CTe1\"/>" + dsig +
                           "<Signature><SignedInfo><Reference URI=\"\"/></SignedInfo></Signature></Doc>");
}

}  // namespace
