// cte_v102: the value of the service and the ICMS groups.
#include <gtest/gtest.h>

#include "tests/cte_v102/binding_check.h"

namespace {

using namespace cte_v102;
using v102test::ErrorOf;
using v102test::Saved;
using v102test::TextAt;
using v102test::WithInfCte;

// Root-to-holder chains used by the cases below: the value of the service and the ICMS group.
auto vPrest(const TXMLTCTe& r) { return r.Get_InfCte().Get_VPrest(); }
auto icms(const TXMLTCTe& r) { return r.Get_InfCte().Get_Imp().Get_ICMS(); }

// One case per leaf. Every CST group repeats names such as CST, vBC, pICMS and vICMS, so each pair
// is listed under its own group. This checks that a member of one group never binds the same-named
// leaf of another.
TEST(CteV102Values, EveryMemberBindsItsElementInItsHolder) {
  v102test::ExpectLeavesAtTheirPaths({
      LEAF_CASE("infCte/vPrest/vTPrest", vPrest(r), VTPrest),
      LEAF_CASE("infCte/vPrest/vRec", vPrest(r), VRec),
      LEAF_CASE("infCte/vPrest/Comp[1]/xNome", vPrest(r).Get_Comp().Get_Item(1), XNome),
      LEAF_CASE("infCte/vPrest/Comp[1]/vComp", vPrest(r).Get_Comp().Get_Item(1), VComp),
      LEAF_CASE("infCte/imp/infAdFisco", r.Get_InfCte().Get_Imp(), InfAdFisco),
      LEAF_CASE("infCte/imp/ICMS/CST00/CST", icms(r).Get_CST00(), CST),
      LEAF_CASE("infCte/imp/ICMS/CST00/vBC", icms(r).Get_CST00(), VBC),
      LEAF_CASE("infCte/imp/ICMS/CST00/pICMS", icms(r).Get_CST00(), PICMS),
      LEAF_CASE("infCte/imp/ICMS/CST00/vICMS", icms(r).Get_CST00(), VICMS),
      LEAF_CASE("infCte/imp/ICMS/CST20/CST", icms(r).Get_CST20(), CST),
      LEAF_CASE("infCte/imp/ICMS/CST20/pRedBC", icms(r).Get_CST20(), PRedBC),
      LEAF_CASE("infCte/imp/ICMS/CST20/vBC", icms(r).Get_CST20(), VBC),
      LEAF_CASE("infCte/imp/ICMS/CST20/pICMS", icms(r).Get_CST20(), PICMS),
      LEAF_CASE("infCte/imp/ICMS/CST20/vICMS", icms(r).Get_CST20(), VICMS),
      LEAF_CASE("infCte/imp/ICMS/CST45/CST", icms(r).Get_CST45(), CST),
      LEAF_CASE("infCte/imp/ICMS/CST80/CST", icms(r).Get_CST80(), CST),
      LEAF_CASE("infCte/imp/ICMS/CST80/vBC", icms(r).Get_CST80(), VBC),
      LEAF_CASE("infCte/imp/ICMS/CST80/pICMS", icms(r).Get_CST80(), PICMS),
      LEAF_CASE("infCte/imp/ICMS/CST80/vICMS", icms(r).Get_CST80(), VICMS),
      LEAF_CASE("infCte/imp/ICMS/CST80/vCred", icms(r).Get_CST80(), VCred),
      LEAF_CASE("infCte/imp/ICMS/CST81/CST", icms(r).Get_CST81(), CST),
      LEAF_CASE("infCte/imp/ICMS/CST81/pRedBC", icms(r).Get_CST81(), PRedBC),
      LEAF_CASE("infCte/imp/ICMS/CST81/vBC", icms(r).Get_CST81(), VBC),
      LEAF_CASE("infCte/imp/ICMS/CST81/pICMS", icms(r).Get_CST81(), PICMS),
      LEAF_CASE("infCte/imp/ICMS/CST81/vICMS", icms(r).Get_CST81(), VICMS),
      LEAF_CASE("infCte/imp/ICMS/CST90/CST", icms(r).Get_CST90(), CST),
      LEAF_CASE("infCte/imp/ICMS/CST90/pRedBC", icms(r).Get_CST90(), PRedBC),
      LEAF_CASE("infCte/imp/ICMS/CST90/vBC", icms(r).Get_CST90(), VBC),
      LEAF_CASE("infCte/imp/ICMS/CST90/pICMS", icms(r).Get_CST90(), PICMS),
      LEAF_CASE("infCte/imp/ICMS/CST90/vICMS", icms(r).Get_CST90(), VICMS),
      LEAF_CASE("infCte/imp/ICMS/CST90/vCred", icms(r).Get_CST90(), VCred),
  });
}

TEST(CteV102Values, ComponentListCountsCompItemsOnly) {
  // Each case is the content placed inside infCte and the number of Comp items the list should
  // then report.
  struct Case {
    const char* inner;
    int count;
  };
  const Case cases[] = {
      {"<vPrest><vTPrest>9</vTPrest><Comp><xNome>a</xNome></Comp><Comp><xNome>b</xNome></Comp>"
       "<Comp><xNome>c</xNome></Comp></vPrest>",
       3},
      {"<vPrest><comp><xNome>a</xNome></comp><compComp><xNome>b</xNome></compComp></vPrest>", 0},
      {"<vPrest/>", 0},
  };
  for (const Case& c : cases) {
    TXMLCompList comps = vPrest(WithInfCte(c.inner)).Get_Comp();
    EXPECT_EQ(comps.Get_Count(), c.count) << c.inner;
    // Get_Item at index equal to the count must throw in every case, with the index in the
    // message. For the empty lists that index is 0.
    EXPECT_EQ(ErrorOf([&] { comps.Get_Item(c.count); }), "List index out of bounds (" + std::to_string(c.count) + ")");
  }
  // Index 2 is the third Comp, whose xNome is "c", so items come back in document order.
  EXPECT_EQ(vPrest(WithInfCte(cases[0].inner)).Get_Comp().Get_Item(2).Get_XNome(), "c");
}

TEST(CteV102Values, AbsentTaxGroupsAreAddedEmptyAfterThePresentOne) {
  // Only CST20 is present. CST00 and CST90 are read after it, so they are created after it.
  TXMLTCTe cte = WithInfCte("<imp><ICMS><CST20><CST>20</CST><pRedBC>10.00</pRedBC></CST20></ICMS></imp>");
  EXPECT_EQ(icms(cte).Get_CST00().Get_VBC(), "");
  EXPECT_EQ(icms(cte).Get_CST20().Get_PRedBC(), "10.00");
  EXPECT_EQ(icms(cte).Get_CST90().Get_VCred(), "");
  std::string saved = Saved(cte);
  // The saved ICMS shows CST20 first, then CST00, then CST90. That is the order in which the
  // groups were read, not the order of their numbers, and each new group holds only the empty leaf
  // that was read.
  EXPECT_NE(saved.find("<ICMS><CST20><CST>20</CST><pRedBC>10.00</pRedBC></CST20><CST00><vBC></vBC></CST00>"
                       "<CST90><vCred></vCred></CST90></ICMS>"),
            std::string::npos)
      << saved;

  // With no ICMS in imp at all, reading CST45/CST builds the whole chain ICMS, CST45 and CST as
  // empty elements inside the existing imp.
  TXMLTCTe noIcms = WithInfCte("<imp><infAdFisco>x</infAdFisco></imp>");
  EXPECT_EQ(icms(noIcms).Get_CST45().Get_CST(), "");
  EXPECT_EQ(TextAt(Saved(noIcms), "infCte/imp/ICMS/CST45/CST"), "");
}

TEST(CteV102Values, CST80EndsWithVCredNotVRec) {
  // CST80 is loaded with a vRec leaf. The member VCred must bind vCred: reading it adds an empty
  // vCred and leaves vRec's 5.00 untouched.
  TXMLTCTe cte = WithInfCte("<imp><ICMS><CST80><CST>80</CST><vRec>5.00</vRec></CST80></ICMS></imp>");
  EXPECT_EQ(icms(cte).Get_CST80().Get_VCred(), "");
  EXPECT_EQ(TextAt(Saved(cte), "infCte/imp/ICMS/CST80/vCred"), "");
  EXPECT_EQ(TextAt(Saved(cte), "infCte/imp/ICMS/CST80/vRec"), "5.00");
}

}  // namespace
