// cte_v102: pipeline, dangerous goods, new vehicles, water, rail and air.
#include <gtest/gtest.h>

#include "tests/cte_v102/binding_check.h"

namespace {

using namespace cte_v102;
using v102test::ErrorOf;
using v102test::Saved;
using v102test::TextAt;
using v102test::WithInfCte;

// Tests how the cte_v102 bindings for the transport modes (pipeline, dangerous goods, new
// vehicles, water, rail and air) find their XML elements. The one-line helpers walk from a loaded
// TXMLTCTe down to each holder group, so every test reaches a holder by the same path. The first
// test passes these helpers to ExpectLeavesAtTheirPaths, which ties each member to one element
// path. The remaining tests load hand-written infCTeNorm fragments with WithInfCte and read them
// back through the same helpers. They check that record lists count only their own direct tags,
// that reading absent lists leaves the saved text unchanged, and that lookalike or repeated
// element names are not picked up.
auto norm(const TXMLTCTe& r) { return r.Get_InfCte().Get_InfCTeNorm(); }
// Get_Item is zero-based (the tests below read the first record with Get_Item(0)), so this helper
// and the other Get_Item(1) helpers reach the second record, which the [1] in the LEAF_CASE paths
// names.
auto peri(const TXMLTCTe& r) { return norm(r).Get_Peri().Get_Item(1); }
auto veicNovos(const TXMLTCTe& r) { return norm(r).Get_VeicNovos().Get_Item(1); }
auto aquav(const TXMLTCTe& r) { return norm(r).Get_Aquav(); }
auto ferrov(const TXMLTCTe& r) { return norm(r).Get_Ferrov(); }
// ferroSub is a single group, not a list; when the fragment repeats it, Get_FerroSub reads the
// first one, as the rail test below shows.
auto ferroSub(const TXMLTCTe& r) { return ferrov(r).Get_FerroSub(); }
auto enderFerro(const TXMLTCTe& r) { return ferroSub(r).Get_EnderFerro(); }
// DCL and detVag are separate lists under ferrov, so dcl and detVag reach different records even
// though both hold wagons.
auto dcl(const TXMLTCTe& r) { return ferrov(r).Get_DCL().Get_Item(1); }
auto detVagDCL(const TXMLTCTe& r) { return dcl(r).Get_DetVagDCL().Get_Item(1); }
auto detVag(const TXMLTCTe& r) { return ferrov(r).Get_DetVag().Get_Item(1); }
auto aereo(const TXMLTCTe& r) { return norm(r).Get_Aereo(); }
auto tarifa(const TXMLTCTe& r) { return aereo(r).Get_Tarifa(); }

// Each LEAF_CASE names an element path, the holder expression built from r with the helpers above,
// and the member under test. A member added to any of these groups is checked only once a case for
// it is added here.
TEST(CteV102Modals, EveryMemberBindsItsElementInItsHolder) {
  v102test::ExpectLeavesAtTheirPaths({
      LEAF_CASE("infCte/infCTeNorm/duto/vTar", norm(r).Get_Duto(), VTar),
      LEAF_CASE("infCte/infCTeNorm/peri[1]/clas", peri(r), Clas),
      LEAF_CASE("infCte/infCTeNorm/peri[1]/nONU", peri(r), NONU),
      LEAF_CASE("infCte/infCTeNorm/peri[1]/emb", peri(r), Emb),
      LEAF_CASE("infCte/infCTeNorm/peri[1]/xNomeAE", peri(r), XNomeAE),
      LEAF_CASE("infCte/infCTeNorm/peri[1]/qQuantLimite", peri(r), QQuantLimite),
      LEAF_CASE("infCte/infCTeNorm/veicNovos[1]/chassi", veicNovos(r), Chassi),
      LEAF_CASE("infCte/infCTeNorm/veicNovos[1]/cCor", veicNovos(r), CCor),
      LEAF_CASE("infCte/infCTeNorm/veicNovos[1]/xCor", veicNovos(r), XCor),
      LEAF_CASE("infCte/infCTeNorm/veicNovos[1]/cMod", veicNovos(r), CMod),
      LEAF_CASE("infCte/infCTeNorm/veicNovos[1]/vUnit", veicNovos(r), VUnit),
      LEAF_CASE("infCte/infCTeNorm/veicNovos[1]/vFrete", veicNovos(r), VFrete),

      LEAF_CASE("infCte/infCTeNorm/aquav/vPrest", aquav(r), VPrest),
      LEAF_CASE("infCte/infCTeNorm/aquav/vAFRMM", aquav(r), VAFRMM),
      LEAF_CASE("infCte/infCTeNorm/aquav/nBooking", aquav(r), NBooking),
      LEAF_CASE("infCte/infCTeNorm/aquav/nCtrl", aquav(r), NCtrl),
      LEAF_CASE("infCte/infCTeNorm/aquav/xNavio", aquav(r), XNavio),
      LEAF_CASE("infCte/infCTeNorm/aquav/nViag", aquav(r), NViag),
      LEAF_CASE("infCte/infCTeNorm/aquav/direc", aquav(r), Direc),
      LEAF_CASE("infCte/infCTeNorm/aquav/prtEmb", aquav(r), PrtEmb),
      LEAF_CASE("infCte/infCTeNorm/aquav/prtTrans", aquav(r), PrtTrans),
      LEAF_CASE("infCte/infCTeNorm/aquav/prtDest", aquav(r), PrtDest),
      LEAF_CASE("infCte/infCTeNorm/aquav/tpNav", aquav(r), TpNav),
      LEAF_CASE("infCte/infCTeNorm/aquav/irin", aquav(r), Irin),
      LEAF_CASE("infCte/infCTeNorm/aquav/lacre[1]/nLacre", aquav(r).Get_Lacre().Get_Item(1), NLacre),

      LEAF_CASE("infCte/infCTeNorm/ferrov/tpTraf", ferrov(r), TpTraf),
      LEAF_CASE("infCte/infCTeNorm/ferrov/fluxo", ferrov(r), Fluxo),
      LEAF_CASE("infCte/infCTeNorm/ferrov/idTrem", ferrov(r), IdTrem),
      LEAF_CASE("infCte/infCTeNorm/ferrov/vFrete", ferrov(r), VFrete),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/CNPJ", ferroSub(r), CNPJ),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/cInt", ferroSub(r), CInt),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/IE", ferroSub(r), IE),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/xNome", ferroSub(r), XNome),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/enderFerro/xLgr", enderFerro(r), XLgr),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/enderFerro/nro", enderFerro(r), Nro),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/enderFerro/xCpl", enderFerro(r), XCpl),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/enderFerro/xBairro", enderFerro(r), XBairro),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/enderFerro/cMun", enderFerro(r), CMun),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/enderFerro/xMun", enderFerro(r), XMun),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/enderFerro/CEP", enderFerro(r), CEP),
      LEAF_CASE("infCte/infCTeNorm/ferrov/ferroSub/enderFerro/UF", enderFerro(r), UF),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/serie", dcl(r), Serie),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/nDCL", dcl(r), NDCL),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/dEmi", dcl(r), DEmi),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/qVag", dcl(r), QVag),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/pCalc", dcl(r), PCalc),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/vTar", dcl(r), VTar),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/vFrete", dcl(r), VFrete),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/vSAcess", dcl(r), VSAcess),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/vTServ", dcl(r), VTServ),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/idTrem", dcl(r), IdTrem),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/detVagDCL[1]/nVag", detVagDCL(r), NVag),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/detVagDCL[1]/cap", detVagDCL(r), Cap),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/detVagDCL[1]/tpVag", detVagDCL(r), TpVag),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/detVagDCL[1]/pesoR", detVagDCL(r), PesoR),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/detVagDCL[1]/pesoBC", detVagDCL(r), PesoBC),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/detVagDCL[1]/lacDetVagDCL[1]/nLacre",
                detVagDCL(r).Get_LacDetVagDCL().Get_Item(1), NLacre),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/detVagDCL[1]/contDCL[1]/nCont",
                detVagDCL(r).Get_ContDCL().Get_Item(1), NCont),
      LEAF_CASE("infCte/infCTeNorm/ferrov/DCL[1]/detVagDCL[1]/contDCL[1]/dPrev",
                detVagDCL(r).Get_ContDCL().Get_Item(1), DPrev),
      LEAF_CASE("infCte/infCTeNorm/ferrov/detVag[1]/nVag", detVag(r), NVag),
      LEAF_CASE("infCte/infCTeNorm/ferrov/detVag[1]/cap", detVag(r), Cap),
      LEAF_CASE("infCte/infCTeNorm/ferrov/detVag[1]/tpVag", detVag(r), TpVag),
      LEAF_CASE("infCte/infCTeNorm/ferrov/detVag[1]/pesoR", detVag(r), PesoR),
      LEAF_CASE("infCte/infCTeNorm/ferrov/detVag[1]/pesoBC", detVag(r), PesoBC),
      LEAF_CASE("infCte/infCTeNorm/ferrov/detVag[1]/lacDetVag[1]/nLacre",
                detVag(r).Get_LacDetVag().Get_Item(1), NLacre),
      LEAF_CASE("infCte/infCTeNorm/ferrov/detVag[1]/contVag[1]/nCont", detVag(r).Get_ContVag().Get_Item(1), NCont),
      LEAF_CASE("infCte/infCTeNorm/ferrov/detVag[1]/contVag[1]/dPrev", detVag(r).Get_ContVag().Get_Item(1), DPrev),

      LEAF_CASE("infCte/infCTeNorm/aereo/nMinu", aereo(r), NMinu),
      LEAF_CASE("infCte/infCTeNorm/aereo/nOCA", aereo(r), NOCA),
      LEAF_CASE("infCte/infCTeNorm/aereo/dPrev", aereo(r), DPrev),
      LEAF_CASE("infCte/infCTeNorm/aereo/xLAgEmi", aereo(r), XLAgEmi),
      LEAF_CASE("infCte/infCTeNorm/aereo/cIATA", aereo(r), CIATA),
      LEAF_CASE("infCte/infCTeNorm/aereo/tarifa/trecho", tarifa(r), Trecho),
      LEAF_CASE("infCte/infCTeNorm/aereo/tarifa/CL", tarifa(r), CL),
      LEAF_CASE("infCte/infCTeNorm/aereo/tarifa/cTar", tarifa(r), CTar),
      LEAF_CASE("infCte/infCTeNorm/aereo/tarifa/vTar", tarifa(r), VTar),
  });
}

