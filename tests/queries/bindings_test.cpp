// The four query binding units: requests built and loaded, answers read with
// and without their protocols and events, list bounds, case-exact names, and
// the roots each load function refuses.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "common/load/scan_budget.h"
#include "common/text/quoted_text.h"
#include "queries/consReciCTe_v300.h"
#include "queries/consSitCTe_v300.h"
#include "queries/retConsReciCTe_v300.h"
#include "queries/retConsSitCTe_v300.h"
#include "tests/queries/query_test_files.h"

namespace {

using namespace queries_test;
namespace reci = consReciCTe_v300;
namespace retReci = retConsReciCTe_v300;
namespace sit = consSitCTe_v300;
namespace retSit = retConsSitCTe_v300;

// Namespace of the query units, and the xmlns every well-formed root in these tests declares.
constexpr const char* kNs = "http://www.portalfiscal.inf.br/cte";

// The receipt answer's protocol group and signature are this unit's own types.
static_assert(std::is_same_v<decltype(retReci::TXMLTRetConsReciCTe().Get_ProtCTe()), retReci::IXMLTProtCTeList>);
// Each list is a TXMLList of its item class, so Get_Count, Get_Item, Insert and Add behave the
// same in all the units.
static_assert(std::is_same_v<retReci::IXMLTProtCTeList, xmlb::TXMLList<retReci::TXMLTProtCTe>>);
static_assert(std::is_same_v<decltype(retReci::TXMLTProtCTe().Get_InfProt()), retReci::IXMLInfProt>);
// Signature and SignedInfo are reached through this unit's own types, not through a shared
// signature unit.
static_assert(std::is_same_v<decltype(retReci::TXMLTProtCTe().Get_Signature()), retReci::IXMLSignatureType>);
static_assert(std::is_same_v<decltype(retReci::TXMLTProtCTe().Get_Signature().Get_SignedInfo()),
                             retReci::IXMLSignedInfoType>);
// The status answer's protCTe is a class of its own, bound by its version only.
static_assert(std::is_same_v<decltype(retSit::TXMLTRetConsSitCTe().Get_ProtCTe()), retSit::IXMLProtCTe>);
// Events form a list, while the status answer's protocol is a single element.
static_assert(std::is_same_v<decltype(retSit::TXMLTRetConsSitCTe().Get_ProcEventoCTe()),
                             retSit::IXMLProcEventoCTeList>);
// True when T has a Get_InfProt member. It is used to prove that the status answer's protCTe
// offers none.
template <class T>
concept HasInfProt = requires(T t) { t.Get_InfProt(); };
static_assert(!HasInfProt<retSit::TXMLProtCTe>);
static_assert(HasInfProt<retReci::TXMLTProtCTe>);

// Expected output of SaveToXML: the declaration line, the body, and a trailing newline.
std::string Declared(const std::string& body) { return "<?xml version=\"1.0\"?>\n" + body + "\n"; }

// A new request is only its namespaced root: no attributes or children until a setter or getter
// adds them.
TEST(ConsReciCTeTest, ANewRequestHoldsOnlyItsEmptyRoot) {
  EXPECT_EQ(reci::NewconsReciCTe().OwnerDocument().SaveToXML(),
            Declared(std::string("<consReciCTe xmlns=\"") + kNs + "\"/>"));
}

// Children appear in the order of their first Set call, not schema order: nRec is set first, so it
// precedes tpAmb. versao is an attribute, so it stays in the start tag.
TEST(ConsReciCTeTest, SettersWriteInTheOrderOfTheirFirstCall) {
  auto req = reci::NewconsReciCTe();
  req.Set_NRec("351000012345678");
  req.Set_Versao("3.00");
  req.Set_TpAmb("2");
  // A second write replaces the text in place, without adding a second nRec.
  req.Set_NRec("351000012345679");  // a second write replaces the text
  EXPECT_EQ(req.OwnerDocument().SaveToXML(),
            Declared(std::string("<consReciCTe xmlns=\"") + kNs +
                     "\" versao=\"3.00\"><nRec>351000012345679</nRec><tpAmb>2</tpAmb></consReciCTe>"));
}

// Getters add what they do not find, so reading changes the document.
TEST(ConsReciCTeTest, ReadingAnAbsentMemberOfALoadedRequestCreatesIt) {
  auto req = reci::LoadconsReciCTe(WriteTemp("reci_no_nrec.xml",
      std::string("<consReciCTe xmlns=\"") + kNs + "\"><tpAmb>1</tpAmb></consReciCTe>"));
  EXPECT_EQ(req.Get_TpAmb(), "1");
  // Reading versao adds an empty versao attribute to the root.
  EXPECT_EQ(req.Get_Versao(), "");
  // Reading nRec appends an empty nRec after the existing tpAmb.
  EXPECT_EQ(req.Get_NRec(), "");
  EXPECT_EQ(req.OwnerDocument().SaveToXML(),
            Declared(std::string("<consReciCTe xmlns=\"") + kNs +
                     "\" versao=\"\"><tpAmb>1</tpAmb><nRec></nRec></consReciCTe>"));
}

TEST(RetConsReciCTeTest, AProcessedBatchReadsItsStatusAndEachProtocol) {
  auto ret = retReci::LoadretConsReciCTe(Fixture("retConsReciCTe_processado.xml"));
  EXPECT_EQ(ret.Get_Versao(), "3.00");
  EXPECT_EQ(ret.Get_TpAmb(), "2");
  EXPECT_EQ(ret.Get_VerAplic(), "SP-CTe-20-06-2019");
  EXPECT_EQ(ret.Get_NRec(), "351000012345678");
  EXPECT_EQ(ret.Get_CStat(), "104");
  EXPECT_EQ(ret.Get_XMotivo(), "Lote processado");
  EXPECT_EQ(ret.Get_CUF(), "35");

  // The protocols come back in document order.
  auto prots = ret.Get_ProtCTe();
  ASSERT_EQ(prots.Get_Count(), 2);
  auto inf = prots.Get_Item(0).Get_InfProt();
  EXPECT_EQ(prots.Get_Item(0).Get_Versao(), "3.00");
  EXPECT_EQ(inf.Get_Id(), "CTe135190000123456");
  EXPECT_EQ(inf.Get_ChCTe(), "35190612345678000199570010000001231000001232");
  EXPECT_EQ(inf.Get_DhRecbto(), "2019-06-25T10:15:30-03:00");
  EXPECT_EQ(inf.Get_NProt(), "135190000123456");
  EXPECT_EQ(inf.Get_DigVal(), "Xr1Gm3Ez9a4SfKq0pLwT2vY8bNc=");
  EXPECT_EQ(inf.Get_CStat(), "100");
  EXPECT_EQ(inf.Get_XMotivo(), "Autorizado o uso do CT-e");
  EXPECT_EQ(prots.Get_Item(1).Get_InfProt().Get_CStat(), "539");
  EXPECT_EQ(prots.Get_Item(1).Get_InfProt().Get_XMotivo(),
            "Rejeição: Duplicidade de CT-e, com diferença na Chave de Acesso");
  // An index past the end throws EXMLDocError whose message carries the index.
  try {
    prots.Get_Item(2);
    ADD_FAILURE() << "item 2 of two";
  } catch (const xmlb::EXMLDocError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
}

// Get_Signature looks only in the unit's namespace. The authority's signature already in the file
// is not matched, so a new empty Signature is appended.
TEST(RetConsReciCTeTest, TheAuthoritysSignatureLiesOutsideTheUnitsNamespace) {
  auto ret = retReci::LoadretConsReciCTe(Fixture("retConsReciCTe_processado.xml"));
  auto prot = ret.Get_ProtCTe().Get_Item(0);
  // Captured before the call, while it is still the protocol's last child.
  xmlNodePtr authority = prot.DOMNode()->last;
  auto sig = prot.Get_Signature();
  EXPECT_NE(sig.DOMNode(), authority);
  EXPECT_EQ(sig.NamespaceURI(), kNs);
  // The created signature has empty parts: SignatureValue holds no content.
  EXPECT_EQ(sig.Get_SignatureValue().DOMNode()->children, nullptr);
  EXPECT_EQ(prot.DOMNode()->last, sig.DOMNode());
}

// A batch in processing holds no protCTe. Reading the list adds nothing, and item 0 throws.
TEST(RetConsReciCTeTest, ABatchInProcessingHasNoProtocols) {
  auto ret = retReci::LoadretConsReciCTe(Fixture("retConsReciCTe_em_processamento.xml"));
  EXPECT_EQ(ret.Get_ProtCTe().Get_Count(), 0);
  EXPECT_THROW(ret.Get_ProtCTe().Get_Item(0), xmlb::EXMLDocError);
  EXPECT_EQ(ret.Get_CStat(), "105");
  EXPECT_EQ(ret.Get_XMotivo(), "Lote em processamento");
}

// Three minimal protocols, distinguished only by their versao.
TEST(RetConsReciCTeTest, ListCountsThreeProtocolsInDocumentOrder) {
  auto ret = retReci::LoadretConsReciCTe(WriteTemp("reci_three.xml",
      std::string("<retConsReciCTe xmlns=\"") + kNs + "\"><cStat>104</cStat>"
      "<protCTe versao=\"a\"/><protCTe versao=\"b\"/><protCTe versao=\"c\"/></retConsReciCTe>"));
  auto prots = ret.Get_ProtCTe();
  EXPECT_EQ(prots.Get_Count(), 3);
  EXPECT_EQ(prots.Get_Item(0).Get_Versao(), "a");
  EXPECT_EQ(prots.Get_Item(2).Get_Versao(), "c");
  EXPECT_THROW(prots.Get_Item(3), xmlb::EXMLDocError);
  // Insert counts every child of the root: the leaf cStat is position 0.
  prots.Insert(1).Set_Versao("x");
  EXPECT_EQ(prots.Get_Item(0).Get_Versao(), "x");
  // Add appends a bare protCTe, so the count goes from 4 to 5.
  EXPECT_EQ(prots.Add().Get_Versao(), "");
  EXPECT_EQ(prots.Get_Count(), 5);
}

// The cancelled fixture holds one protocol and two events with versions 3.00 and 3.10.
TEST(RetConsSitCTeTest, ACancelledCTeReadsItsProtocolAndEvents) {
  auto ret = retSit::LoadretConsSitCTe(Fixture("retConsSitCTe_cancelado.xml"));
  EXPECT_EQ(ret.Get_Versao(), "3.00");
  EXPECT_EQ(ret.Get_TpAmb(), "2");
  EXPECT_EQ(ret.Get_VerAplic(), "RS20190620");
  EXPECT_EQ(ret.Get_CStat(), "101");
  EXPECT_EQ(ret.Get_XMotivo(), "Cancelamento de CT-e homologado");
  EXPECT_EQ(ret.Get_CUF(), "43");
  EXPECT_EQ(ret.Get_ProtCTe().Get_Versao(), "3.00");
  auto events = ret.Get_ProcEventoCTe();
  ASSERT_EQ(events.Get_Count(), 2);
  EXPECT_EQ(events.Get_Item(0).Get_Versao(), "3.00");
  EXPECT_EQ(events.Get_Item(1).Get_Versao(), "3.10");
  EXPECT_THROW(events.Get_Item(2), xmlb::EXMLDocError);
  // The content of an event is reached through the plain node operations.
  EXPECT_EQ(events.Get_Item(0).ChildByName("retEventoCTe").ChildByName("infEvento").ChildByName("cStat").NodeText(),
            "135");
}

// Reading the event list adds nothing. Reading the protocol appends an empty protCTe as the root's
// last child.
TEST(RetConsSitCTeTest, AnAnswerWithoutProtocolOrEventsCreatesAnEmptyProtocol) {
  auto ret = retSit::LoadretConsSitCTe(WriteTemp("sit_rejected.xml",
      std::string("<retConsSitCTe xmlns=\"") + kNs + "\" versao=\"3.00\"><tpAmb>2</tpAmb>"
      "<cStat>217</cStat><xMotivo>Rejeição: CT-e não consta na base de dados da SEFAZ</xMotivo></retConsSitCTe>"));
  EXPECT_EQ(ret.Get_ProcEventoCTe().Get_Count(), 0);
  EXPECT_THROW(ret.Get_ProcEventoCTe().Get_Item(0), xmlb::EXMLDocError);
  auto prot = ret.Get_ProtCTe();
  EXPECT_EQ(prot.Get_Versao(), "");
  EXPECT_EQ(ret.DOMNode()->last, prot.DOMNode());
  EXPECT_EQ(ret.Get_CStat(), "217");
}

// A saved answer comes from outside: it is read through the one guarded
// load, so one past the scan's bounds is refused before the parse, in the
// clerk's words, while the same answer in Latin-1 or with a bare DOCTYPE
// reads as ever.
TEST(RetConsSitCTeTest, HostileAnswersAreRefusedBeforeTheParse) {
  // The fixture is expected to start with an XML declaration that names UTF-8.
  const std::string answer = ReadFile(Fixture("retConsSitCTe_autorizado.xml"));
  const size_t afterDeclaration = answer.find("?>") + 2;
  const size_t bound = cte::load::kReadBudget.enumerationValues;
  std::string values = "v0";
  // Builds v0 to v{bound}: bound + 1 values, one more than the scan allows.
  for (size_t i = 1; i <= bound; ++i) values += "|v" + std::to_string(i);
  const std::string hostile = answer.substr(0, afterDeclaration) + "<!DOCTYPE retConsSitCTe [<!ATTLIST cStat tp (" +
                              values + ") #IMPLIED>]>" + answer.substr(afterDeclaration);
  try {
    retSit::LoadretConsSitCTe(WriteTemp("sit_hostile.xml", hostile));
    ADD_FAILURE() << "loaded";
  } catch (const xmlb::EXMLDocError& e) {
    // rfind at 0 is a starts-with test. The refusal must begin with the Portuguese message, with
    // the bound written through Thousands.
    EXPECT_EQ(std::string(e.what()).rfind("O DOCTYPE do arquivo tem um atributo declarado com mais de " +
                                              cte::Thousands(bound) + " valores possíveis", 0),
              0u)
        << e.what();
  }
  std::string latin1 = answer;
  // Replaces the first "UTF-8", the one in the declaration, so the same bytes are read as Latin-1.
  latin1.replace(latin1.find("UTF-8"), 5, "ISO-8859-1");
  const std::string ordinary[] = {
      latin1,
      answer.substr(0, afterDeclaration) + "<!DOCTYPE retConsSitCTe>" + answer.substr(afterDeclaration),
  };
  // Neither the encoding change nor an empty DOCTYPE reaches the budget, so both load and read
  // cStat 100.
  for (const std::string& bytes : ordinary)
    EXPECT_EQ(retSit::LoadretConsSitCTe(WriteTemp("sit_ordinary.xml", bytes)).Get_CStat(), "100") << bytes;
}

// versao stays in the start tag, and the children follow the order of first calls. The repeated
// Set_XServ only rewrites the existing xServ.
TEST(ConsSitCTeTest, SettersInOrderGiveTheQuery) {
  auto req = sit::NewconsSitCTe();
  req.Set_Versao("3.00");
  req.Set_TpAmb("2");
  req.Set_XServ("CONSULTAR");
  req.Set_ChCTe("35190612345678000199570010000001231000001232");
  req.Set_XServ("CONSULTAR");
  EXPECT_EQ(req.OwnerDocument().SaveToXML(),
            Declared(std::string("<consSitCTe xmlns=\"") + kNs +
                     "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>"
                     "<chCTe>35190612345678000199570010000001231000001232</chCTe></consSitCTe>"));
}

// The root uses a c: prefix. Members created by reading take that prefix too, and xServ is
// appended after the existing chCTe.
TEST(ConsSitCTeTest, ReadingALoadedQueryWithoutXServAppendsIt) {
  auto req = sit::LoadconsSitCTe(WriteTemp("sit_no_xserv.xml",
      std::string("<c:consSitCTe xmlns:c=\"") + kNs + "\"><c:tpAmb>2</c:tpAmb><c:chCTe>1</c:chCTe></c:consSitCTe>"));
  EXPECT_EQ(req.Get_XServ(), "");
  EXPECT_EQ(req.Get_ChCTe(), "1");
  EXPECT_EQ(req.Get_Versao(), "");
  EXPECT_EQ(req.OwnerDocument().SaveToXML(),
            Declared(std::string("<c:consSitCTe xmlns:c=\"") + kNs +
                     "\" versao=\"\"><c:tpAmb>2</c:tpAmb><c:chCTe>1</c:chCTe><c:xServ></c:xServ></c:consSitCTe>"));
}

// The names are matched with their exact case, so a file using another case looks to the unit as
// if the member were missing.
TEST(QueryBindingsTest, MembersAreMatchedWithTheirExactCase) {
  // "CUF" and "ChCte" are not the members cUF and chCTe: new elements appear.
  auto ret = retSit::LoadretConsSitCTe(WriteTemp("sit_case.xml",
      std::string("<retConsSitCTe xmlns=\"") + kNs + "\"><CUF>35</CUF></retConsSitCTe>"));
  // Reading cUF finds no match for CUF and creates an empty cUF.
  EXPECT_EQ(ret.Get_CUF(), "");
  auto req = sit::LoadconsSitCTe(WriteTemp("sit_case_req.xml",
      std::string("<consSitCTe xmlns=\"") + kNs + "\"><ChCte>9</ChCte></consSitCTe>"));
  EXPECT_EQ(req.Get_ChCTe(), "");
  // The file's ChCte plus the chCTe added by reading.
  EXPECT_EQ(xmlChildElementCount(req.DOMNode()), 2u);
}

TEST(QueryBindingsTest, EachLoadRefusesOtherRoots) {
  using Loader = void (*)(const std::string&);
  // Each case pairs a loader with a root it must refuse: a missing or wrong namespace, another
  // unit's root, or a name in the wrong case.
  struct Case {
    const char* what;
    Loader load;
    std::string xml;
  };
  const std::string ns = std::string(" xmlns=\"") + kNs + "\"";
  // Captureless lambdas convert to the Loader function pointer, which drops each load's return
  // value.
  const Case cases[] = {
      {"receipt query without namespace", [](const std::string& f) { reci::LoadconsReciCTe(f); },
       "<consReciCTe versao=\"3.00\"/>"},
      {"status query read as receipt query", [](const std::string& f) { reci::LoadconsReciCTe(f); },
       "<consSitCTe" + ns + "/>"},
      {"receipt answer in another namespace", [](const std::string& f) { retReci::LoadretConsReciCTe(f); },
       "<retConsReciCTe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"},
      {"status answer read as receipt answer", [](const std::string& f) { retReci::LoadretConsReciCTe(f); },
       "<retConsSitCTe" + ns + "/>"},
      {"status query with a different case", [](const std::string& f) { sit::LoadconsSitCTe(f); },
       "<ConsSitCTe" + ns + "/>"},
      {"status answer without namespace", [](const std::string& f) { retSit::LoadretConsSitCTe(f); },
       "<retConsSitCTe versao=\"3.00\"/>"},
      {"receipt answer read as status answer", [](const std::string& f) { retSit::LoadretConsSitCTe(f); },
       "<retConsReciCTe" + ns + "/>"},
  };
  for (const Case& c : cases) {
    try {
      c.load(WriteTemp("refused.xml", c.xml));
      ADD_FAILURE() << c.what << ": bound";
    } catch (const xmlb::EXMLDocError& e) {
      // Every refusal gives the same message, whichever way the root differs.
      EXPECT_STREQ(e.what(), "Interface not supported") << c.what;
    }
  }
}

// A truncated document and a missing file both raise EXMLDocError.
TEST(QueryBindingsTest, UnreadableFilesRaiseTheParsersError) {
  EXPECT_THROW(retSit::LoadretConsSitCTe(WriteTemp("broken.xml", "<retConsSitCTe")), xmlb::EXMLDocError);
  EXPECT_THROW(reci::LoadconsReciCTe(::testing::TempDir() + "queries_no_such_file.xml"), xmlb::EXMLDocError);
}

}  // namespace
