// cte_v102: the complement, annulment and substitution blocks.
#include <gtest/gtest.h>

#include "tests/cte_v102/binding_check.h"

namespace {

using namespace cte_v102;
using v102test::ErrorOf;
using v102test::Saved;
using v102test::TextAt;
using v102test::WithInfCte;

// Each helper walks the getters from the root on every call, so wherever a block is absent, the
// walk appends it.
auto infCteComp(const TXMLTCTe& r) { return r.Get_InfCte().Get_InfCteComp(); }
auto vPresComp(const TXMLTCTe& r) { return infCteComp(r).Get_VPresComp(); }
// Goes through impComp to ICMSComp, the complement's own tax group, not to infCte's Imp/ICMS.
auto icmsComp(const TXMLTCTe& r) { return infCteComp(r).Get_ImpComp().Get_ICMSComp(); }
auto anuEnt(const TXMLTCTe& r) { return r.Get_InfCte().Get_InfCteAnuEnt(); }
auto cteSub(const TXMLTCTe& r) { return r.Get_InfCte().Get_InfAdCteSub(); }
// refNF is reached as a single member, not as a list as compComp is.
auto refNF(const TXMLTCTe& r) { return cteSub(r).Get_RefNF(); }

// All rows are planted in one document, so every CST..Comp group, the annulment block and the
// substitution block stand there together; each getter must find its own among them.
TEST(CteV102Complement, EveryMemberBindsItsElementInItsHolder) {
  // The compComp[1] rows make the planter add an empty compComp first, so Get_Item(1) must skip
  // one item to reach the planted text.
  v102test::ExpectLeavesAtTheirPaths({
      LEAF_CASE("infCte/infCteComp/chave", infCteComp(r), Chave),
      LEAF_CASE("infCte/infCteComp/vPresComp/vTPrest", vPresComp(r), VTPrest),
      LEAF_CASE("infCte/infCteComp/vPresComp/compComp[1]/xNome", vPresComp(r).Get_CompComp().Get_Item(1), XNome),
      LEAF_CASE("infCte/infCteComp/vPresComp/compComp[1]/vComp", vPresComp(r).Get_CompComp().Get_Item(1), VComp),
      LEAF_CASE("infCte/infCteComp/impComp/infAdFisco", infCteComp(r).Get_ImpComp(), InfAdFisco),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST00Comp/CST", icmsComp(r).Get_CST00Comp(), CST),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST00Comp/vBC", icmsComp(r).Get_CST00Comp(), VBC),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST00Comp/pICMS", icmsComp(r).Get_CST00Comp(), PICMS),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST00Comp/vICMS", icmsComp(r).Get_CST00Comp(), VICMS),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST20Comp/CST", icmsComp(r).Get_CST20Comp(), CST),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST20Comp/pRedBC", icmsComp(r).Get_CST20Comp(), PRedBC),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST20Comp/vBC", icmsComp(r).Get_CST20Comp(), VBC),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST20Comp/pICMS", icmsComp(r).Get_CST20Comp(), PICMS),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST20Comp/vICMS", icmsComp(r).Get_CST20Comp(), VICMS),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST45Comp/CST", icmsComp(r).Get_CST45Comp(), CST),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST80Comp/CST", icmsComp(r).Get_CST80Comp(), CST),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST80Comp/vBC", icmsComp(r).Get_CST80Comp(), VBC),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST80Comp/pICMS", icmsComp(r).Get_CST80Comp(), PICMS),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST80Comp/vICMS", icmsComp(r).Get_CST80Comp(), VICMS),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST80Comp/vRec", icmsComp(r).Get_CST80Comp(), VRec),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST81Comp/CST", icmsComp(r).Get_CST81Comp(), CST),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST81Comp/pRedBC", icmsComp(r).Get_CST81Comp(), PRedBC),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST81Comp/vBC", icmsComp(r).Get_CST81Comp(), VBC),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST81Comp/pICMS", icmsComp(r).Get_CST81Comp(), PICMS),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST81Comp/vICMS", icmsComp(r).Get_CST81Comp(), VICMS),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST90Comp/CST", icmsComp(r).Get_CST90Comp(), CST),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST90Comp/pRedBC", icmsComp(r).Get_CST90Comp(), PRedBC),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST90Comp/vBC", icmsComp(r).Get_CST90Comp(), VBC),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST90Comp/pICMS", icmsComp(r).Get_CST90Comp(), PICMS),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST90Comp/vICMS", icmsComp(r).Get_CST90Comp(), VICMS),
      LEAF_CASE("infCte/infCteComp/impComp/ICMSComp/CST90Comp/vCred", icmsComp(r).Get_CST90Comp(), VCred),
      LEAF_CASE("infCte/infCteAnuEnt/chCte", anuEnt(r), ChCte),
      LEAF_CASE("infCte/infCteAnuEnt/dEmi", anuEnt(r), DEmi),
      LEAF_CASE("infCte/infAdCteSub/chCTe", cteSub(r), ChCTe),
      LEAF_CASE("infCte/infAdCteSub/refCte", cteSub(r), RefCte),
      LEAF_CASE("infCte/infAdCteSub/refNFe", cteSub(r), RefNFe),
      LEAF_CASE("infCte/infAdCteSub/refNF/CNPJ", refNF(r), CNPJ),
      LEAF_CASE("infCte/infAdCteSub/refNF/mod", refNF(r), Mod),
      LEAF_CASE("infCte/infAdCteSub/refNF/serie", refNF(r), Serie),
      LEAF_CASE("infCte/infAdCteSub/refNF/subserie", refNF(r), Subserie),
      LEAF_CASE("infCte/infAdCteSub/refNF/nro", refNF(r), Nro),
      LEAF_CASE("infCte/infAdCteSub/refNF/valor", refNF(r), Valor),
      LEAF_CASE("infCte/infAdCteSub/refNF/dEmi", refNF(r), DEmi),
  });
}

