// cte_v102 on a whole document: a signed road CT-e of layout 1.04, laid out
// and indented as an issuer's system writes it, read back value by value.
#include <gtest/gtest.h>

#include "tests/cte_v102/binding_check.h"

namespace {

using namespace cte_v102;
using v102test::Saved;

// Both tests load this file afresh, so nodes one test adds in memory never reach the other.
const std::string kFixture = std::string(CTE_V102_FIXTURES) + "/cte_104_rodoviario.xml";

TEST(CteV102AuthorisedCTe, EveryValueReadsWhereItStands) {
  TXMLTCTe cte = LoadCTe(kFixture);
  // Serialised right after loading and before any getter runs, so the last check can tell whether
  // reading appended nodes.
  const std::string loaded = Saved(cte);
  TXMLInfCte inf = cte.Get_InfCte();
  EXPECT_EQ(inf.Get_Versao(), "1.04");
  EXPECT_EQ(inf.Get_Id(), "CTe35100511222333000181570010000012340000123459");

  TXMLIde ide = inf.Get_Ide();
  EXPECT_EQ(ide.Get_CUF(), "35");
  EXPECT_EQ(ide.Get_CCT(), "000012345");
  EXPECT_EQ(ide.Get_CFOP(), "6352");
  EXPECT_EQ(ide.Get_NatOp(), "Prestação de serviço de transporte a estabelecimento industrial");
  EXPECT_EQ(ide.Get_ForPag(), "1");
  EXPECT_EQ(ide.Get_NCT(), "1234");
  EXPECT_EQ(ide.Get_DhEmi(), "2010-05-17T14:32:05");
  EXPECT_EQ(ide.Get_CDV(), "9");
  EXPECT_EQ(ide.Get_Modal(), "01");
  EXPECT_EQ(ide.Get_XMunEmi(), "SAO PAULO");
  EXPECT_EQ(ide.Get_UFFim(), "PR");
  EXPECT_EQ(ide.Get_Toma03().Get_Toma(), "0");

  TXMLCompl compl_ = inf.Get_Compl();
  EXPECT_EQ(compl_.Get_XEmi(), "Márcia Tavares");
  // The text holds a literal ampersand, which the file must store escaped; the getter returns it
  // decoded.
  EXPECT_EQ(compl_.Get_XObs(), "Carga paletizada; descarga por conta do destinatário & conferência na doca 3.");
  // The count is asserted first because an index past the end throws "List index out of bounds",
  // which would end the test with an exception rather than a clear failure.
  ASSERT_EQ(compl_.Get_Fluxo().Get_Pass().Get_Count(), 2);
  EXPECT_EQ(compl_.Get_Fluxo().Get_Pass().Get_Item(1).Get_XPass(), "CTB");
  EXPECT_EQ(compl_.Get_Fluxo().Get_XDest(), "CWB");
  EXPECT_EQ(compl_.Get_Entrega().Get_ComData().Get_DProg(), "2010-05-19");
  EXPECT_EQ(compl_.Get_Entrega().Get_NoInter().Get_Tphor(), "4");
  EXPECT_EQ(compl_.Get_Entrega().Get_NoInter().Get_HFim(), "12:00:00");
  EXPECT_EQ(compl_.Get_ObsCont().Get_XCampo(), "Pedido");
  EXPECT_EQ(compl_.Get_ObsCont().Get_XTexto(), "PO-4471");

  TXMLEmit emit = inf.Get_Emit();
  EXPECT_EQ(emit.Get_CNPJ(), "11222333000181");
  EXPECT_EQ(emit.Get_XFant(), "Serra Azul");
  EXPECT_EQ(emit.Get_EnderEmit().Get_XLgr(), "Avenida Marginal do Tietê");
  EXPECT_EQ(emit.Get_EnderEmit().Get_Fone(), "1133334444");

  TXMLRem rem = inf.Get_Rem();
  EXPECT_EQ(rem.Get_XNome(), "Metalúrgica Paulista de Autopeças S.A.");
  EXPECT_EQ(rem.Get_EnderReme().Get_XCpl(), "Galpão B");
  ASSERT_EQ(rem.Get_InfNF().Get_Count(), 2);
  // Lists with no element under rem count 0, and counting them appends nothing, as the comparison
  // at the end requires.
  EXPECT_EQ(rem.Get_InfNFe().Get_Count(), 0);
  EXPECT_EQ(rem.Get_InfOutros().Get_Count(), 0);
  EXPECT_EQ(rem.Get_InfNF().Get_Item(0).Get_NDoc(), "88231");
  TXMLInfNF second = rem.Get_InfNF().Get_Item(1);
  EXPECT_EQ(second.Get_VNF(), "18500.00");
  EXPECT_EQ(second.Get_LocRet().Get_XMun(), "GUARULHOS");
  EXPECT_EQ(second.Get_LocRet().Get_CNPJ(), "44555666000262");

  TXMLDest dest = inf.Get_Dest();
  EXPECT_EQ(dest.Get_XNome(), "Montadora Curitibana de Veículos Ltda");
  EXPECT_EQ(dest.Get_EnderDest().Get_Nro(), "km 5");
  EXPECT_EQ(dest.Get_EnderDest().Get_CEP(), "81450000");

  TXMLVPrest vPrest = inf.Get_VPrest();
  EXPECT_EQ(vPrest.Get_VTPrest(), "1520.00");
  ASSERT_EQ(vPrest.Get_Comp().Get_Count(), 3);
  EXPECT_EQ(vPrest.Get_Comp().Get_Item(1).Get_XNome(), "PEDAGIO");
  EXPECT_EQ(vPrest.Get_Comp().Get_Item(2).Get_VComp(), "200.00");
  TXMLCST00 cst00 = inf.Get_Imp().Get_ICMS().Get_CST00();
  EXPECT_EQ(cst00.Get_CST(), "00");
  EXPECT_EQ(cst00.Get_PICMS(), "12.00");
  // The tax figures agree: 12.00% of 1520.00 is 182.40.
  EXPECT_EQ(cst00.Get_VICMS(), "182.40");

  TXMLInfCTeNorm norm = inf.Get_InfCTeNorm();
  EXPECT_EQ(norm.Get_InfCarga().Get_VMerc(), "48500.00");
  EXPECT_EQ(norm.Get_InfCarga().Get_ProPred(), "Peças automotivas");
  ASSERT_EQ(norm.Get_InfCarga().Get_InfQ().Get_Count(), 2);
  EXPECT_EQ(norm.Get_InfCarga().Get_InfQ().Get_Item(1).Get_TpMed(), "CAIXAS");
  ASSERT_EQ(norm.Get_Seg().Get_Count(), 1);
  EXPECT_EQ(norm.Get_Seg().Get_Item(0).Get_NApol(), "RCTR-C 0931.54.0012");
  EXPECT_EQ(norm.Get_ContQt().Get_Count(), 0);
  EXPECT_EQ(norm.Get_Peri().Get_Count(), 0);
  EXPECT_EQ(norm.Get_VeicNovos().Get_Count(), 0);

  TXMLRodo rodo = norm.Get_Rodo();
  EXPECT_EQ(rodo.Get_RNTRC(), "12345678");
  EXPECT_EQ(rodo.Get_Lota(), "1");
  ASSERT_EQ(rodo.Get_Veic().Get_Count(), 2);
  EXPECT_EQ(rodo.Get_Veic().Get_Item(0).Get_Placa(), "DKA4521");
  // Item 1 is the second veic: indexes count from zero, as Get_Item(0) above shows.
  TXMLVeic trailer = rodo.Get_Veic().Get_Item(1);
  EXPECT_EQ(trailer.Get_CapKG(), "27000");
  EXPECT_EQ(trailer.Get_TpProp(), "T");
  EXPECT_EQ(trailer.Get_Prop().Get_XNome(), "José Aparecido da Silva");
  EXPECT_EQ(trailer.Get_Prop().Get_RNTRC(), "87654321");
  EXPECT_EQ(trailer.Get_Prop().Get_TpProp(), "0");
  ASSERT_EQ(rodo.Get_LacRodo().Get_Count(), 1);
  EXPECT_EQ(rodo.Get_LacRodo().Get_Item(0).Get_NLacre(), "SA-000781");
  ASSERT_EQ(rodo.Get_Moto().Get_Count(), 1);
  EXPECT_EQ(rodo.Get_Moto().Get_Item(0).Get_XNome(), "Roberto Carlos Nogueira");
  EXPECT_EQ(rodo.Get_Moto().Get_Item(0).Get_CPF(), "98765432100");

  // Each holder read above exists in the file; had a getter's element name differed from the
  // file's, it would have appended an empty element and this comparison would fail.
  EXPECT_EQ(Saved(cte), loaded) << "every value read above is in the file: nothing may have been added";
}

// Reads members the file lacks: each reads as an empty string or a zero count, and the getters
// build the missing chain in the loaded tree only.
TEST(CteV102AuthorisedCTe, AbsentMembersReadEmptyAndAreAddedOnlyInMemory) {
  TXMLTCTe cte = LoadCTe(kFixture);
  TXMLInfCte inf = cte.Get_InfCte();
  EXPECT_EQ(inf.Get_Ide().Get_Toma4().Get_CNPJ(), "");
  EXPECT_EQ(inf.Get_Exped().Get_EnderExped().Get_XMun(), "");
  // Get_Item does not create anything here: it reads an item the file holds, and only the missing
  // members below it read empty.
  EXPECT_EQ(inf.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet().Get_XNome(), "");
  EXPECT_EQ(inf.Get_InfCTeNorm().Get_Rodo().Get_Occ().Get_NOcc(), "");
  // The count of an absent list is 0, not an exception.
  EXPECT_EQ(inf.Get_InfCteComp().Get_VPresComp().Get_CompComp().Get_Count(), 0);
  std::string saved = Saved(cte);
  // The appended exped chain serialises compactly, each new element directly inside the last, with
  // no text between them.
  EXPECT_NE(saved.find("<exped><enderExped><xMun></xMun></enderExped></exped>"), std::string::npos);

  // The file itself is never written back.
  EXPECT_EQ(Saved(LoadCTe(kFixture)).find("<exped>"), std::string::npos);
}

}  // namespace
