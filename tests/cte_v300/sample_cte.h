// The sample CT-e 3.00 of the tests and the benchmark: a normal road CT-e
// with every group a real one carries, built through the cte_v300 classes by
// chaining getters and setters in schema order. fixtures/cte_v300_built.xml
// holds the bytes it must save to; fixtures/cte_v300_signed.xml is the same
// document as an authorised file (indented, with its XML signature).
#pragma once

#include "builders/cte/cteModalRodoviario_v300.h"
#include "builders/cte/cte_v300.h"

namespace cte_v300_test {

// Setters are called through a const reference, so const binds the handle and not the element it
// writes to. Each field lands in call order.
inline void FillIde(const cte_v300::IXMLIde& ide) {
  ide.Set_CUF("35");
  ide.Set_CCT("00001234");
  ide.Set_CFOP("6353");
  ide.Set_NatOp("PRESTACAO DE SERVICO DE TRANSPORTE");
  ide.Set_Mod("57");
  ide.Set_Serie("1");
  ide.Set_NCT("123");
  ide.Set_DhEmi("2017-05-12T10:30:00-03:00");
  ide.Set_TpImp("1");
  ide.Set_TpEmis("1");
  ide.Set_CDV("4");
  ide.Set_TpAmb("2");
  ide.Set_TpCTe("0");
  ide.Set_ProcEmi("0");
  ide.Set_VerProc("Mirendal 1.0");
  ide.Set_CMunEnv("3550308");
  ide.Set_XMunEnv("SAO PAULO");
  ide.Set_UFEnv("SP");
  ide.Set_Modal("01");
  ide.Set_TpServ("0");
  ide.Set_CMunIni("3550308");
  ide.Set_XMunIni("SAO PAULO");
  ide.Set_UFIni("SP");
  ide.Set_CMunFim("3304557");
  ide.Set_XMunFim("RIO DE JANEIRO");
  ide.Set_UFFim("RJ");
  ide.Set_Retira("1");
  ide.Set_IndIEToma("1");
  // Getting toma3 and setting toma creates the group as the last child of ide here.
  ide.Get_Toma3().Set_Toma("0");
}

// The parameter is spelt compl_ because compl is a C++ alternative token for the ~ operator and
// cannot be used as a name.
inline void FillCompl(const cte_v300::IXMLCompl& compl_) {
  compl_.Set_XCaracAd("ENTREGA");
  compl_.Set_XCaracSer("RODOVIARIO");
  compl_.Set_XEmi("JOAO");
  auto fluxo = compl_.Get_Fluxo();
  fluxo.Set_XOrig("GRU");
  // The pass item is added between xOrig and xDest, so it sits between them in the saved order.
  fluxo.Get_Pass().Add().Set_XPass("VCP");
  fluxo.Set_XDest("GIG");
  fluxo.Set_XRota("R1");
  auto comData = compl_.Get_Entrega().Get_ComData();
  comData.Set_TpPer("2");
  comData.Set_DProg("2017-05-15");
  auto comHora = compl_.Get_Entrega().Get_ComHora();
  comHora.Set_TpHor("2");
  comHora.Set_HProg("10:00:00");
  compl_.Set_OrigCalc("SAO PAULO");
  compl_.Set_DestCalc("RIO DE JANEIRO");
  // The ampersand and angle brackets must be escaped when saved, so the built fixture also checks
  // escaping of text.
  compl_.Set_XObs("CARGA FRAGIL & SECA, NAO EMPILHAR <3 CAIXAS>");
  compl_.Get_ObsCont().Set_XCampo("PEDIDO");
  compl_.Get_ObsCont().Set_XTexto("4500012345");
  compl_.Get_ObsFisco().Set_XCampo("REGIME");
  compl_.Get_ObsFisco().Set_XTexto("NORMAL");
}

// Fills emit, rem and dest in that order. Within rem, fone is set before enderReme and email after
// it, and call order is element order.
inline void FillParties(const cte_v300::IXMLInfCte& inf) {
  auto emit = inf.Get_Emit();
  emit.Set_CNPJ("11222333000181");
  emit.Set_IE("111222333444");
  emit.Set_XNome("TRANSPORTADORA MIRENDAL LTDA");
  emit.Set_XFant("MIRENDAL");
  auto enderEmit = emit.Get_EnderEmit();
  enderEmit.Set_XLgr("RUA DAS FLORES");
  enderEmit.Set_Nro("100");
  enderEmit.Set_XCpl("SALA 2");
  enderEmit.Set_XBairro("CENTRO");
  enderEmit.Set_CMun("3550308");
  enderEmit.Set_XMun("SAO PAULO");
  enderEmit.Set_CEP("01001000");
  enderEmit.Set_UF("SP");
  enderEmit.Set_Fone("1133334444");

  auto rem = inf.Get_Rem();
  rem.Set_CNPJ("11444777000161");
  rem.Set_IE("222333444555");
  rem.Set_XNome("INDUSTRIA DE ELETRONICOS SA");
  rem.Set_XFant("ELETRO");
  rem.Set_Fone("1144445555");
  auto enderReme = rem.Get_EnderReme();
  enderReme.Set_XLgr("AVENIDA INDUSTRIAL");
  enderReme.Set_Nro("2000");
  enderReme.Set_XBairro("DISTRITO INDUSTRIAL");
  enderReme.Set_CMun("3518800");
  enderReme.Set_XMun("GUARULHOS");
  enderReme.Set_CEP("07000000");
  enderReme.Set_UF("SP");
  enderReme.Set_CPais("1058");
  enderReme.Set_XPais("BRASIL");
  rem.Set_Email("expedicao@eletro.com.br");

  auto dest = inf.Get_Dest();
  dest.Set_CPF("12345678909");
  dest.Set_XNome("MARIA DA SILVA");
  dest.Set_Fone("2133334444");
  auto enderDest = dest.Get_EnderDest();
  enderDest.Set_XLgr("RUA DO CATETE");
  enderDest.Set_Nro("50");
  enderDest.Set_XCpl("APTO 101");
  enderDest.Set_XBairro("CATETE");
  enderDest.Set_CMun("3304557");
  enderDest.Set_XMun("RIO DE JANEIRO");
  enderDest.Set_CEP("22220000");
  enderDest.Set_UF("RJ");
  enderDest.Set_CPais("1058");
  enderDest.Set_XPais("BRASIL");
  dest.Set_Email("maria@exemplo.com.br");
}

// The two components add up to the total: 1000.00 + 200.00 = 1200.00 in vTPrest and vRec. ICMS at
// 12.00 percent of 1200.00 gives vICMS 144.00.
inline void FillValues(const cte_v300::IXMLInfCte& inf) {
  auto vPrest = inf.Get_VPrest();
  vPrest.Set_VTPrest("1200.00");
  vPrest.Set_VRec("1200.00");
  auto frete = vPrest.Get_Comp().Add();
  frete.Set_XNome("FRETE VALOR");
  frete.Set_VComp("1000.00");
  auto pedagio = vPrest.Get_Comp().Add();
  pedagio.Set_XNome("PEDAGIO");
  pedagio.Set_VComp("200.00");

  auto imp = inf.Get_Imp();
  // Only the ICMS00 group is reached under ICMS, matching CST 00.
  auto icms00 = imp.Get_ICMS().Get_ICMS00();
  icms00.Set_CST("00");
  icms00.Set_VBC("1200.00");
  icms00.Set_PICMS("12.00");
  icms00.Set_VICMS("144.00");
  imp.Set_VTotTrib("200.00");
}

// The road-modal group inside infModal: cte_v300 has no member for the modal
// document, so the rodo element is reached through the node layer and bound
// to the road-modal unit's class.
inline void FillModal(const cte_v300::IXMLInfModal& infModal) {
  infModal.Set_VersaoModal("3.00");
  // ChildByName gives the rodo child of infModal as a node. Wrapping it in TXMLRodo makes the
  // road-modal setters write below infModal in this same document.
  cteModalRodoviario_v300::TXMLRodo rodo(infModal.ChildByName("rodo"));
  rodo.Set_RNTRC("12345678");
  auto occ = rodo.Get_Occ();
  occ.Set_Serie("1");
  occ.Set_NOcc("123");
  // dEmi is in ISO form here; the road-modal setter stores whatever string it is given.
  occ.Set_DEmi("2017-05-12");
  auto emiOcc = occ.Get_EmiOcc();
  emiOcc.Set_CNPJ("11222333000181");
  emiOcc.Set_CInt("1");
  emiOcc.Set_IE("111222333444");
  emiOcc.Set_UF("SP");
  emiOcc.Set_Fone("1133334444");
}

// Fills infCarga, infDoc, infModal and cobr in that order, which fixes their order under
// infCTeNorm.
inline void FillNorm(const cte_v300::IXMLInfCTeNorm& norm) {
  auto carga = norm.Get_InfCarga();
  carga.Set_VCarga("15000.00");
  carga.Set_ProPred("ELETRONICOS");
  carga.Set_XOutCat("FRAGIL");
  auto peso = carga.Get_InfQ().Add();
  peso.Set_CUnid("01");
  peso.Set_TpMed("PESO BRUTO");
  peso.Set_QCarga("320.0000");
  auto caixas = carga.Get_InfQ().Add();
  caixas.Set_CUnid("03");
  caixas.Set_TpMed("CAIXAS");
  caixas.Set_QCarga("12.0000");
  // vCargaAverb is set after both infQ items so it follows them, since Add appends after existing
  // children.
  carga.Set_VCargaAverb("15000.00");

  auto nfe = norm.Get_InfDoc().Get_InfNFe().Add();
  nfe.Set_Chave("35170511444777000161550010000004561000045676");
  nfe.Set_DPrev("2017-05-15");
  auto transp = nfe.Get_InfUnidTransp().Add();
  transp.Set_TpUnidTransp("1");
  transp.Set_IdUnidTransp("ABC1234");
  transp.Get_LacUnidTransp().Add().Set_NLacre("L001");
  auto unidCarga = transp.Get_InfUnidCarga().Add();
  unidCarga.Set_TpUnidCarga("1");
  unidCarga.Set_IdUnidCarga("CONT01");
  unidCarga.Get_LacUnidCarga().Add().Set_NLacre("L002");
  unidCarga.Set_QtdRat("1.00");
  // The transport unit's qtdRat is set after its load unit is added, so it comes last inside
  // infUnidTransp.
  transp.Set_QtdRat("1.00");

  FillModal(norm.Get_InfModal());

  auto cobr = norm.Get_Cobr();
  auto fat = cobr.Get_Fat();
  fat.Set_NFat("F123");
  fat.Set_VOrig("1200.00");
  fat.Set_VDesc("0.00");
  fat.Set_VLiq("1200.00");
  auto dup = cobr.Get_Dup().Add();
  dup.Set_NDup("001");
  dup.Set_DVenc("2017-06-12");
  dup.Set_VDup("1200.00");
}

// Builds the whole sample in element order: the infCte attributes, ide, compl, the parties, the
// values, infCTeNorm, autXML and infRespTec. Last comes infCTeSupl, beside infCte under CTe.
inline void FillSampleCTe(const cte_v300::IXMLTCTe& cte) {
  auto inf = cte.Get_InfCte();
  inf.Set_Versao("3.00");
  // The 44 digits after the CTe prefix are the same access key that the QR code text passes as
  // chCTe.
  inf.Set_Id("CTe35170511222333000181570010000001231000012344");
  FillIde(inf.Get_Ide());
  FillCompl(inf.Get_Compl());
  FillParties(inf);
  FillValues(inf);
  FillNorm(inf.Get_InfCTeNorm());
  // Two autXML items, one with a CNPJ and one with a CPF, each appended by its own Add.
  inf.Get_AutXML().Add().Set_CNPJ("11444777000161");
  inf.Get_AutXML().Add().Set_CPF("12345678909");
  auto resp = inf.Get_InfRespTec();
  resp.Set_CNPJ("12345678000195");
  resp.Set_XContato("SUPORTE TECNICO");
  resp.Set_Email("suporte@exemplo.com.br");
  resp.Set_Fone("1133335555");
  cte.Get_InfCTeSupl().Set_QrCodCTe(
      "https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode?"
      "chCTe=35170511222333000181570010000001231000012344&tpAmb=2");
}

}  // namespace cte_v300_test
