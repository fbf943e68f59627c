// The reception answer unit retCTeOS_v300 and the shared protocol group: the
// members against a fixture, root values apart from the protocol's, answers
// without protCTe, refused roots, and the group instantiated by a second unit
// with its own types, as the receipt answer does.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <type_traits>

#include "builders/cteos/cteOS_v300.h"
#include "builders/cteos/retCTeOS_v300.h"
#include "tests/cteos/binding_walk.h"

// A second unit carrying the protocol group under the receipt answer's class
// name, as the receipt answer unit does.
#include "common/xml/binding_begin.h"
namespace receipt_answer {
#include "common/xml/signature_family.inc"
// Naming the group's protCTe type before the include gives this unit its own protocol classes,
// used below as TXMLTProtCTe.
#define PROTOCOL_GROUP_PROTCTE TProtCTe
#include "common/xml/protocol_group.inc"
}  // namespace receipt_answer
#include "common/xml/binding_end.h"

namespace {

using namespace cteos_test;
namespace ret = retCTeOS_v300;

const std::string kAllMembers = FixturePath("retcteos_all_members.xml");

// The ofstream is a temporary destroyed at the end of the statement, so the file is flushed and
// closed before its path is returned and loaded.
std::string WriteTemp(const std::string& name, const std::string& text) {
  const std::string path = ScratchPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Checks at compile time that each getter returns the interface type of the retCTeOS unit.
static_assert(std::is_same_v<decltype(ret::TXMLTRetCTeOS().Get_ProtCTe()), ret::IXMLTProtCTeOS>);
static_assert(std::is_same_v<decltype(ret::TXMLTProtCTeOS().Get_InfProt()), ret::IXMLInfProt>);
static_assert(std::is_same_v<decltype(ret::TXMLTProtCTeOS().Get_Signature()), ret::IXMLSignatureType>);
// Each unit's group and signature family are types of its own.
static_assert(std::is_same_v<decltype(receipt_answer::TXMLTProtCTe().Get_InfFisco()),
                             receipt_answer::IXMLInfFisco>);
// The same included group and signature family yield distinct types in each namespace, so a value
// from one unit cannot be passed as the other's.
static_assert(!std::is_same_v<receipt_answer::TXMLInfProt, ret::TXMLInfProt>);
static_assert(!std::is_same_v<ret::TXMLSignatureType, cteOS_v300::TXMLSignatureType>);

// The protocol group's members, for either unit's class of protCTe.
template <class Prot>
void WalkProt(const Prot& prot, Walk& w) {
  // Members handled in here are recorded under the prot. prefix. The prefix is reset at the end so
  // members walked after the group are not tagged with it.
  w.SetPrefix("prot.");
  M(prot, Versao);
  auto inf = prot.Get_InfProt();
  M(inf, Id); M(inf, TpAmb); M(inf, VerAplic); M(inf, ChCTe); M(inf, DhRecbto); M(inf, NProt);
  M(inf, DigVal); M(inf, CStat); M(inf, XMotivo);
  auto fisco = prot.Get_InfFisco();
  M(fisco, CMsg); M(fisco, XMsg);
  auto sig = prot.Get_Signature();
  M(sig, Id);
  w.SetPrefix("");
}

// Root members come first and then the protocol group, so a writing walk produces the fixture's
// element order.
void WalkAnswer(const ret::TXMLTRetCTeOS& root, Walk& w) {
  M(root, Versao); M(root, TpAmb); M(root, CUF); M(root, VerAplic); M(root, CStat); M(root, XMotivo);
  WalkProt(root.Get_ProtCTe(), w);
}

TEST(AnswerBindingTest, EveryMemberReadsItsElementFromTheFixture) {
  auto root = ret::LoadretCTeOS(kAllMembers);
  // The save before and after the walk must match: reading the members of a document that holds
  // them all must create nothing.
  const std::string before = root.OwnerDocument().SaveToXML();
  Walk w(false);
  WalkAnswer(root, w);
  EXPECT_TRUE(w.Wrong().empty()) << ::testing::PrintToString(w.Wrong());
  EXPECT_EQ(root.OwnerDocument().SaveToXML(), before);
}

TEST(AnswerBindingTest, EveryMemberWrittenInMemberOrderGivesTheFixture) {
  auto root = xmlb::NewRoot<ret::TXMLTRetCTeOS>("retCTeOS");
  Walk w(true);
  WalkAnswer(root, w);
  // Comparing pictures rather than bytes ignores the fixture's indentation, since Shape drops
  // blank text between elements.
  EXPECT_EQ(Shape(root), Shape(ret::LoadretCTeOS(kAllMembers)));
}

TEST(AnswerBindingTest, ASecondUnitInstantiatesTheSameGroup) {
  auto prot = xmlb::NewRoot<receipt_answer::TXMLTProtCTe>("protCTe");
  Walk w(true);
  WalkProt(prot, w);
  // The receipt answer's protCTe, built from scratch, must look like the protCTe read from the
  // retCTeOS fixture, element for element.
  EXPECT_EQ(Shape(prot), Shape(ret::LoadretCTeOS(kAllMembers).Get_ProtCTe()));
}

TEST(AnswerBindingTest, RootAndProtocolValuesAreReadApart) {
  auto root = ret::LoadretCTeOS(WriteTemp("answer.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<retCTeOS xmlns="http://www.portalfiscal.inf.br/cte" versao="3.00"><tpAmb>2</tpAmb><cUF>35</cUF>
<verAplic>SP-CTe-2024</verAplic><cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo>
<protCTe versao="3.00"><infProt Id="CTe135240000000001"><tpAmb>2</tpAmb><verAplic>SP-CTe-2024</verAplic>
<chCTe>35240112345678000199670010000000011000000010</chCTe><dhRecbto>2024-01-15T10:20:30-03:00</dhRecbto>
<nProt>135240000000001</nProt><digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3f=</digVal><cStat>100</cStat>
<xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe></retCTeOS>)"));
  // Root and infProt both have cStat and xMotivo. Each getter reads only its own element's
  // children, so 103 and 100 stay apart.
  EXPECT_EQ(root.Get_CStat(), "103");
  EXPECT_EQ(root.Get_XMotivo(), "Lote recebido com sucesso");
  auto inf = root.Get_ProtCTe().Get_InfProt();
  EXPECT_EQ(inf.Get_CStat(), "100");
  EXPECT_EQ(inf.Get_XMotivo(), "Autorizado o uso do CT-e");
  EXPECT_EQ(inf.Get_Id(), "CTe135240000000001");
  EXPECT_EQ(inf.Get_DhRecbto(), "2024-01-15T10:20:30-03:00");
}

TEST(AnswerBindingTest, AnAnswerWithoutProtocolReadsEmptyProtocolValues) {
  auto root = ret::LoadretCTeOS(WriteTemp("rejected.xml",
      R"(<retCTeOS xmlns="http://www.portalfiscal.inf.br/cte" versao="3.00"><tpAmb>2</tpAmb>)"
      R"(<cUF>35</cUF><verAplic>SP</verAplic><cStat>215</cStat><xMotivo>Rejeição: Falha no schema XML</xMotivo></retCTeOS>)"));
  // A rejection has no protCTe, and reading through the group yields empty strings rather than
  // failing.
  EXPECT_EQ(root.Get_CStat(), "215");
  EXPECT_EQ(root.Get_XMotivo(), "Rejeição: Falha no schema XML");
  auto prot = root.Get_ProtCTe();
  EXPECT_EQ(prot.Get_Versao(), "");
  EXPECT_EQ(prot.Get_InfProt().Get_CStat(), "");
  EXPECT_EQ(prot.Get_InfFisco().Get_XMsg(), "");
  // The reads made the group in memory, as the last child of the root.
  EXPECT_EQ(root.DOMNode()->last, prot.DOMNode());
}

TEST(AnswerBindingTest, TheAuthoritysSignatureIsNotReachedThroughTheGroup) {
  auto root = ret::LoadretCTeOS(WriteTemp("signed.xml",
      R"(<retCTeOS xmlns="http://www.portalfiscal.inf.br/cte"><protCTe><infProt/>)"
      R"(<Signature xmlns="http://www.w3.org/2000/09/xmldsig#" Id="authority"/></protCTe></retCTeOS>)"));
  auto prot = root.Get_ProtCTe();
  // Before the getter runs, the authority's xmldsig Signature is the last child of protCTe.
  xmlNodePtr authority = prot.DOMNode()->last;
  // The getter skips the xmldsig element and appends a new empty Signature in the CT-e namespace,
  // which becomes the last child of protCTe.
  auto sig = prot.Get_Signature();
  EXPECT_NE(sig.DOMNode(), authority);
  EXPECT_EQ(sig.NamespaceURI(), xmlb::kCteNamespace);
  EXPECT_EQ(sig.Get_Id(), "");
  EXPECT_EQ(prot.DOMNode()->last, sig.DOMNode());
}

TEST(AnswerBindingTest, LoadRefusesOtherRoots) {
  struct Case {
    const char* name;
    const char* xml;
  };
  const Case cases[] = {
      {"a CT-e OS document", R"(<CTeOS xmlns="http://www.portalfiscal.inf.br/cte"/>)"},
      {"a receipt answer", R"(<retConsReciCTe xmlns="http://www.portalfiscal.inf.br/cte"/>)"},
      {"no namespace", R"(<retCTeOS versao="3.00"/>)"},
  };
  // Each case must throw EXMLDocError with this message, and a load that returns marks the case
  // failed. Both the root name and its namespace count: a retCTeOS with no namespace is refused
  // too.
  for (const Case& c : cases) {
    try {
      ret::LoadretCTeOS(WriteTemp("other.xml", c.xml));
      ADD_FAILURE() << c.name << ": bound";
    } catch (const xmlb::EXMLDocError& e) {
      EXPECT_STREQ(e.what(), "Interface not supported") << c.name;
    }
  }
}

}  // namespace
