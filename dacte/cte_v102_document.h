// cte_v102, header 1 of 7: the document root CTe, the document group infCte,
// the identification ide with its two taker groups and the address type
// TEndereco, and the complement compl (flow, delivery terms, observations).
//
// The unit binds the CT-e of the layout before 2.00 (1.04 and earlier) and is
// read by the DACTE print function. Include dacte/cte_v102.h, not this file.
// Names are case-exact copies of the layout's elements, odd ones included:
// refCTE, infCTeNorm beside infCteComp, tphor in noInter beside tpHor.
#pragma once

#include "common/xml/binding_begin.h"

namespace cte_v102 {

DECLARE(TCTe) DECLARE(InfCte) DECLARE(Ide) DECLARE(Toma03) DECLARE(Toma4)
DECLARE(TEndereco) DECLARE(Compl) DECLARE(Fluxo) DECLARE(Pass) DECLARE_LIST(Pass)
DECLARE(Entrega) DECLARE(SemData) DECLARE(ComData) DECLARE(NoPeriodo)
DECLARE(SemHora) DECLARE(ComHora) DECLARE(NoInter) DECLARE(ObsCont) DECLARE(ObsFisco)

// Bound further on: the signature family at the end of this header, the
// groups of infCte in the other headers of the unit.
DECLARE(SignatureType)
DECLARE(Emit) DECLARE(Rem) DECLARE(Exped) DECLARE(Receb) DECLARE(Dest)
DECLARE(VPrest) DECLARE(Imp) DECLARE(InfCTeNorm)
DECLARE(InfCteComp) DECLARE(InfCteAnuEnt) DECLARE(InfAdCteSub)

// ATTR(suffix, attribute)  LEAF(suffix, element)
// CHILD(suffix, element, class)  LIST(suffix, item element, item class)

CLASS(TCTe)  // root element CTe
  CHILD(InfCte,    "infCte",    InfCte)
  CHILD(Signature, "Signature", SignatureType)
END_CLASS

CLASS(InfCte)
  ATTR (Versao,       "versao")
  ATTR (Id,           "Id")
  CHILD(Ide,          "ide",          Ide)
  CHILD(Compl,        "compl",        Compl)
  CHILD(Emit,         "emit",         Emit)
  CHILD(Rem,          "rem",          Rem)
  CHILD(Exped,        "exped",        Exped)
  CHILD(Receb,        "receb",        Receb)
  CHILD(Dest,         "dest",         Dest)
  CHILD(VPrest,       "vPrest",       VPrest)
  CHILD(Imp,          "imp",          Imp)
  CHILD(InfCTeNorm,   "infCTeNorm",   InfCTeNorm)
  CHILD(InfCteComp,   "infCteComp",   InfCteComp)
  CHILD(InfCteAnuEnt, "infCteAnuEnt", InfCteAnuEnt)
  CHILD(InfAdCteSub,  "infAdCteSub",  InfAdCteSub)
END_CLASS

// toma03 and toma4 are independent members: nothing chooses between them.
CLASS(Ide)
  LEAF (CUF,        "cUF")
  LEAF (CCT,        "cCT")
  LEAF (CFOP,       "CFOP")
  LEAF (NatOp,      "natOp")
  LEAF (ForPag,     "forPag")
  LEAF (Mod,        "mod")
  LEAF (Serie,      "serie")
  LEAF (NCT,        "nCT")
  LEAF (DhEmi,      "dhEmi")
  LEAF (TpImp,      "tpImp")
  LEAF (TpEmis,     "tpEmis")
  LEAF (CDV,        "cDV")
  LEAF (TpAmb,      "tpAmb")
  LEAF (TpCTe,      "tpCTe")
  LEAF (ProcEmi,    "procEmi")
  LEAF (VerProc,    "verProc")
  LEAF (RefCTE,     "refCTE")
  LEAF (CMunEmi,    "cMunEmi")
  LEAF (XMunEmi,    "xMunEmi")
  LEAF (UFEmi,      "UFEmi")
  LEAF (Modal,      "modal")
  LEAF (TpServ,     "tpServ")
  LEAF (CMunIni,    "cMunIni")
  LEAF (XMunIni,    "xMunIni")
  LEAF (UFIni,      "UFIni")
  LEAF (CMunFim,    "cMunFim")
  LEAF (XMunFim,    "xMunFim")
  LEAF (UFFim,      "UFFim")
  LEAF (Retira,     "retira")
  LEAF (XDetRetira, "xDetRetira")
  CHILD(Toma03,     "toma03", Toma03)
  CHILD(Toma4,      "toma4",  Toma4)
END_CLASS

CLASS(Toma03)
  LEAF (Toma, "toma")
END_CLASS

CLASS(Toma4)
  LEAF (Toma,      "toma")
  LEAF (CNPJ,      "CNPJ")
  LEAF (CPF,       "CPF")
  LEAF (IE,        "IE")
  LEAF (XNome,     "xNome")
  LEAF (XFant,     "xFant")
  LEAF (Fone,      "fone")
  CHILD(EnderToma, "enderToma", TEndereco)
END_CLASS

// Schema type TEndereco: enderToma here, the party addresses of cte_v102_parties.h.
CLASS(TEndereco)
  LEAF (XLgr,    "xLgr")
  LEAF (Nro,     "nro")
  LEAF (XCpl,    "xCpl")
  LEAF (XBairro, "xBairro")
  LEAF (CMun,    "cMun")
  LEAF (XMun,    "xMun")
  LEAF (CEP,     "CEP")
  LEAF (UF,      "UF")
  LEAF (CPais,   "cPais")
  LEAF (XPais,   "xPais")
END_CLASS

// ObsCont and ObsFisco are single children: only the first of each is read.
CLASS(Compl)
  LEAF (XCaracAd,  "xCaracAd")
  LEAF (XCaracSer, "xCaracSer")
  LEAF (XEmi,      "xEmi")
  CHILD(Fluxo,     "fluxo",    Fluxo)
  CHILD(Entrega,   "Entrega",  Entrega)
  LEAF (OrigCalc,  "origCalc")
  LEAF (DestCalc,  "destCalc")
  LEAF (XObs,      "xObs")
  CHILD(ObsCont,   "ObsCont",  ObsCont)
  CHILD(ObsFisco,  "ObsFisco", ObsFisco)
END_CLASS

CLASS(Fluxo)
  LEAF (XOrig, "xOrig")
  LIST (Pass,  "pass", Pass)
  LEAF (XDest, "xDest")
  LEAF (XRota, "xRota")
END_CLASS

CLASS(Pass)
  LEAF (XPass, "xPass")
END_CLASS

// The three date groups and the three time groups are independent members.
CLASS(Entrega)
  CHILD(SemData,   "semData",   SemData)
  CHILD(ComData,   "comData",   ComData)
  CHILD(NoPeriodo, "noPeriodo", NoPeriodo)
  CHILD(SemHora,   "semHora",   SemHora)
  CHILD(ComHora,   "comHora",   ComHora)
  CHILD(NoInter,   "noInter",   NoInter)
END_CLASS

CLASS(SemData)
  LEAF (TpPer, "tpPer")
END_CLASS

CLASS(ComData)
  LEAF (TpPer, "tpPer")
  LEAF (DProg, "dProg")
END_CLASS

CLASS(NoPeriodo)
  LEAF (TpPer, "tpPer")
  LEAF (DIni,  "dIni")
  LEAF (DFim,  "dFim")
END_CLASS

CLASS(SemHora)
  LEAF (TpHor, "tpHor")
END_CLASS

CLASS(ComHora)
  LEAF (TpHor, "tpHor")
  LEAF (HProg, "hProg")
END_CLASS

// Spelled tphor here, unlike tpHor of semHora and comHora.
CLASS(NoInter)
  LEAF (Tphor, "tphor")
  LEAF (HIni,  "hIni")
  LEAF (HFim,  "hFim")
END_CLASS

CLASS(ObsCont)
  ATTR (XCampo, "xCampo")
  LEAF (XTexto, "xTexto")
END_CLASS

CLASS(ObsFisco)
  ATTR (XCampo, "xCampo")
  LEAF (XTexto, "xTexto")
END_CLASS

// The Signature under CTe: the shared XML-signature family, as classes of
// this unit. Like every member it is looked up in the CT-e namespace, so a
// Signature in the XML-signature namespace is not the one it reads.
#include "common/xml/signature_family.inc"

}  // namespace cte_v102

#include "common/xml/binding_end.h"