// Repeated records must be counted only as direct children of their own holder, even when other
// groups sit between them.
TEST(CteV102Modals, RecordListsCountTheirItemsBetweenOtherGroups) {
  // The fragment holds peri 1, a seg, peri 2, a peri nested in rodo, one veicNovos with vUnit 10,
  // then peri 3. Only the three direct peri children count, and the seg between them does not
  // split the list.
  TXMLTCTe cte = WithInfCte(
      "<infCTeNorm><peri><nONU>1</nONU></peri><seg/><peri><nONU>2</nONU></peri><rodo><peri/></rodo>"
      "<veicNovos><chassi>C1</chassi><vUnit>10</vUnit></veicNovos><peri><nONU>3</nONU></peri></infCTeNorm>");
  TXMLInfCTeNorm n = norm(cte);
  ASSERT_EQ(n.Get_Peri().Get_Count(), 3);
  // Index 2 is the third direct peri, "3"; the empty peri inside rodo is skipped, so it does not
  // take that slot.
  EXPECT_EQ(n.Get_Peri().Get_Item(2).Get_NONU(), "3");
  EXPECT_EQ(n.Get_VeicNovos().Get_Count(), 1);

  // Add appends at the end, so the count goes from 1 to 2, the loaded record keeps index 0 with
  // vUnit "10", and the new one is index 1.
  TXMLVeicNovos added = n.Get_VeicNovos().Add();
  added.Set_VUnit("20");
  EXPECT_EQ(n.Get_VeicNovos().Get_Count(), 2);
  EXPECT_EQ(n.Get_VeicNovos().Get_Item(0).Get_VUnit(), "10");
  EXPECT_EQ(n.Get_VeicNovos().Get_Item(1).Get_VUnit(), "20");
}

