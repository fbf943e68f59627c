// The road-modal unit cteModalRodoviarioOS_v300: a new group, and every
// member against a fixture (read and written).
#include <gtest/gtest.h>

#include <string>

#include "builders/cteos/cteModalRodoviarioOS_v300.h"
#include "tests/cteos/binding_walk.h"

namespace {

using namespace cteos_test;
namespace rodo = cteModalRodoviarioOS_v300;

void WalkRodoOS(const rodo::TXMLRodoOS& root, Walk& w) {
  M(root, TAF); M(root, NroRegEstadual);
  auto veic = root.Get_Veic();
  M(veic, Placa); M(veic, RENAVAM);
  auto prop = veic.Get_Prop();
  M(prop, CPF); M(prop, CNPJ); M(prop, TAF); M(prop, NroRegEstadual); M(prop, XNome); M(prop, IE);
  M(prop, UF); M(prop, TpProp);
  M(veic, UF);
  auto fret = root.Get_InfFretamento();
  M(fret, TpFretamento); M(fret, DhViagem);
}

// The unit has no load function (nothing reads the group back); the test
// binds the fixture with the node layer's root function.
rodo::TXMLRodoOS LoadFixture() {
  return xmlb::LoadRoot<rodo::TXMLRodoOS>(FixturePath("rodoos_all_members.xml"), "rodoOS");
}

TEST(RodoOSBindingTest, NewGroupSavesTheDeclarationAndTheEmptyRoot) {
  EXPECT_EQ(rodo::NewrodoOS().OwnerDocument().SaveToXML(),
            "<?xml version=\"1.0\"?>\n<rodoOS xmlns=\"http://www.portalfiscal.inf.br/cte\"/>\n");
}

TEST(RodoOSBindingTest, EveryMemberReadsItsElementFromTheFixture) {
  auto root = LoadFixture();
  const std::string before = root.OwnerDocument().SaveToXML();
  Walk w(false);
  WalkRodoOS(root, w);
  EXPECT_TRUE(w.Wrong().empty()) << ::testing::PrintToString(w.Wrong());
  EXPECT_EQ(root.OwnerDocument().SaveToXML(), before);
}

TEST(RodoOSBindingTest, EveryMemberWrittenInMemberOrderGivesTheFixture) {
  auto root = rodo::NewrodoOS();
  Walk w(true);
  WalkRodoOS(root, w);
  EXPECT_EQ(Shape(root), Shape(LoadFixture()));
}

}  // namespace
