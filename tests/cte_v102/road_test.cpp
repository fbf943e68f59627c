// cte_v102: the road modal.
#include <gtest/gtest.h>

#include "tests/cte_v102/binding_check.h"

namespace {

using namespace cte_v102;
using v102test::ErrorOf;
using v102test::Saved;
using v102test::TextAt;
using v102test::WithInfCte;

// Accessor chains shared by the tests below. Each walks from the root to one holder inside rodo,
// so a case names only the holder it checks and the member it reads.
auto rodo(const TXMLTCTe& r) { return r.Get_InfCte().Get_InfCTeNorm().Get_Rodo(); }
auto occ(const TXMLTCTe& r) { return rodo(r).Get_Occ(); }
auto emiOcc(const TXMLTCTe& r) { return occ(r).Get_EmiOcc(); }
auto valePed(const TXMLTCTe& r) { return rodo(r).Get_ValePed(); }
// Get_Item(1) is the second disp, because the lists are zero-based (Get_Item(0) returns the first
// veic further down). The "[1]" in the paths of the table below therefore means the same item.
auto disp(const TXMLTCTe& r) { return valePed(r).Get_Disp().Get_Item(1); }
auto veic(const TXMLTCTe& r) { return rodo(r).Get_Veic().Get_Item(1); }
auto prop(const TXMLTCTe& r) { return veic(r).Get_Prop(); }
// moto also takes the second item, index 1, matching the "moto[1]" paths in the table.
auto moto(const TXMLTCTe& r) { return rodo(r).Get_Moto().Get_Item(1); }

// There is one case per leaf member of rodo and its subgroups. Each path string says where the
// element must appear, and the holder expression with the member says what should bind it. occ,
// emiOcc, veic and prop each show up several times so that the same leaf names, such as UF, IE,
// CNPJ, RNTRC and tpProp, are checked under each holder on its own.
TEST(CteV102Road, EveryMemberBindsItsElementInItsHolder) {
  v102test::ExpectLeavesAtTheirPaths({
      LEAF_CASE("infCte/infCTeNorm/rodo/RNTRC", rodo(r), RNTRC),
      LEAF_CASE("infCte/infCTeNorm/rodo/dPrev", rodo(r), DPrev),
      LEAF_CASE("infCte/infCTeNorm/rodo/lota", rodo(r), Lota),
      LEAF_CASE("infCte/infCTeNorm/rodo/CTRB/serie", rodo(r).Get_CTRB(), Serie),
      LEAF_CASE("infCte/infCTeNorm/rodo/CTRB/nCTRB", rodo(r).Get_CTRB(), NCTRB),
      LEAF_CASE("infCte/infCTeNorm/rodo/occ/serie", occ(r), Serie),
      LEAF_CASE("infCte/infCTeNorm/rodo/occ/nOcc", occ(r), NOcc),
      LEAF_CASE("infCte/infCTeNorm/rodo/occ/dEmi", occ(r), DEmi),
      LEAF_CASE("infCte/infCTeNorm/rodo/occ/emiOcc/CNPJ", emiOcc(r), CNPJ),
      LEAF_CASE("infCte/infCTeNorm/rodo/occ/emiOcc/cInt", emiOcc(r), CInt),
      LEAF_CASE("infCte/infCTeNorm/rodo/occ/emiOcc/IE", emiOcc(r), IE),
      LEAF_CASE("infCte/infCTeNorm/rodo/occ/emiOcc/UF", emiOcc(r), UF),
      LEAF_CASE("infCte/infCTeNorm/rodo/occ/emiOcc/fone", emiOcc(r), Fone),
      LEAF_CASE("infCte/infCTeNorm/rodo/valePed/nroRE", valePed(r), NroRE),
      LEAF_CASE("infCte/infCTeNorm/rodo/valePed/vTValePed", valePed(r), VTValePed),
      LEAF_CASE("infCte/infCTeNorm/rodo/valePed/respPg", valePed(r), RespPg),
      LEAF_CASE("infCte/infCTeNorm/rodo/valePed/disp[1]/tpDisp", disp(r), TpDisp),
      LEAF_CASE("infCte/infCTeNorm/rodo/valePed/disp[1]/xEmp", disp(r), XEmp),
      LEAF_CASE("infCte/infCTeNorm/rodo/valePed/disp[1]/dVig", disp(r), DVig),
      LEAF_CASE("infCte/infCTeNorm/rodo/valePed/disp[1]/nDisp", disp(r), NDisp),
      LEAF_CASE("infCte/infCTeNorm/rodo/valePed/disp[1]/nCompC", disp(r), NCompC),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/cInt", veic(r), CInt),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/RENAVAM", veic(r), RENAVAM),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/placa", veic(r), Placa),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/tara", veic(r), Tara),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/capKG", veic(r), CapKG),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/capM3", veic(r), CapM3),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/tpProp", veic(r), TpProp),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/tpVeic", veic(r), TpVeic),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/tpRod", veic(r), TpRod),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/tpCar", veic(r), TpCar),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/UF", veic(r), UF),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/prop/CPF", prop(r), CPF),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/prop/CNPJ", prop(r), CNPJ),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/prop/RNTRC", prop(r), RNTRC),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/prop/xNome", prop(r), XNome),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/prop/IE", prop(r), IE),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/prop/UF", prop(r), UF),
      LEAF_CASE("infCte/infCTeNorm/rodo/veic[1]/prop/tpProp", prop(r), TpProp),
      LEAF_CASE("infCte/infCTeNorm/rodo/lacRodo[1]/nLacre", rodo(r).Get_LacRodo().Get_Item(1), NLacre),
      LEAF_CASE("infCte/infCTeNorm/rodo/moto[1]/xNome", moto(r), XNome),
      LEAF_CASE("infCte/infCTeNorm/rodo/moto[1]/CPF", moto(r), CPF),
  });
}

