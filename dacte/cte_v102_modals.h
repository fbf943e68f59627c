// cte_v102, header 6 of 7: the other modal groups of a normal CT-e and the
// records beside them: pipeline duto, dangerous goods peri and new vehicles
// veicNovos (repeated directly under infCTeNorm), water aquav, rail ferrov
// and air aereo. Include dacte/cte_v102.h.
//
// Rail wagons occur twice with separate classes: detVagDCL inside each DCL
// and detVag directly under ferrov; each seal and container list binds its
// own element name even where the members are the same.
#pragma once

#include "common/xml/binding_begin.h"

namespace cte_v102 {

DECLARE(Duto) DECLARE(Peri) DECLARE_LIST(Peri) DECLARE(VeicNovos) DECLARE_LIST(VeicNovos)
DECLARE(Aquav) DECLARE(Lacre) DECLARE_LIST(Lacre)
DECLARE(Ferrov) DECLARE(FerroSub) DECLARE(TEnderFer) DECLARE(DCL) DECLARE_LIST(DCL)
DECLARE(DetVagDCL) DECLARE_LIST(DetVagDCL) DECLARE(LacDetVagDCL) DECLARE_LIST(LacDetVagDCL)
DECLARE(ContDCL) DECLARE_LIST(ContDCL) DECLARE(DetVag) DECLARE_LIST(DetVag)
DECLARE(LacDetVag) DECLARE_LIST(LacDetVag) DECLARE(ContVag) DECLARE_LIST(ContVag)
DECLARE(Aereo) DECLARE(Tarifa)

// LEAF(suffix, element)  CHILD(suffix, element, class)
// LIST(suffix, item element, item class)

// Pipeline, dangerous goods, new vehicles.

CLASS(Duto)
  LEAF (VTar, "vTar")
END_CLASS

CLASS(Peri)
  LEAF (Clas,         "clas")
  LEAF (NONU,         "nONU")
  LEAF (Emb,          "emb")
  LEAF (XNomeAE,      "xNomeAE")
  LEAF (QQuantLimite, "qQuantLimite")
END_CLASS

CLASS(VeicNovos)
  LEAF (Chassi, "chassi")
  LEAF (CCor,   "cCor")
  LEAF (XCor,   "xCor")
  LEAF (CMod,   "cMod")
  LEAF (VUnit,  "vUnit")
  LEAF (VFrete, "vFrete")
END_CLASS

// Water.

CLASS(Aquav)
  LEAF (VPrest,   "vPrest")
  LEAF (VAFRMM,   "vAFRMM")
  LEAF (NBooking, "nBooking")
  LEAF (NCtrl,    "nCtrl")
  LEAF (XNavio,   "xNavio")
  LEAF (NViag,    "nViag")
  LEAF (Direc,    "direc")
  LEAF (PrtEmb,   "prtEmb")
  LEAF (PrtTrans, "prtTrans")
  LEAF (PrtDest,  "prtDest")
  LEAF (TpNav,    "tpNav")
  LEAF (Irin,     "irin")
  LIST (Lacre,    "lacre", Lacre)
END_CLASS

CLASS(Lacre)
  LEAF (NLacre, "nLacre")
END_CLASS

// Rail.

CLASS(Ferrov)
  LEAF (TpTraf,   "tpTraf")
  LEAF (Fluxo,    "fluxo")
  LEAF (IdTrem,   "idTrem")
  LEAF (VFrete,   "vFrete")
  CHILD(FerroSub, "ferroSub", FerroSub)
  LIST (DCL,      "DCL",      DCL)
  LIST (DetVag,   "detVag",   DetVag)
END_CLASS

CLASS(FerroSub)
  LEAF (CNPJ,       "CNPJ")
  LEAF (CInt,       "cInt")
  LEAF (IE,         "IE")
  LEAF (XNome,      "xNome")
  CHILD(EnderFerro, "enderFerro", TEnderFer)
END_CLASS

// Schema type TEnderFer of enderFerro: no phone, no country.
CLASS(TEnderFer)
  LEAF (XLgr,    "xLgr")
  LEAF (Nro,     "nro")
  LEAF (XCpl,    "xCpl")
  LEAF (XBairro, "xBairro")
  LEAF (CMun,    "cMun")
  LEAF (XMun,    "xMun")
  LEAF (CEP,     "CEP")
  LEAF (UF,      "UF")
END_CLASS

CLASS(DCL)
  LEAF (Serie,     "serie")
  LEAF (NDCL,      "nDCL")
  LEAF (DEmi,      "dEmi")
  LEAF (QVag,      "qVag")
  LEAF (PCalc,     "pCalc")
  LEAF (VTar,      "vTar")
  LEAF (VFrete,    "vFrete")
  LEAF (VSAcess,   "vSAcess")
  LEAF (VTServ,    "vTServ")
  LEAF (IdTrem,    "idTrem")
  LIST (DetVagDCL, "detVagDCL", DetVagDCL)
END_CLASS

CLASS(DetVagDCL)
  LEAF (NVag,         "nVag")
  LEAF (Cap,          "cap")
  LEAF (TpVag,        "tpVag")
  LEAF (PesoR,        "pesoR")
  LEAF (PesoBC,       "pesoBC")
  LIST (LacDetVagDCL, "lacDetVagDCL", LacDetVagDCL)
  LIST (ContDCL,      "contDCL",      ContDCL)
END_CLASS

CLASS(LacDetVagDCL)
  LEAF (NLacre, "nLacre")
END_CLASS

CLASS(ContDCL)
  LEAF (NCont, "nCont")
  LEAF (DPrev, "dPrev")
END_CLASS

CLASS(DetVag)
  LEAF (NVag,      "nVag")
  LEAF (Cap,       "cap")
  LEAF (TpVag,     "tpVag")
  LEAF (PesoR,     "pesoR")
  LEAF (PesoBC,    "pesoBC")
  LIST (LacDetVag, "lacDetVag", LacDetVag)
  LIST (ContVag,   "contVag",   ContVag)
END_CLASS

CLASS(LacDetVag)
  LEAF (NLacre, "nLacre")
END_CLASS

CLASS(ContVag)
  LEAF (NCont, "nCont")
  LEAF (DPrev, "dPrev")
END_CLASS

// Air.

CLASS(Aereo)
  LEAF (NMinu,   "nMinu")
  LEAF (NOCA,    "nOCA")
  LEAF (DPrev,   "dPrev")
  LEAF (XLAgEmi, "xLAgEmi")
  LEAF (CIATA,   "cIATA")
  CHILD(Tarifa,  "tarifa", Tarifa)
END_CLASS

CLASS(Tarifa)
  LEAF (Trecho, "trecho")
  LEAF (CL,     "CL")
  LEAF (CTar,   "cTar")
  LEAF (VTar,   "vTar")
END_CLASS

}  // namespace cte_v102

#include "common/xml/binding_end.h"