// A Comp element sits between the two compComp ones. The list counts 2 and its Item(1) is the
// second compComp, "b", so Comp is neither counted nor indexed.
TEST(CteV102Complement, ComplementListCountsCompCompOnly) {
  TXMLTCTe cte = WithInfCte(
      "<infCteComp><vPresComp><compComp><xNome>a</xNome></compComp><Comp><xNome>x</xNome></Comp>"
      "<compComp><xNome>b</xNome></compComp></vPresComp></infCteComp>");
  TXMLCompCompList comps = vPresComp(cte).Get_CompComp();
  ASSERT_EQ(comps.Get_Count(), 2);
  EXPECT_EQ(comps.Get_Item(1).Get_XNome(), "b");
  // The message carries the refused index; 2 is the first index past a count of 2.
  EXPECT_EQ(ErrorOf([&] { comps.Get_Item(2); }), "List index out of bounds (2)");
}

TEST(CteV102Complement, ANormalCTeReadsTheBlocksEmpty) {
  // The document has no infCteComp, so every read below goes through holders the getters must
  // append.
  TXMLTCTe cte = WithInfCte("<ide><cUF>35</cUF></ide><infCTeNorm/>");
  EXPECT_EQ(infCteComp(cte).Get_Chave(), "");
  EXPECT_EQ(vPresComp(cte).Get_CompComp().Get_Count(), 0);
  // An empty list refuses even index 0.
  EXPECT_EQ(ErrorOf([&] { vPresComp(cte).Get_CompComp().Get_Item(0); }), "List index out of bounds (0)");
  std::string saved = Saved(cte);
  // TextAt gives "" rather than nullopt, because Get_Chave appended infCteComp and an empty chave.
  EXPECT_EQ(TextAt(saved, "infCte/infCteComp/chave"), "");
  // vPresComp was reached twice above, yet only one exists: the second walk found the one the
  // first walk appended.
  EXPECT_EQ(v102test::CountAt(saved, "infCte/infCteComp/vPresComp"), 1);
}

// The names this block differs in from its neighbours: the lookalike is
// never read, and the member's own element is added empty.
TEST(CteV102Complement, LookalikeNamesAreNotMembers) {
  struct Case {
    const char* inner;
    std::string (*read)(const TXMLTCTe&);
  };
  // The lookalikes are vCred in CST80Comp where vRec is read; chCTe, chCte and refCTe with their
  // case swapped; vPrestComp for vPresComp; ICMS/CST00 for ICMSComp/CST00Comp; and infCTeComp for
  // infCteComp. The substitution case joins two reads, so text from either one fails it.
  const Case cases[] = {
      {"<infCteComp><impComp><ICMSComp><CST80Comp><vCred>1</vCred></CST80Comp></ICMSComp></impComp></infCteComp>",
       [](const TXMLTCTe& r) { return icmsComp(r).Get_CST80Comp().Get_VRec(); }},
      {"<infCteAnuEnt><chCTe>1</chCTe></infCteAnuEnt>", [](const TXMLTCTe& r) { return anuEnt(r).Get_ChCte(); }},
      {"<infAdCteSub><chCte>1</chCte><refCTe>2</refCTe></infAdCteSub>",
       [](const TXMLTCTe& r) { return cteSub(r).Get_ChCTe() + cteSub(r).Get_RefCte(); }},
      {"<infCteComp><vPrestComp><vTPrest>1</vTPrest></vPrestComp></infCteComp>",
       [](const TXMLTCTe& r) { return vPresComp(r).Get_VTPrest(); }},
      {"<infCteComp><impComp><ICMS><CST00><CST>00</CST></CST00></ICMS></impComp></infCteComp>",
       [](const TXMLTCTe& r) { return icmsComp(r).Get_CST00Comp().Get_CST(); }},
      {"<infCTeComp><chave>1</chave></infCTeComp>", [](const TXMLTCTe& r) { return infCteComp(r).Get_Chave(); }},
  };
  // Each case builds its own document through WithInfCte, so one case's lookalikes never meet
  // another case's reads.
  for (const Case& c : cases) EXPECT_EQ(c.read(WithInfCte(c.inner)), "") << c.inner;
}

// Get_RefNF returns the first refNF; the second one, holding "2", is reached by no getter here.
TEST(CteV102Complement, RepeatedRefNFOnlyTheFirstIsReachable) {
  TXMLTCTe cte = WithInfCte("<infAdCteSub><refNF><nro>1</nro></refNF><refNF><nro>2</nro></refNF></infAdCteSub>");
  EXPECT_EQ(refNF(cte).Get_Nro(), "1");
}

}  // namespace
