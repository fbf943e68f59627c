// cte_v102: the normal CT-e group, cargo, containers, previous documents and
// insurance.
#include <gtest/gtest.h>

#include "tests/cte_v102/binding_check.h"

namespace {

using namespace cte_v102;
using v102test::ErrorOf;
using v102test::Saved;
using v102test::TextAt;
using v102test::WithInfCte;

// Tests the bindings of the normal CT-e group: cargo and its quantities, containers, previous
// documents and insurance. The helpers reach each holder from a loaded TXMLTCTe, and the first
// test uses them to tie each member to its element path. The other tests load infCTeNorm fragments
// and check several behaviours. docAnt works as the collection of its emiDocAnt records. Reading
// an absent docAnt adds the group. Lists such as contQt, seg and infQ count only their own tag in
// their own holder.
auto norm(const TXMLTCTe& r) { return r.Get_InfCte().Get_InfCTeNorm(); }
auto infCarga(const TXMLTCTe& r) { return norm(r).Get_InfCarga(); }
auto contQt(const TXMLTCTe& r) { return norm(r).Get_ContQt().Get_Item(1); }
// docAnt is itself the collection, so its records come from Get_EmiDocAnt(index) rather than from
// a Get_Item on a list getter.
auto emiDocAnt(const TXMLTCTe& r) { return norm(r).Get_DocAnt().Get_EmiDocAnt(1); }
auto idDocAnt(const TXMLTCTe& r) { return emiDocAnt(r).Get_IdDocAnt().Get_Item(1); }
auto pap(const TXMLTCTe& r) { return idDocAnt(r).Get_IdDocAntPap().Get_Item(1); }
auto seg(const TXMLTCTe& r) { return norm(r).Get_Seg().Get_Item(1); }

// Every path is under infCte/infCTeNorm. idDocAntEle is reached from the same idDocAnt record as
// the paper documents.
TEST(CteV102Norm, EveryMemberBindsItsElementInItsHolder) {
  v102test::ExpectLeavesAtTheirPaths({
      LEAF_CASE("infCte/infCTeNorm/infCarga/vMerc", infCarga(r), VMerc),
      LEAF_CASE("infCte/infCTeNorm/infCarga/proPred", infCarga(r), ProPred),
      LEAF_CASE("infCte/infCTeNorm/infCarga/xOutCat", infCarga(r), XOutCat),
      LEAF_CASE("infCte/infCTeNorm/infCarga/infQ[1]/cUnid", infCarga(r).Get_InfQ().Get_Item(1), CUnid),
      LEAF_CASE("infCte/infCTeNorm/infCarga/infQ[1]/tpMed", infCarga(r).Get_InfQ().Get_Item(1), TpMed),
      LEAF_CASE("infCte/infCTeNorm/infCarga/infQ[1]/qCarga", infCarga(r).Get_InfQ().Get_Item(1), QCarga),
      LEAF_CASE("infCte/infCTeNorm/contQt[1]/nCont", contQt(r), NCont),
      LEAF_CASE("infCte/infCTeNorm/contQt[1]/lacContQt[1]/nLacre", contQt(r).Get_LacContQt().Get_Item(1), NLacre),
      LEAF_CASE("infCte/infCTeNorm/contQt[1]/dPrev", contQt(r), DPrev),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/CNPJ", emiDocAnt(r), CNPJ),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/CPF", emiDocAnt(r), CPF),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/IE", emiDocAnt(r), IE),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/UF", emiDocAnt(r), UF),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/xNome", emiDocAnt(r), XNome),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/idDocAnt[1]/idDocAntPap[1]/tpDoc", pap(r), TpDoc),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/idDocAnt[1]/idDocAntPap[1]/serie", pap(r), Serie),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/idDocAnt[1]/idDocAntPap[1]/subser", pap(r), Subser),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/idDocAnt[1]/idDocAntPap[1]/nDoc", pap(r), NDoc),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/idDocAnt[1]/idDocAntPap[1]/dEmi", pap(r), DEmi),
      LEAF_CASE("infCte/infCTeNorm/docAnt/emiDocAnt[1]/idDocAnt[1]/idDocAntEle[1]/chave",
                idDocAnt(r).Get_IdDocAntEle().Get_Item(1), Chave),
      LEAF_CASE("infCte/infCTeNorm/seg[1]/respSeg", seg(r), RespSeg),
      LEAF_CASE("infCte/infCTeNorm/seg[1]/xSeg", seg(r), XSeg),
      LEAF_CASE("infCte/infCTeNorm/seg[1]/nApol", seg(r), NApol),
      LEAF_CASE("infCte/infCTeNorm/seg[1]/nAver", seg(r), NAver),
      LEAF_CASE("infCte/infCTeNorm/seg[1]/vMerc", seg(r), VMerc),
  });
}