// Uses a road-only CT-e to check how the binding reads every modal group that is not there.
TEST(CteV102Modals, ARoadCTeReadsTheOtherModalsEmptyAndAddsNoItems) {
  TXMLTCTe cte = WithInfCte("<infCTeNorm><rodo><RNTRC>1</RNTRC></rodo></infCTeNorm>");
  // Snapshot of the saved text taken before any list is read, so the check below can show that
  // reading added nothing.
  std::string before = Saved(cte);
  EXPECT_EQ(norm(cte).Get_Peri().Get_Count(), 0);
  EXPECT_EQ(norm(cte).Get_VeicNovos().Get_Count(), 0);
  // Indexing an empty list throws, and the message carries the index that was asked for, here 0.
  EXPECT_EQ(ErrorOf([&] { norm(cte).Get_Peri().Get_Item(0); }), "List index out of bounds (0)");
  // Neither the counts nor the failed Get_Item changed the saved document.
  EXPECT_EQ(Saved(cte), before);

  // Absent single groups read as an empty string at every depth: duto, aquav, aereo and its nested
  // tarifa all read empty, and aquav's lacre list has no items.
  EXPECT_EQ(norm(cte).Get_Duto().Get_VTar(), "");
  EXPECT_EQ(aquav(cte).Get_Irin(), "");
  EXPECT_EQ(aquav(cte).Get_Lacre().Get_Count(), 0);
  EXPECT_EQ(ferrov(cte).Get_DCL().Get_Count(), 0);
  EXPECT_EQ(tarifa(cte).Get_CL(), "");
  // After these reads the saved text still holds no value at the duto and tarifa leaf paths.
  std::string saved = Saved(cte);
  EXPECT_EQ(TextAt(saved, "infCte/infCTeNorm/aereo/tarifa/CL"), "");
  EXPECT_EQ(TextAt(saved, "infCte/infCTeNorm/duto/vTar"), "");
}

