// compl, the parties, vPrest and imp: element names and holders, the single
// children that the schema repeats, the seven ICMS situations side by side,
// and the Comp and pass lists with Insert counting every child.
#include "tests/cte_v300/binding_cases.h"

namespace cte_v300_test {
namespace {

TEST(CteV300Compl, GroupsBindTheirElements) {
  // Each case starts from a new empty CT-e, and the expected shapes pin the exact tag names and
  // the order of creation.
  RunCases({
      {"pass items follow xOrig; one added after xDest lands after it",
       [](const IXMLTCTe& c) {
         auto fluxo = c.Get_InfCte().Get_Compl().Get_Fluxo();
         fluxo.Set_XOrig("GRU");
         // Each Add appends a pass after the last child present at that moment. The third one
         // comes after xDest because xDest was created before it.
         fluxo.Get_Pass().Add().Set_XPass("VCP");
         fluxo.Get_Pass().Add().Set_XPass("CNF");
         fluxo.Set_XDest("POA");
         fluxo.Get_Pass().Add().Set_XPass("FLN");
         return fluxo;
       },
       "fluxo(xOrig=GRU pass(xPass=VCP) pass(xPass=CNF) xDest=POA pass(xPass=FLN))"},
      {"Entrega, upper-case E, holds its six groups side by side",
       [](const IXMLTCTe& c) {
         // Entrega has an upper-case E, and its six groups are all created side by side. Writing
         // one group does not remove another.
         auto e = c.Get_InfCte().Get_Compl().Get_Entrega();
         e.Get_SemData().Set_TpPer("0");
         e.Get_ComData().Set_DProg("2017-05-20");
         e.Get_NoPeriodo().Set_DFim("2017-05-22");
         e.Get_SemHora().Set_TpHor("0");
         e.Get_ComHora().Set_HProg("10:00:00");
         e.Get_NoInter().Set_HIni("08:00:00");
         e.Get_NoInter().Set_HFim("12:00:00");
         return c.Get_InfCte().Get_Compl();
       },
       "compl(Entrega(semData(tpPer=0) comData(dProg=2017-05-20) noPeriodo(dFim=2017-05-22) "
       "semHora(tpHor=0) comHora(hProg=10:00:00) noInter(hIni=08:00:00 hFim=12:00:00)))"},
      {"ObsCont and ObsFisco carry xCampo as an attribute and xTexto as a leaf",
       [](const IXMLTCTe& c) {
         auto compl_ = c.Get_InfCte().Get_Compl();
         // xObs is created first, so it leads compl ahead of ObsCont and ObsFisco.
         compl_.Set_XObs("obs");
         EXPECT_EQ(compl_.Get_ObsCont().Get_XCampo(), "");  // leaves an empty attribute
         compl_.Get_ObsCont().Set_XTexto("texto");
         // On ObsFisco, xCampo is set as an attribute, while xTexto is created as a child leaf.
         compl_.Get_ObsFisco().Set_XCampo("Fisco");
         compl_.Get_ObsFisco().Set_XTexto("nota");
         return compl_;
       },
       "compl(xObs=obs ObsCont[xCampo=](xTexto=texto) ObsFisco[xCampo=Fisco](xTexto=nota))"},
  });
}

TEST(CteV300Compl, InsertCountsEveryChildOfFluxo) {
  // fluxo is loaded with xOrig followed by two pass items.
  IXMLTCTe cte = LoadText(CTeWith(
      "<compl><fluxo><xOrig>GRU</xOrig><pass><xPass>A</xPass></pass><pass><xPass>B</xPass></pass></fluxo></compl>"));
  auto fluxo = cte.Get_InfCte().Get_Compl().Get_Fluxo();
  // Insert's index counts every child of fluxo, not only pass items. Index 1 falls after xOrig and
  // before the first pass, so the new pass becomes list item 0.
  fluxo.Get_Pass().Insert(1).Set_XPass("N");
  EXPECT_EQ(fluxo.Get_Pass().Get_Item(0).Get_XPass(), "N");
  EXPECT_EQ(fluxo.Get_Pass().Get_Count(), 3);
  EXPECT_EQ(Shape(fluxo), "fluxo(xOrig=GRU pass(xPass=N) pass(xPass=A) pass(xPass=B))");
  // Index 5 is past the four children fluxo now holds, so Insert throws with that index.
  EXPECT_EQ(ErrorOf([&] { fluxo.Get_Pass().Insert(5); }), "List index out of bounds (5)");
}

TEST(CteV300Compl, ObsContIsASingleChildAndNamesAreCaseExact) {
  // There are two ObsCont siblings, plus a lower-case entrega and an obsCont, which do not match
  // the Entrega and ObsCont members.
  IXMLTCTe cte = LoadText(CTeWith(
      "<compl><ObsCont xCampo=\"a\"><xTexto>1</xTexto></ObsCont>"
      "<ObsCont xCampo=\"b\"><xTexto>2</xTexto></ObsCont><entrega/><obsCont/></compl>"));
  auto compl_ = cte.Get_InfCte().Get_Compl();
  // The single-child getter reads the first ObsCont, and the write below also changes only that
  // one.
  EXPECT_EQ(compl_.Get_ObsCont().Get_XCampo(), "a");
  compl_.Get_ObsCont().Set_XTexto("changed");
  // No Entrega matches in exact case, so reading semData appends a new Entrega after obsCont.
  // entrega and obsCont stay as they were.
  compl_.Get_Entrega().Get_SemData();
  EXPECT_EQ(Shape(compl_),
            "compl(ObsCont[xCampo=a](xTexto=changed) ObsCont[xCampo=b](xTexto=2) entrega obsCont "
            "Entrega(semData))");
}

TEST(CteV300Parties, EachPartyHoldsItsOwnAddress) {
  // Each party writes its own address element and its own leaf names, so the expected shapes must
  // not mix them.
  RunCases({
      {"emit: IEST and enderEmit, a TEndeEmi ending with fone",
       [](const IXMLTCTe& c) {
         auto emit = c.Get_InfCte().Get_Emit();
         emit.Set_CNPJ("12345678000199");
         emit.Set_IEST("111");
         // enderEmit is created between IEST and CRT because it is read before CRT is set, and
         // fone closes it.
         emit.Get_EnderEmit().Set_UF("SP");
         emit.Get_EnderEmit().Set_Fone("1133334444");
         emit.Set_CRT("3");
         return emit;
       },
       "emit(CNPJ=12345678000199 IEST=111 enderEmit(UF=SP fone=1133334444) CRT=3)"},
      {"rem: xFant, fone, enderReme with the country, email",
       [](const IXMLTCTe& c) {
         auto rem = c.Get_InfCte().Get_Rem();
         rem.Set_XFant("Rem");
         rem.Set_Fone("11");
         rem.Get_EnderReme().Set_XPais("BRASIL");
         rem.Set_Email("r@r.com");
         return rem;
       },
       "rem(xFant=Rem fone=11 enderReme(xPais=BRASIL) email=r@r.com)"},
      {"exped, receb and dest each bind their own address element",
       [](const IXMLTCTe& c) {
         auto inf = c.Get_InfCte();
         // Each party's address member creates an element named for that party, under that party's
         // own group.
         inf.Get_Exped().Get_EnderExped().Set_CPais("1058");
         inf.Get_Receb().Get_EnderReceb().Set_CPais("1058");
         inf.Get_Dest().Set_ISUF("123456789");
         inf.Get_Dest().Get_EnderDest().Set_CPais("1058");
         return inf;
       },
       "infCte(exped(enderExped(cPais=1058)) receb(enderReceb(cPais=1058)) "
       "dest(ISUF=123456789 enderDest(cPais=1058)))"},
      {"CNPJ and CPF are two leaves: both stay",
       [](const IXMLTCTe& c) {
         auto dest = c.Get_InfCte().Get_Dest();
         // CPF and CNPJ are separate members. Setting both keeps both, in the order they were set.
         dest.Set_CPF("12345678909");
         dest.Set_CNPJ("12345678000199");
         return dest;
       },
       "dest(CPF=12345678909 CNPJ=12345678000199)"},
  });
}

TEST(CteV300Values, TaxGroupsBindTheirElements) {
  // Each case starts from a new CT-e, with the tax groups created in the order they are read.
  RunCases({
      {"the seven ICMS situations side by side inside ICMS",
       [](const IXMLTCTe& c) {
         // All seven ICMS groups are created under one ICMS. Writing one situation does not remove
         // another.
         auto icms = c.Get_InfCte().Get_Imp().Get_ICMS();
         icms.Get_ICMS00().Set_VICMS("12.00");
         icms.Get_ICMS20().Set_PRedBC("10.00");
         icms.Get_ICMS45().Set_CST("40");
         icms.Get_ICMS60().Set_VCred("1.00");
         icms.Get_ICMS90().Set_VCred("2.00");
         icms.Get_ICMSOutraUF().Set_VICMSOutraUF("3.00");
         icms.Get_ICMSSN().Set_IndSN("1");
         return icms;
       },
       "ICMS(ICMS00(vICMS=12.00) ICMS20(pRedBC=10.00) ICMS45(CST=40) ICMS60(vCred=1.00) "
       "ICMS90(vCred=2.00) ICMSOutraUF(vICMSOutraUF=3.00) ICMSSN(indSN=1))"},
      {"imp holds ICMS and ICMSUFFim around its two leaves",
       [](const IXMLTCTe& c) {
         auto imp = c.Get_InfCte().Get_Imp();
         // ICMS is created first, the two leaves after it, and ICMSUFFim last, which is the order
         // shown in the expected shape.
         imp.Get_ICMS().Get_ICMS45().Set_CST("41");
         imp.Set_VTotTrib("17.00");
         imp.Set_InfAdFisco("info");
         // fim holds the ICMSUFFim element, so all seven setters write into one group.
         auto fim = imp.Get_ICMSUFFim();
         fim.Set_VBCUFFim("100.00");
         fim.Set_PFCPUFFim("2.00");
         fim.Set_PICMSUFFim("18.00");
         fim.Set_PICMSInter("12.00");
         fim.Set_VFCPUFFim("2.00");
         fim.Set_VICMSUFFim("6.00");
         fim.Set_VICMSUFIni("0.00");
         return imp;
       },
       "imp(ICMS(ICMS45(CST=41)) vTotTrib=17.00 infAdFisco=info ICMSUFFim(vBCUFFim=100.00 "
       "pFCPUFFim=2.00 pICMSUFFim=18.00 pICMSInter=12.00 vFCPUFFim=2.00 vICMSUFFim=6.00 "
       "vICMSUFIni=0.00))"},
      {"ICMS60 keeps the schema's order of vICMSSTRet before pICMSSTRet",
       [](const IXMLTCTe& c) {
         // The ICMS60 setters are called in the order vBCSTRet, vICMSSTRet, pICMSSTRet, and the
         // shape must keep that order.
         auto s = c.Get_InfCte().Get_Imp().Get_ICMS().Get_ICMS60();
         s.Set_CST("60");
         s.Set_VBCSTRet("1");
         s.Set_VICMSSTRet("2");
         s.Set_PICMSSTRet("3");
         return s;
       },
       "ICMS60(CST=60 vBCSTRet=1 vICMSSTRet=2 pICMSSTRet=3)"},
  });
}

TEST(CteV300Values, CompIsAListOfVPrest) {
  IXMLTCTe cte = cte_v300::NewCTe();
  auto vPrest = cte.Get_InfCte().Get_VPrest();
  // Getting the list and its count creates no Comp element, as the next check shows.
  EXPECT_EQ(vPrest.Get_Comp().Get_Count(), 0);
  EXPECT_EQ(Shape(vPrest), "vPrest");  // asking for the list adds nothing
  vPrest.Set_VTPrest("100.00");
  vPrest.Set_VRec("100.00");
  // Add appends after vRec, the last child at that moment.
  vPrest.Get_Comp().Add().Set_XNome("FRETE PESO");
  // Insert(0) counts every child of vPrest, so the new Comp goes before vTPrest and becomes list
  // item 0.
  vPrest.Get_Comp().Insert(0).Set_XNome("PEDAGIO");
  EXPECT_EQ(vPrest.Get_Comp().Get_Item(0).Get_XNome(), "PEDAGIO");
  // The shape has one Comp before the leaves and one after them. The list still reads them in
  // document order, PEDAGIO first.
  EXPECT_EQ(Shape(vPrest), "vPrest(Comp(xNome=PEDAGIO) vTPrest=100.00 vRec=100.00 Comp(xNome=FRETE PESO))");
}

}  // namespace
}  // namespace cte_v300_test