// The emiDocAnt records of docAnt are counted, indexed and added straight on the TXMLDocAnt.
TEST(CteV102Norm, DocAntIsTheCollectionOfItsEmiDocAnt) {
  // There are three issuers a, b and c. Issuer c holds one idDocAnt with paper nDoc 1, electronic
  // key k1, then paper nDoc 2, so the two kinds are interleaved.
  TXMLTCTe cte = WithInfCte(
      "<infCTeNorm><docAnt><emiDocAnt><xNome>a</xNome></emiDocAnt><emiDocAnt><xNome>b</xNome></emiDocAnt>"
      "<emiDocAnt><xNome>c</xNome><idDocAnt><idDocAntPap><nDoc>1</nDoc></idDocAntPap>"
      "<idDocAntEle><chave>k1</chave></idDocAntEle><idDocAntPap><nDoc>2</nDoc></idDocAntPap></idDocAnt>"
      "</emiDocAnt></docAnt></infCTeNorm>");
  TXMLDocAnt docAnt = norm(cte).Get_DocAnt();
  // Get_Count on docAnt counts emiDocAnt children, here 3.
  ASSERT_EQ(docAnt.Get_Count(), 3);
  TXMLEmiDocAnt third = docAnt.Get_EmiDocAnt(2);
  EXPECT_EQ(third.Get_XNome(), "c");
  TXMLIdDocAnt ids = third.Get_IdDocAnt().Get_Item(0);
  // The two idDocAntPap count as one list across the idDocAntEle between them, and index 1 is nDoc
  // "2".
  EXPECT_EQ(ids.Get_IdDocAntPap().Get_Count(), 2);
  EXPECT_EQ(ids.Get_IdDocAntPap().Get_Item(1).Get_NDoc(), "2");
  EXPECT_EQ(ids.Get_IdDocAntEle().Get_Count(), 1);
  // With three records, index 3 is one past the end and throws with that index in the message.
  EXPECT_EQ(ErrorOf([&] { docAnt.Get_EmiDocAnt(3); }), "List index out of bounds (3)");

  // Add appends an emiDocAnt, so the count goes from 3 to 4 and the new record is index 3.
  TXMLEmiDocAnt added = docAnt.Add();
  added.Set_XNome("d");
  EXPECT_EQ(docAnt.Get_Count(), 4);
  EXPECT_EQ(docAnt.Get_EmiDocAnt(3).Get_XNome(), "d");
}

// Reading docAnt when it is absent behaves unlike the record lists in the other files.
TEST(CteV102Norm, AbsentDocAntIsAddedEmptyWithNoItems) {
  TXMLTCTe cte = WithInfCte("<infCTeNorm><infCarga><vMerc>1</vMerc></infCarga></infCTeNorm>");
  // The fragment has no docAnt; getting it still returns a collection, with no emiDocAnt inside.
  TXMLDocAnt docAnt = norm(cte).Get_DocAnt();
  EXPECT_EQ(docAnt.Get_Count(), 0);
  EXPECT_EQ(ErrorOf([&] { docAnt.Get_EmiDocAnt(0); }), "List index out of bounds (0)");
  // Reading the absent docAnt leaves exactly one docAnt element in the saved text, with no items
  // added.
  EXPECT_EQ(v102test::CountAt(Saved(cte), "infCte/infCTeNorm/docAnt"), 1);
}

// Records of the same tag at other levels, and other record types between them, must not enter a
// list.
TEST(CteV102Norm, ListsSeeOnlyTheirOwnHolderAndTag) {
  // Direct contQt 1 (seal L1) and 2 sit among seg S1, S2 and S3. infCarga holds its own vMerc C,
  // two infQ and a nested contQt, which must not join the direct contQt list.
  TXMLTCTe cte = WithInfCte(
      "<infCTeNorm><contQt><nCont>1</nCont><lacContQt><nLacre>L1</nLacre></lacContQt></contQt>"
      "<seg><vMerc>S1</vMerc></seg><contQt><nCont>2</nCont></contQt><seg><vMerc>S2</vMerc></seg>"
      "<seg><vMerc>S3</vMerc></seg><infCarga><vMerc>C</vMerc><infQ/><infQ/><contQt/></infCarga></infCTeNorm>");
  TXMLInfCTeNorm n = norm(cte);
  // Two, because the contQt inside infCarga is not counted.
  EXPECT_EQ(n.Get_ContQt().Get_Count(), 2);
  EXPECT_EQ(n.Get_Seg().Get_Count(), 3);
  EXPECT_EQ(n.Get_InfCarga().Get_InfQ().Get_Count(), 2);
  EXPECT_EQ(n.Get_ContQt().Get_Item(0).Get_LacContQt().Get_Count(), 1);
  // The second container has no seal and does not share the first one's lacContQt.
  EXPECT_EQ(n.Get_ContQt().Get_Item(1).Get_LacContQt().Get_Count(), 0);
  // The cargo value and an insurance record's value are different elements.
  EXPECT_EQ(n.Get_InfCarga().Get_VMerc(), "C");
  // Writing the third seg's vMerc leaves infCarga's vMerc at "C"; the saved text shows the new
  // value at seg[2], the same zero-based index.
  n.Get_Seg().Get_Item(2).Set_VMerc("S3b");
  EXPECT_EQ(n.Get_InfCarga().Get_VMerc(), "C");
  EXPECT_EQ(TextAt(Saved(cte), "infCte/infCTeNorm/seg[2]/vMerc"), "S3b");

  // Add appends after the three loaded seg, so the new record is index 3.
  TXMLSeg added = n.Get_Seg().Add();
  added.Set_NApol("A");
  EXPECT_EQ(n.Get_Seg().Get_Count(), 4);
  EXPECT_EQ(n.Get_Seg().Get_Item(3).Get_NApol(), "A");
}

}  // namespace
