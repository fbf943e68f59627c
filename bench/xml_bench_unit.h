// A binding unit shaped like the CT-e document (identification, parties with
// addresses, values with components, taxes, cargo and document lists,
// authorised downloads, signature) for the node-layer benchmark, with the
// code that fills every member and reads every member back.
#pragma once

#include <string>

#include "common/xml/binding_begin.h"

namespace bench_cte {

#include "common/xml/signature_family.inc"

// Every type that a CHILD or LIST below names is declared here, ahead of all the CLASS bodies, and
// those bodies then name types whose CLASS comes later in the file, as TCTe names InfCte and
// InfCte names Ide. The four types held in a LIST (Comp, InfQ, InfNFe, AutXML) also get a
// DECLARE_LIST. SignatureType is not declared on this line; it comes from signature_family.inc.
// Party is declared once and serves both rem and dest. A new member type follows the same pattern:
// a DECLARE, plus a DECLARE_LIST if a LIST holds it.
DECLARE(TCTe) DECLARE(InfCte) DECLARE(Ide) DECLARE(Emit) DECLARE(Party) DECLARE(TEndereco)
DECLARE(VPrest) DECLARE(Comp) DECLARE_LIST(Comp) DECLARE(Imp) DECLARE(ICMS00)
DECLARE(InfCTeNorm) DECLARE(InfCarga) DECLARE(InfQ) DECLARE_LIST(InfQ) DECLARE(InfDoc)
DECLARE(InfNFe) DECLARE_LIST(InfNFe) DECLARE(AutXML) DECLARE_LIST(AutXML)

CLASS(TCTe)
  CHILD(InfCte,    "infCte",    InfCte)
  CHILD(Signature, "Signature", SignatureType)
END_CLASS

CLASS(InfCte)
  ATTR (Versao,     "versao")
  ATTR (Id,         "Id")
  CHILD(Ide,        "ide",        Ide)
  CHILD(Emit,       "emit",       Emit)
  CHILD(Rem,        "rem",        Party)
  CHILD(Dest,       "dest",       Party)
  CHILD(VPrest,     "vPrest",     VPrest)
  CHILD(Imp,        "imp",        Imp)
  CHILD(InfCTeNorm, "infCTeNorm", InfCTeNorm)
  LIST (AutXML,     "autXML",     AutXML)
END_CLASS

// The identification group's leaves, in schema order.
#define BENCH_IDE_LEAVES(X)                                                                      \
  X(CUF, "cUF") X(CCT, "cCT") X(CFOP, "CFOP") X(NatOp, "natOp") X(Mod, "mod") X(Serie, "serie") \
  X(NCT, "nCT") X(DhEmi, "dhEmi") X(TpImp, "tpImp") X(TpEmis, "tpEmis") X(CDV, "cDV")           \
  X(TpAmb, "tpAmb") X(TpCTe, "tpCTe") X(ProcEmi, "procEmi") X(VerProc, "verProc")               \
  X(CMunEnv, "cMunEnv") X(XMunEnv, "xMunEnv") X(UFEnv, "UFEnv") X(Modal, "modal")               \
  X(TpServ, "tpServ") X(CMunIni, "cMunIni") X(XMunIni, "xMunIni") X(UFIni, "UFIni")             \
  X(CMunFim, "cMunFim") X(XMunFim, "xMunFim") X(UFFim, "UFFim") X(Retira, "retira")             \
  X(IndIEToma, "indIEToma")

CLASS(Ide)
  BENCH_IDE_LEAVES(LEAF)
END_CLASS

#define BENCH_ADDRESS_LEAVES(X)                                                                  \
  X(XLgr, "xLgr") X(Nro, "nro") X(XCpl, "xCpl") X(XBairro, "xBairro") X(CMun, "cMun")           \
  X(XMun, "xMun") X(CEP, "CEP") X(UF, "UF") X(CPais, "cPais") X(XPais, "xPais")

CLASS(TEndereco)
  BENCH_ADDRESS_LEAVES(LEAF)
END_CLASS

CLASS(Emit)
  LEAF (CNPJ,      "CNPJ")
  LEAF (IE,        "IE")
  LEAF (XNome,     "xNome")
  LEAF (XFant,     "xFant")
  CHILD(EnderEmit, "enderEmit", TEndereco)
END_CLASS

CLASS(Party)
  LEAF (CNPJ,  "CNPJ")
  LEAF (IE,    "IE")
  LEAF (XNome, "xNome")
  LEAF (Fone,  "fone")
  CHILD(Ender, "ender", TEndereco)
  LEAF (Email, "email")
END_CLASS

CLASS(VPrest)
  LEAF(VTPrest, "vTPrest")
  LEAF(VRec,    "vRec")
  LIST(Comp,    "Comp", Comp)
END_CLASS

CLASS(Comp)
  LEAF(XNome, "xNome")
  LEAF(VComp, "vComp")
END_CLASS

CLASS(Imp)
  CHILD(ICMS00,   "ICMS00", ICMS00)
  LEAF (VTotTrib, "vTotTrib")
END_CLASS

CLASS(ICMS00)
  LEAF(CST,   "CST")
  LEAF(VBC,   "vBC")
  LEAF(PICMS, "pICMS")
  LEAF(VICMS, "vICMS")
END_CLASS

CLASS(InfCTeNorm)
  CHILD(InfCarga, "infCarga", InfCarga)
  CHILD(InfDoc,   "infDoc",   InfDoc)
END_CLASS

CLASS(InfCarga)
  LEAF(VCarga,  "vCarga")
  LEAF(ProPred, "proPred")
  LIST(InfQ,    "infQ", InfQ)
END_CLASS

CLASS(InfQ)
  LEAF(CUnid,  "cUnid")
  LEAF(TpMed,  "tpMed")
  LEAF(QCarga, "qCarga")
END_CLASS

CLASS(InfDoc)
  LIST(InfNFe, "infNFe", InfNFe)
END_CLASS

CLASS(InfNFe)
  LEAF(Chave, "chave")
  LEAF(PIN,   "PIN")
  LEAF(DPrev, "dPrev")
END_CLASS

CLASS(AutXML)
  LEAF(CNPJ, "CNPJ")
END_CLASS

inline IXMLTCTe NewCTe() { return xmlb::NewRoot<TXMLTCTe>("CTe"); }

}  // namespace bench_cte

#include "common/xml/binding_end.h"