// The rail group keeps wagons at two levels: wagons under each DCL and wagons of the train
// directly under ferrov. This test checks that neither list sees the other's records.
TEST(CteV102Modals, RailWagonsOfADclAndOfTheTrainAreSeparateLists) {
  // First DCL: three detVagDCL plus a detVag placed inside it. Train detVag: wagon V1 with
  // lacDetVag S1 and a lacDetVagDCL lookalike. Second DCL: one detVagDCL with seal S2 and
  // container K. Then a stray detVagDCL directly under ferrov, a lowercase dcl, and two ferroSub.
  TXMLTCTe cte = WithInfCte(
      "<infCTeNorm><ferrov><DCL><nDCL>1</nDCL><detVagDCL/><detVagDCL/><detVagDCL/><detVag/></DCL>"
      "<detVag><nVag>V1</nVag><lacDetVag><nLacre>S1</nLacre></lacDetVag><lacDetVagDCL/></detVag>"
      "<DCL><nDCL>2</nDCL><detVagDCL><nVag>W1</nVag><lacDetVagDCL><nLacre>S2</nLacre></lacDetVagDCL>"
      "<contDCL><nCont>K</nCont></contDCL></detVagDCL></DCL><detVagDCL/><dcl/>"
      "<ferroSub><xNome>first</xNome></ferroSub><ferroSub><xNome>second</xNome></ferroSub></ferrov></infCTeNorm>");
  TXMLFerrov f = ferrov(cte);
  // Two, because the lowercase dcl is a different tag and is not counted.
  ASSERT_EQ(f.Get_DCL().Get_Count(), 2);
  // Three, because the detVag inside the first DCL is not a detVagDCL.
  EXPECT_EQ(f.Get_DCL().Get_Item(0).Get_DetVagDCL().Get_Count(), 3);
  TXMLDCL second = f.Get_DCL().Get_Item(1);
  EXPECT_EQ(second.Get_NDCL(), "2");
  ASSERT_EQ(second.Get_DetVagDCL().Get_Count(), 1);
  TXMLDetVagDCL wagonOfDcl = second.Get_DetVagDCL().Get_Item(0);
  EXPECT_EQ(wagonOfDcl.Get_LacDetVagDCL().Get_Item(0).Get_NLacre(), "S2");
  EXPECT_EQ(wagonOfDcl.Get_ContDCL().Get_Item(0).Get_NCont(), "K");

  // One, because the detVag nested in the first DCL belongs to that DCL and not to the train's
  // list.
  ASSERT_EQ(f.Get_DetVag().Get_Count(), 1);
  TXMLDetVag wagon = f.Get_DetVag().Get_Item(0);
  EXPECT_EQ(wagon.Get_NVag(), "V1");
  // The lacDetVagDCL inside the train wagon is not counted as one of its lacDetVag seals.
  EXPECT_EQ(wagon.Get_LacDetVag().Get_Count(), 1);
  EXPECT_EQ(wagon.Get_LacDetVag().Get_Item(0).Get_NLacre(), "S1");
  // The train wagon has no contVag, so its container list is empty, not borrowed from contDCL.
  EXPECT_EQ(wagon.Get_ContVag().Get_Count(), 0);

  // With two ferroSub present, the single-group getter binds the first one.
  EXPECT_EQ(f.Get_FerroSub().Get_XNome(), "first");
}

