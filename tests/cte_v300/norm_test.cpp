// infCTeNorm and everything below it: cargo, documents carried with their
// load and transport units, previous documents, modal, new vehicles,
// billing, substitution, globalized and linked services.
#include "tests/cte_v300/binding_cases.h"

namespace cte_v300_test {
namespace {

using cte_v300::IXMLInfCTeNorm;

// Walks infCte and then infCTeNorm on every call. Cases call it several times and still reach one
// element: the first case's picture shows infCarga under the returned infCTeNorm.
IXMLInfCTeNorm Norm(const IXMLTCTe& c) { return c.Get_InfCte().Get_InfCTeNorm(); }

TEST(CteV300Norm, CargoAndDocumentsBindTheirElements) {
  // Each case gives a description, a lambda that builds on the CTe and returns a node, and the
  // expected picture of that node in Shape's notation.
  RunCases({
      {"reading the list members of infCTeNorm creates nothing",
       [](const IXMLTCTe& c) {
         // Counting a list only reads it. No veicNovos appears in the picture, and neither does
         // any infQ from the next count.
         EXPECT_EQ(Norm(c).Get_VeicNovos().Get_Count(), 0);
         // Unlike the counts, Get_InfCarga leaves an infCarga element behind, which is the only
         // child in the expected picture.
         EXPECT_EQ(Norm(c).Get_InfCarga().Get_InfQ().Get_Count(), 0);
         return Norm(c);
       },
       "infCTeNorm(infCarga)"},
      {"an infQ added after vCargaAverb lands after it",
       [](const IXMLTCTe& c) {
         auto carga = Norm(c).Get_InfCarga();
         carga.Set_VCarga("1500.00");
         carga.Set_VCargaAverb("1500.00");
         // Add appends after the children already present, so this infQ follows vCargaAverb.
         // FillNorm in sample_cte.h adds its infQ items before setting vCargaAverb to get the
         // other order.
         auto q = carga.Get_InfQ().Add();
         q.Set_CUnid("01");
         q.Set_TpMed("PESO BRUTO");
         q.Set_QCarga("320.0000");
         return carga;
       },
       "infCarga(vCarga=1500.00 vCargaAverb=1500.00 infQ(cUnid=01 tpMed=PESO BRUTO qCarga=320.0000))"},
      {"Insert(0) puts an infQ ahead of vCarga",
       [](const IXMLTCTe& c) {
         auto carga = Norm(c).Get_InfCarga();
         carga.Set_VCarga("1,5");
         // Insert(0) places the new infQ before every existing child of infCarga, here ahead of
         // vCarga holding the comma value as given, and Get_Item(0) then finds it as the list's
         // first item.
         carga.Get_InfQ().Insert(0).Set_CUnid("00");
         EXPECT_EQ(carga.Get_InfQ().Get_Item(0).Get_CUnid(), "00");
         return carga;
       },
       "infCarga(infQ(cUnid=00) vCarga=1,5)"},
      {"NF, NF-e and other documents in one infDoc",
       [](const IXMLTCTe& c) {
         auto doc = Norm(c).Get_InfDoc();
         doc.Get_InfNF().Add().Set_NCFOP("5102");
         doc.Get_InfNFe().Add().Set_Chave("35170512345678000199550010000000011000000019");
         doc.Get_InfOutros().Add().Set_DescOutros("declaracao");
         return doc;
       },
       "infDoc(infNF(nCFOP=5102) infNFe(chave=35170512345678000199550010000000011000000019) "
       "infOutros(descOutros=declaracao))"},
      {"a load unit below a document and one below its transport unit",
       [](const IXMLTCTe& c) {
         auto nfe = Norm(c).Get_InfDoc().Get_InfNFe().Add();
         // The load unit is written in call order, so qtdRat, set after the seal, comes after
         // lacUnidCarga.
         auto carga = nfe.Get_InfUnidCarga().Add();
         carga.Set_TpUnidCarga("1");
         carga.Get_LacUnidCarga().Add().Set_NLacre("L1");
         carga.Set_QtdRat("1.00");
         auto transp = nfe.Get_InfUnidTransp().Add();
         transp.Set_IdUnidTransp("ABC1234");
         transp.Get_LacUnidTransp().Add().Set_NLacre("T1");
         // A second load unit nested in the transport unit carries only a seal. It lands after
         // lacUnidTransp and before the transport unit's qtdRat, which is written afterwards.
         transp.Get_InfUnidCarga().Add().Get_LacUnidCarga().Add().Set_NLacre("L2");
         transp.Set_QtdRat("2.00");
         return nfe;
       },
       "infNFe(infUnidCarga(tpUnidCarga=1 lacUnidCarga(nLacre=L1) qtdRat=1.00) "
       "infUnidTransp(idUnidTransp=ABC1234 lacUnidTransp(nLacre=T1) "
       "infUnidCarga(lacUnidCarga(nLacre=L2)) qtdRat=2.00))"},
      {"infNF spells PIN, nCFOP, nPeso and dPrev as the schema does",
       [](const IXMLTCTe& c) {
         // Setter names are capitalised uniformly while element names keep their own case: Set_PIN
         // writes PIN, Set_NPeso writes nPeso and Set_DPrev writes dPrev.
         auto nf = Norm(c).Get_InfDoc().Get_InfNF().Add();
         nf.Set_Mod("01");
         nf.Set_VBCST("0.00");
         nf.Set_VST("0.00");
         nf.Set_NPeso("10.000");
         nf.Set_PIN("1234");
         nf.Set_DPrev("2017-05-20");
         return nf;
       },
       "infNF(mod=01 vBCST=0.00 vST=0.00 nPeso=10.000 PIN=1234 dPrev=2017-05-20)"},
  });
}

TEST(CteV300Norm, PreviousDocumentsModalAndNewVehicles) {
  RunCases({
      {"docAnt is the collection of its emiDocAnt items",
       [](const IXMLTCTe& c) {
         auto docAnt = Norm(c).Get_DocAnt();
         // ErrorOf yields the message of what the lambda throws. Indexing an empty docAnt throws
         // this message instead of creating an item.
         EXPECT_EQ(ErrorOf([&] { docAnt.Get_EmiDocAnt(0); }), "List index out of bounds (0)");
         // docAnt is itself the list. Add on it appends an emiDocAnt, with no separate list getter
         // in between.
         auto emi = docAnt.Add();
         emi.Set_CNPJ("12345678000199");
         emi.Set_UF("SP");
         // idDocAnt is a list too, and each of its items holds both a paper list and an electronic
         // list.
         auto id = emi.Get_IdDocAnt().Add();
         id.Get_IdDocAntPap().Add().Set_Subser("1");
         id.Get_IdDocAntEle().Add().Set_ChCTe("35170512345678000199570010000001001000001005");
         EXPECT_EQ(docAnt.Get_EmiDocAnt(0).Get_UF(), "SP");
         EXPECT_EQ(docAnt.Get_Count(), 1);
         return docAnt;
       },
       "docAnt(emiDocAnt(CNPJ=12345678000199 UF=SP idDocAnt(idDocAntPap(subser=1) "
       "idDocAntEle(chCTe=35170512345678000199570010000001001000001005))))"},
      {"infModal holds only its version attribute",
       [](const IXMLTCTe& c) {
         // versaoModal is an attribute of infModal, shown in brackets, and no child element is
         // written.
         auto modal = Norm(c).Get_InfModal();
         modal.Set_VersaoModal("3.00");
         EXPECT_EQ(modal.Get_VersaoModal(), "3.00");
         return modal;
       },
       "infModal[versaoModal=3.00]"},
      {"veicNovos items are children of infCTeNorm, after what was reached first",
       [](const IXMLTCTe& c) {
         auto norm = Norm(c);
         // Reaching cobr with no setter still creates it, so the veicNovos items added next land
         // after it in the picture.
         norm.Get_Cobr();
         // Each veicNovos item is a direct child of infCTeNorm. The list is the run of those
         // siblings, with no wrapper element.
         norm.Get_VeicNovos().Add().Set_Chassi("9BWZZZ377VT004251");
         auto v = norm.Get_VeicNovos().Add();
         v.Set_CCor("01");
         v.Set_XCor("PRETO");
         v.Set_CMod("123456");
         v.Set_VUnit("50000.00");
         v.Set_VFrete("500.00");
         EXPECT_EQ(norm.Get_VeicNovos().Get_Item(1).Get_XCor(), "PRETO");
         return norm;
       },
       "infCTeNorm(cobr veicNovos(chassi=9BWZZZ377VT004251) "
       "veicNovos(cCor=01 xCor=PRETO cMod=123456 vUnit=50000.00 vFrete=500.00))"},
  });
}

TEST(CteV300Norm, BillingSubstitutionAndLinkedServices) {
  RunCases({
      {"cobr: fat and the dup list",
       [](const IXMLTCTe& c) {
         auto cobr = Norm(c).Get_Cobr();
         EXPECT_EQ(cobr.Get_Dup().Get_Count(), 0);
         // Two Get_Fat calls reach one fat element, which the picture shows holding both values.
         cobr.Get_Fat().Set_NFat("F1");
         cobr.Get_Fat().Set_VLiq("90.00");
         auto dup = cobr.Get_Dup().Add();
         dup.Set_NDup("001");
         dup.Set_DVenc("2017-06-12");
         dup.Set_VDup("90.00");
         return cobr;
       },
       "cobr(fat(nFat=F1 vLiq=90.00) dup(nDup=001 dVenc=2017-06-12 vDup=90.00))"},
      {"infCteSub: chCte, lower-case e, and tomaICMS with refNF nested",
       [](const IXMLTCTe& c) {
         auto sub = Norm(c).Get_InfCteSub();
         sub.Set_ChCte("35170512345678000199570010000001001000001005");
         // refNF is nested in tomaICMS. The later Get_TomaICMS call reaches the same tomaICMS, so
         // refCte follows refNF inside it.
         auto ref = sub.Get_TomaICMS().Get_RefNF();
         ref.Set_Subserie("1");
         ref.Set_Nro("123");
         ref.Set_Valor("10.00");
         sub.Get_TomaICMS().Set_RefCte("35170512345678000199570010000001001000001005");
         sub.Set_IndAlteraToma("1");
         return sub;
       },
       "infCteSub(chCte=35170512345678000199570010000001001000001005 "
       "tomaICMS(refNF(subserie=1 nro=123 valor=10.00) refCte=35170512345678000199570010000001001000001005) "
       "indAlteraToma=1)"},
      {"infGlobalizado and infServVinc, the collection of infCTeMultimodal",
       [](const IXMLTCTe& c) {
         auto norm = Norm(c);
         norm.Get_InfGlobalizado().Set_XObs("globalizado");
         auto vinc = norm.Get_InfServVinc();
         // Like docAnt, infServVinc is the list itself. When empty it throws on index 0 instead of
         // creating an item, and Add then appends an infCTeMultimodal.
         EXPECT_EQ(ErrorOf([&] { vinc.Get_InfCTeMultimodal(0); }), "List index out of bounds (0)");
         vinc.Add().Set_ChCTeMultimodal("35170512345678000199570010000001001000001005");
         EXPECT_EQ(vinc.Get_InfCTeMultimodal(0).Get_ChCTeMultimodal(),
                   "35170512345678000199570010000001001000001005");
         return norm;
       },
       "infCTeNorm(infGlobalizado(xObs=globalizado) "
       "infServVinc(infCTeMultimodal(chCTeMultimodal=35170512345678000199570010000001001000001005)))"},
  });
}

}  // namespace
}  // namespace cte_v300_test