TEST(CteV102Road, EachListCountsOnlyItsOwnTagInDocumentOrder) {
  // Three lower-case veic sit in the document's namespace, with lacRodo and moto between them.
  // Veic with a capital V and a veic in urn:other must not count, so a match needs the exact name
  // and the exact namespace.
  TXMLTCTe cte = WithInfCte(
      "<infCTeNorm><rodo><veic><placa>AAA1</placa></veic><lacRodo><nLacre>L</nLacre></lacRodo>"
      "<veic><placa>BBB2</placa></veic><moto><xNome>M</xNome></moto><veic><placa>CCC3</placa></veic>"
      "<Veic><placa>case</placa></Veic><veic xmlns=\"urn:other\"><placa>ns</placa></veic></rodo></infCTeNorm>");
  TXMLRodo r = rodo(cte);
  // The count is 3, not 5, which rules out both the differently cased and the foreign-namespace
  // veic.
  ASSERT_EQ(r.Get_Veic().Get_Count(), 3);
  EXPECT_EQ(r.Get_Veic().Get_Item(0).Get_Placa(), "AAA1");
  // Item 2 is CCC3 even though lacRodo and moto sit before it. The index counts only veic
  // elements, in document order.
  EXPECT_EQ(r.Get_Veic().Get_Item(2).Get_Placa(), "CCC3");
  EXPECT_EQ(r.Get_LacRodo().Get_Count(), 1);
  EXPECT_EQ(r.Get_Moto().Get_Count(), 1);
  // Index 3 equals the count, so it is the first index out of range. The message carries the index
  // that was asked for.
  EXPECT_EQ(ErrorOf([&] { r.Get_Veic().Get_Item(3); }), "List index out of bounds (3)");
}

TEST(CteV102Road, AnotherModalReadsRodoEmpty) {
  // infCTeNorm holds an aereo modal and no rodo, so every road read below works on a group the
  // file lacks.
  TXMLTCTe cte = WithInfCte("<infCTeNorm><aereo><nMinu>1</nMinu></aereo></infCTeNorm>");
  EXPECT_EQ(rodo(cte).Get_RNTRC(), "");
  EXPECT_EQ(rodo(cte).Get_Veic().Get_Count(), 0);
  EXPECT_EQ(rodo(cte).Get_LacRodo().Get_Count(), 0);
  EXPECT_EQ(rodo(cte).Get_Moto().Get_Count(), 0);
  // Asking for item 0 of an empty list throws with index 0.
  EXPECT_EQ(ErrorOf([&] { rodo(cte).Get_Moto().Get_Item(0); }), "List index out of bounds (0)");
  EXPECT_EQ(valePed(cte).Get_Disp().Get_Count(), 0);
  std::string saved = Saved(cte);
  EXPECT_EQ(TextAt(saved, "infCte/infCTeNorm/rodo/RNTRC"), "");
  // After save, exactly one valePed exists under rodo. The reads above produced one valePed, not
  // one per call.
  EXPECT_EQ(v102test::CountAt(saved, "infCte/infCTeNorm/rodo/valePed"), 1);
}

TEST(CteV102Road, RepeatedOccOnlyTheFirstIsReachable) {
  // There are two occ siblings. The single-child accessor can reach only the first, so nOcc 2 is
  // never read.
  TXMLTCTe cte = WithInfCte(
      "<infCTeNorm><rodo><occ><nOcc>1</nOcc><emiOcc><CNPJ>A</CNPJ></emiOcc></occ>"
      "<occ><nOcc>2</nOcc></occ></rodo></infCTeNorm>");
  EXPECT_EQ(occ(cte).Get_NOcc(), "1");
  // emiOcc comes from the first occ too, which gives CNPJ A.
  EXPECT_EQ(emiOcc(cte).Get_CNPJ(), "A");
}

TEST(CteV102Road, SameLeafNameInTwoGroupsNamesTwoElements) {
  // RNTRC appears both under rodo and under prop, and tpProp both under veic and under prop. The
  // setters below write the outer ones, and the inner ones must keep their values.
  TXMLTCTe cte = WithInfCte(
      "<infCTeNorm><rodo><RNTRC>R</RNTRC><veic><tpProp>P</tpProp><prop><CPF>1</CPF><RNTRC>PR</RNTRC>"
      "<tpProp>T</tpProp></prop></veic></rodo></infCTeNorm>");
  TXMLVeic v = rodo(cte).Get_Veic().Get_Item(0);
  // This writes veic/tpProp. prop/tpProp "T" stays as loaded.
  v.Set_TpProp("P2");
  rodo(cte).Set_RNTRC("R2");
  EXPECT_EQ(v.Get_Prop().Get_TpProp(), "T");
  EXPECT_EQ(v.Get_Prop().Get_RNTRC(), "PR");
  // prop has no CNPJ in the text, so the read gives "", while its CPF "1" is still read.
  EXPECT_EQ(v.Get_Prop().Get_CNPJ(), "");
  EXPECT_EQ(v.Get_Prop().Get_CPF(), "1");

  // Add appends a second veic, so the count becomes 2.
  TXMLVeic added = rodo(cte).Get_Veic().Add();
  EXPECT_EQ(rodo(cte).Get_Veic().Get_Count(), 2);
  EXPECT_EQ(added.Get_Prop().Get_XNome(), "");
  // veic[1] is the added item. A count of one prop there shows that reading XNome on its empty
  // prop created exactly one prop element.
  EXPECT_EQ(v102test::CountAt(Saved(cte), "infCte/infCTeNorm/rodo/veic[1]/prop"), 1);
}

}  // namespace
