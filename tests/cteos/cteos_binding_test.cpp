// The CT-e OS binding unit cteOS_v300: every member against a fixture (read
// and written), new documents, roots that must be refused, list bounds and
// the deviations from the schema that the unit keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <type_traits>

#include "builders/cteos/cteOS_v300.h"
#include "tests/cteos/cteos_walk.h"

namespace {

using namespace cteos_test;
namespace os = cteOS_v300;

const std::string kAllMembers = FixturePath("cteos_all_members.xml");

// Writes text to a fresh file in the program's scratch folder.
std::string WriteTemp(const std::string& name, const std::string& text) {
  const std::string path = ScratchPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The children of a holder bind to the classes the unit names for them.
static_assert(std::is_same_v<decltype(os::NewCTeOS()), os::IXMLTCTeOS>);
static_assert(std::is_same_v<decltype(os::TXMLTCTeOS().Get_Signature()), os::IXMLSignatureType>);
static_assert(std::is_same_v<decltype(os::TXMLEmit().Get_EnderEmit()), os::IXMLTEndeEmi>);
static_assert(std::is_same_v<decltype(os::TXMLToma().Get_EnderToma()), os::IXMLTEndereco>);
static_assert(std::is_same_v<decltype(os::TXMLInfCte().Get_InfRespTec()), os::IXMLTRespTec>);
static_assert(std::is_same_v<decltype(os::TXMLInfCte().Get_AutXML()), os::IXMLAutXML>);
static_assert(std::is_same_v<decltype(os::TXMLImp().Get_ICMS()), os::IXMLTImpOS>);
static_assert(std::is_same_v<decltype(os::TXMLIde().Get_InfPercurso()), os::IXMLInfPercursoList>);
// vPrest and infGTVe list their Comp items with one list class.
static_assert(std::is_same_v<decltype(os::TXMLVPrest().Get_Comp()), os::IXMLCompList>);
static_assert(std::is_same_v<decltype(os::TXMLInfGTVe().Get_Comp()), os::IXMLCompList>);

TEST(CTeOSBindingTest, EveryMemberReadsItsElementFromTheFixture) {
  auto root = os::LoadCTeOS(kAllMembers);
  const std::string before = root.OwnerDocument().SaveToXML();
  Walk w(false);
  WalkCTeOS(root, w);
  EXPECT_TRUE(w.Wrong().empty()) << ::testing::PrintToString(w.Wrong());
  // A getter of a misspelt name would have added an empty element.
  EXPECT_EQ(root.OwnerDocument().SaveToXML(), before);
}

TEST(CTeOSBindingTest, EveryMemberWrittenInMemberOrderGivesTheFixture) {
  auto root = os::NewCTeOS();
  Walk w(true);
  WalkCTeOS(root, w);
  EXPECT_EQ(Shape(root), Shape(os::LoadCTeOS(kAllMembers)));
}

TEST(CTeOSBindingTest, NewDocumentSavesTheDeclarationAndTheEmptyRoot) {
  EXPECT_EQ(os::NewCTeOS().OwnerDocument().SaveToXML(),
            "<?xml version=\"1.0\"?>\n<CTeOS xmlns=\"http://www.portalfiscal.inf.br/cte\"/>\n");
}

TEST(CTeOSBindingTest, LoadBindsOnlyCTeOSInTheCTeNamespace) {
  struct Case {
    const char* name;
    const char* xml;
    bool binds;
  };
  const Case cases[] = {
      {"default namespace", R"(<CTeOS xmlns="http://www.portalfiscal.inf.br/cte"/>)", true},
      {"prefixed namespace", R"(<c:CTeOS xmlns:c="http://www.portalfiscal.inf.br/cte"/>)", true},
      // a CT-e, not a CT-e OS
      {"other root", R"(<CTe xmlns="http://www.portalfiscal.inf.br/cte"/>)", false},
      {"no namespace", R"(<CTeOS/>)", false},
      {"other namespace", R"(<CTeOS xmlns="http://example.com/cte"/>)", false},
      // element names are case-exact
      {"case of the root", R"(<cteOS xmlns="http://www.portalfiscal.inf.br/cte"/>)", false},
  };
  for (const Case& c : cases) {
    const std::string path = WriteTemp("root.xml", c.xml);
    if (c.binds) {
      EXPECT_EQ(os::LoadCTeOS(path).LocalName(), "CTeOS") << c.name;
    } else {
      try {
        os::LoadCTeOS(path);
        ADD_FAILURE() << c.name << ": bound";
      } catch (const xmlb::EXMLDocError& e) {
        EXPECT_STREQ(e.what(), "Interface not supported") << c.name;
      }
    }
  }
}

TEST(CTeOSBindingTest, LoadOfAMissingOrBrokenFileThrows) {
  EXPECT_THROW(os::LoadCTeOS(::testing::TempDir() + "no-such-cteos.xml"), xmlb::EXMLDocError);
  EXPECT_THROW(os::LoadCTeOS(WriteTemp("broken.xml", "<CTeOS><infCte></CTeOS>")), xmlb::EXMLDocError);
}

// Get_Item counts among the items from 0; Insert refuses positions past the
// holder's child nodes.
template <class List>
void ExpectBounds(const char* name, const List& list) {
  SCOPED_TRACE(name);
  auto expectOut = [&](const std::function<void()>& f, const std::string& want) {
    try {
      f();
      ADD_FAILURE() << "no error, expected " << want;
    } catch (const xmlb::EXMLDocError& e) {
      EXPECT_EQ(e.what(), want);
    }
  };
  EXPECT_EQ(list.Get_Count(), 0);
  expectOut([&] { list.Get_Item(0); }, "List index out of bounds (0)");
  auto first = list.Add();
  EXPECT_EQ(list.Get_Count(), 1);
  EXPECT_EQ(list.Get_Item(0).DOMNode(), first.DOMNode());
  expectOut([&] { list.Get_Item(1); }, "List index out of bounds (1)");
  expectOut([&] { list.Get_Item(-1); }, "List index out of bounds (-1)");
  expectOut([&] { list.Insert(-2); }, "List index out of bounds (-2)");
}

TEST(CTeOSBindingTest, EveryListKeepsItsBounds) {
  auto inf = os::NewCTeOS().Get_InfCte();
  ExpectBounds("infPercurso", inf.Get_Ide().Get_InfPercurso());
  ExpectBounds("Comp of vPrest", inf.Get_VPrest().Get_Comp());
  ExpectBounds("infDocRef", inf.Get_InfCTeNorm().Get_InfDocRef());
  ExpectBounds("seg", inf.Get_InfCTeNorm().Get_Seg());
  ExpectBounds("dup", inf.Get_InfCTeNorm().Get_Cobr().Get_Dup());
  ExpectBounds("infGTVe", inf.Get_InfCTeNorm().Get_InfGTVe());
  ExpectBounds("Comp of infGTVe", inf.Get_InfCTeNorm().Get_InfGTVe().Get_Item(0).Get_Comp());
}

TEST(CTeOSBindingTest, TheTwoCompListsStayApart) {
  auto inf = os::NewCTeOS().Get_InfCte();
  auto prestComps = inf.Get_VPrest().Get_Comp();
  auto gtve = inf.Get_InfCTeNorm().Get_InfGTVe().Add();
  auto gtveComps = gtve.Get_Comp();
  prestComps.Add().Set_XNome("pedágio");
  prestComps.Add().Set_XNome("frete");
  gtveComps.Add().Set_VComp("12,50");
  EXPECT_EQ(prestComps.Get_Count(), 2);
  EXPECT_EQ(gtveComps.Get_Count(), 1);
  EXPECT_EQ(prestComps.Get_Item(1).Get_XNome(), "frete");
  EXPECT_EQ(gtveComps.Get_Item(0).Get_VComp(), "12,50");
  EXPECT_EQ(gtveComps.Get_Item(0).ParentNode().LocalName(), "infGTVe");
  EXPECT_EQ(prestComps.Get_Item(0).ParentNode().LocalName(), "vPrest");
}

TEST(CTeOSBindingTest, SingleChildrenReachTheFirstOfTheirName) {
  const std::string path = WriteTemp("two.xml", R"(<CTeOS xmlns="http://www.portalfiscal.inf.br/cte"><infCte>
      <compl><ObsCont xCampo="a"><xTexto>1</xTexto></ObsCont><ObsCont xCampo="b"/></compl>
      <autXML><CNPJ>11111111000111</CNPJ></autXML><autXML><CPF>22222222222</CPF></autXML>
      </infCte></CTeOS>)");
  auto inf = os::LoadCTeOS(path).Get_InfCte();
  EXPECT_EQ(inf.Get_Compl().Get_ObsCont().Get_XCampo(), "a");
  EXPECT_EQ(inf.Get_AutXML().Get_CNPJ(), "11111111000111");
  // The second autXML is out of the binding's reach: reading CPF adds it to the first.
  EXPECT_EQ(inf.Get_AutXML().Get_CPF(), "");
}

}  // namespace