// Element names must match exactly, including case.
TEST(CteV102Modals, LookalikeNamesAreNotMembers) {
  // Pairs a fragment with the reader that would return its value if the near-miss tag were taken
  // as the member.
  struct Case {
    const char* inner;
    std::string (*read)(const TXMLTCTe&);
  };
  const Case cases[] = {
      {"<infCTeNorm><peri><class>1</class></peri></infCTeNorm>",
       [](const TXMLTCTe& r) { return norm(r).Get_Peri().Get_Item(0).Get_Clas(); }},
      {"<infCTeNorm><aquav><IRIN>1</IRIN></aquav></infCTeNorm>", [](const TXMLTCTe& r) { return aquav(r).Get_Irin(); }},
      {"<infCTeNorm><aereo><tarifa><cl>1</cl></tarifa></aereo></infCTeNorm>",
       [](const TXMLTCTe& r) { return tarifa(r).Get_CL(); }},
      {"<infCTeNorm><aereo><xLagEmi>1</xLagEmi></aereo></infCTeNorm>",
       [](const TXMLTCTe& r) { return aereo(r).Get_XLAgEmi(); }},
  };
  // Each fragment differs from the real name by case or by one letter (class, IRIN, cl, xLagEmi),
  // so every reader must return an empty string; the fragment is streamed into the failure
  // message.
  for (const Case& c : cases) EXPECT_EQ(c.read(WithInfCte(c.inner)), "") << c.inner;
}

// Repeated single groups are not lists.
TEST(CteV102Modals, RepeatedTarifaOnlyTheFirstIsReachable) {
  TXMLTCTe cte = WithInfCte(
      "<infCTeNorm><aereo><cIATA>X</cIATA><nMinu>9</nMinu><tarifa><CL>G</CL></tarifa><tarifa><CL>M</CL></tarifa>"
      "</aereo></infCTeNorm>");
  // The second tarifa, with CL "M", cannot be reached through Get_Tarifa; only the first, with
  // "G", is read.
  EXPECT_EQ(tarifa(cte).Get_CL(), "G");
  // nMinu comes after cIATA in the fragment and is still read, so sibling order does not matter
  // when reading.
  EXPECT_EQ(aereo(cte).Get_NMinu(), "9");
}

}  // namespace
