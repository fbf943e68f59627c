// Every member of the CT-e OS binding in member order, as the fixture
// tests/cteos/fixtures/cteos_all_members.xml holds them (lists twice,
// infGTVe with one Comp in its first item).
#pragma once

#include "builders/cteos/cteOS_v300.h"
#include "tests/cteos/binding_walk.h"

namespace cteos_test {

// Writes or checks each ide member in the order the fixture holds them. The infPercurso loop sits
// between UFFim and DhCont, so a written document matches the fixture's shape only if the loop
// stays there. Item(..., i, 2) gives the first UFPer the label "UFPer" and the second "2.UFPer",
// and it checks the count of 2 once, at i == 0.
inline void WalkIde(const cteOS_v300::TXMLIde& ide, Walk& w) {
  M(ide, CUF); M(ide, CCT); M(ide, CFOP); M(ide, NatOp); M(ide, Mod_); M(ide, Serie);
  M(ide, NCT); M(ide, DhEmi); M(ide, TpImp); M(ide, TpEmis); M(ide, CDV); M(ide, TpAmb);
  M(ide, TpCTe); M(ide, ProcEmi); M(ide, VerProc); M(ide, CMunEnv); M(ide, XMunEnv);
  M(ide, UFEnv); M(ide, Modal); M(ide, TpServ); M(ide, IndIEToma); M(ide, CMunIni);
  M(ide, XMunIni); M(ide, UFIni); M(ide, CMunFim); M(ide, XMunFim); M(ide, UFFim);
  for (int i = 0; i < 2; ++i) {
    auto per = w.Item(ide.Get_InfPercurso(), i, 2);
    M(per, UFPer);
  }
  // Clears the "2." prefix left by the last item, so DhCont and XJust are written and checked
  // under their bare labels.
  w.EndList();
  M(ide, DhCont); M(ide, XJust);
}

// Covers compl, emit, toma and vPrest in that order. WalkCTeOS calls it between WalkIde and
// WalkImp, which keeps the member order the written-document test depends on.
inline void WalkParties(const cteOS_v300::TXMLInfCte& inf, Walk& w) {
  auto compl_ = inf.Get_Compl();
  M(compl_, XCaracAd); M(compl_, XCaracSer); M(compl_, XEmi); M(compl_, XObs);
  // Get_ObsCont and Get_ObsFisco reach only the first child of that name, so the walk covers one
  // of each.
  auto obsCont = compl_.Get_ObsCont();
  M(obsCont, XCampo); M(obsCont, XTexto);
  auto obsFisco = compl_.Get_ObsFisco();
  M(obsFisco, XCampo); M(obsFisco, XTexto);

  auto emit = inf.Get_Emit();
  M(emit, CNPJ); M(emit, IE); M(emit, IEST); M(emit, XNome); M(emit, XFant);
  auto ee = emit.Get_EnderEmit();
  M(ee, XLgr); M(ee, Nro); M(ee, XCpl); M(ee, XBairro); M(ee, CMun); M(ee, XMun); M(ee, CEP);
  M(ee, UF); M(ee, Fone);
  M(emit, CRT);

  auto toma = inf.Get_Toma();
  M(toma, CNPJ); M(toma, CPF); M(toma, IE); M(toma, XNome); M(toma, XFant); M(toma, Fone);
  auto et = toma.Get_EnderToma();
  M(et, XLgr); M(et, Nro); M(et, XCpl); M(et, XBairro); M(et, CMun); M(et, XMun); M(et, CEP);
  M(et, UF); M(et, CPais); M(et, XPais);
  M(toma, Email);

  auto vPrest = inf.Get_VPrest();
  M(vPrest, VTPrest); M(vPrest, VRec);
  // The two Comp items of vPrest carry XNome and VComp, then 2.XNome and 2.VComp.
  for (int i = 0; i < 2; ++i) {
    auto comp = w.Item(vPrest.Get_Comp(), i, 2);
    M(comp, XNome); M(comp, VComp);
  }
  w.EndList();
}

// Every ICMS group's CST gets the same value "CST", as do the shared names VBC, PICMS and VICMS.
// So the read walk cannot tell a getter that reaches the wrong group; only the comparison of a
// written document with the fixture can.
inline void WalkImp(const cteOS_v300::TXMLImp& imp, Walk& w) {
  auto icms = imp.Get_ICMS();
  auto g00 = icms.Get_ICMS00();
  M(g00, CST); M(g00, VBC); M(g00, PICMS); M(g00, VICMS);
  auto g20 = icms.Get_ICMS20();
  M(g20, CST); M(g20, PRedBC); M(g20, VBC); M(g20, PICMS); M(g20, VICMS);
  auto g45 = icms.Get_ICMS45();
  M(g45, CST);
  auto g90 = icms.Get_ICMS90();
  M(g90, CST); M(g90, PRedBC); M(g90, VBC); M(g90, PICMS); M(g90, VICMS); M(g90, VCred);
  auto out = icms.Get_ICMSOutraUF();
  M(out, CST); M(out, PRedBCOutraUF); M(out, VBCOutraUF); M(out, PICMSOutraUF); M(out, VICMSOutraUF);
  auto sn = icms.Get_ICMSSN();
  M(sn, CST); M(sn, IndSN);
  M(imp, VTotTrib); M(imp, InfAdFisco);
  auto fim = imp.Get_ICMSUFFim();
  M(fim, VBCUFFim); M(fim, PFCPUFFim); M(fim, PICMSUFFim); M(fim, PICMSInter); M(fim, VFCPUFFim);
  M(fim, VICMSUFFim); M(fim, VICMSUFIni);
  auto fed = imp.Get_InfTribFed();
  M(fed, VPIS); M(fed, VCOFINS); M(fed, VIR); M(fed, VINSS); M(fed, VCSLL);
}

// Walks four lists (infDocRef, seg, dup and infGTVe), each of two items. An EndList follows each
// one so that the single members after it get no numbered prefix.
inline void WalkNorm(const cteOS_v300::TXMLInfCTeNorm& norm, Walk& w) {
  auto serv = norm.Get_InfServico();
  M(serv, XDescServ);
  auto q = serv.Get_InfQ();
  M(q, QCarga);
  for (int i = 0; i < 2; ++i) {
    auto doc = w.Item(norm.Get_InfDocRef(), i, 2);
    M(doc, NDoc); M(doc, Serie); M(doc, Subserie); M(doc, DEmi); M(doc, VDoc); M(doc, ChBPe);
  }
  w.EndList();
  for (int i = 0; i < 2; ++i) {
    auto seg = w.Item(norm.Get_Seg(), i, 2);
    M(seg, RespSeg); M(seg, XSeg); M(seg, NApol);
  }
  w.EndList();
  auto modal = norm.Get_InfModal();
  M(modal, VersaoModal);
  auto sub = norm.Get_InfCteSub();
  M(sub, ChCte); M(sub, RefCteAnu);
  auto toma = sub.Get_TomaICMS();
  M(toma, RefNFe);
  auto nf = toma.Get_RefNF();
  M(nf, CNPJ); M(nf, CPF); M(nf, Mod_); M(nf, Serie); M(nf, Subserie); M(nf, Nro); M(nf, Valor);
  M(nf, DEmi);
  M(toma, RefCte);
  M(norm, RefCTeCanc);
  auto cobr = norm.Get_Cobr();
  auto fat = cobr.Get_Fat();
  M(fat, NFat); M(fat, VOrig); M(fat, VDesc); M(fat, VLiq);
  for (int i = 0; i < 2; ++i) {
    auto dup = w.Item(cobr.Get_Dup(), i, 2);
    M(dup, NDup); M(dup, DVenc); M(dup, VDup);
  }
  w.EndList();
  for (int i = 0; i < 2; ++i) {
    // Item sets the prefix for this item, so the second item's ChCTe is checked as "2.ChCTe".
    auto gtve = w.Item(norm.Get_InfGTVe(), i, 2);
    M(gtve, ChCTe);
    // The fixture puts one Comp in the first infGTVe only. There the nested Item resets the prefix
    // to "", which is what it already was, so the outer numbering is not disturbed. Its count
    // check expects 1.
    if (i == 0) {
      auto comp = w.Item(gtve.Get_Comp(), 0, 1);
      M(comp, XNome); M(comp, VComp);
    }
  }
  w.EndList();
}

// The binding test's entry point. The root's Versao comes before infCte, the whole of infCte is
// walked in member order, and then infCTeSupl and the Signature's Id follow at root level.
inline void WalkCTeOS(const cteOS_v300::TXMLTCTeOS& root, Walk& w) {
  M(root, Versao);
  auto inf = root.Get_InfCte();
  M(inf, Versao); M(inf, Id);
  WalkIde(inf.Get_Ide(), w);
  WalkParties(inf, w);
  WalkImp(inf.Get_Imp(), w);
  WalkNorm(inf.Get_InfCTeNorm(), w);
  // InfCteComp, InfCteAnu and AutXML are single children walked after the whole of infCTeNorm.
  // Get_AutXML reaches only the first autXML.
  auto comp = inf.Get_InfCteComp();
  M(comp, ChCTe);
  auto anu = inf.Get_InfCteAnu();
  M(anu, ChCte); M(anu, DEmi);
  auto aut = inf.Get_AutXML();
  M(aut, CNPJ); M(aut, CPF);
  auto tec = inf.Get_InfRespTec();
  M(tec, CNPJ); M(tec, XContato); M(tec, Email); M(tec, Fone); M(tec, IdCSRT); M(tec, HashCSRT);
  auto supl = root.Get_InfCTeSupl();
  M(supl, QrCodCTe);
  auto sig = root.Get_Signature();
  M(sig, Id);
}

}  // namespace cteos_test
