// CT-e 3.00 binding: the normal CT-e group infCTeNorm, its cargo infCarga
// and the documents carried infDoc (NF, NF-e, other documents), each with
// its load units, transport units and their seals. The other children of
// infCTeNorm are in cte_v300_prev.h and cte_v300_billing.h.
//
// The load units and the transport units of a document are a choice in the
// schema; both lists are offered and whatever the caller adds is written.
#pragma once

#include "builders/cte/cte_v300_types.h"

#include "common/xml/binding_begin.h"

namespace cte_v300 {

// LEAF(suffix, element)  CHILD/LIST(suffix, element, class)
CLASS(InfCTeNorm)
  CHILD(InfCarga,       "infCarga",       InfCarga)
  CHILD(InfDoc,         "infDoc",         InfDoc)
  CHILD(DocAnt,         "docAnt",         DocAnt)
  CHILD(InfModal,       "infModal",       InfModal)
  LIST (VeicNovos,      "veicNovos",      VeicNovos)
  CHILD(Cobr,           "cobr",           Cobr)
  CHILD(InfCteSub,      "infCteSub",      InfCteSub)
  CHILD(InfGlobalizado, "infGlobalizado", InfGlobalizado)
  CHILD(InfServVinc,    "infServVinc",    InfServVinc)
END_CLASS

CLASS(InfCarga)
  LEAF (VCarga,         "vCarga")
  LEAF (ProPred,        "proPred")
  LEAF (XOutCat,        "xOutCat")
  LIST (InfQ,           "infQ",           InfQ)
  LEAF (VCargaAverb,    "vCargaAverb")
END_CLASS

CLASS(InfQ)
  LEAF (CUnid,          "cUnid")
  LEAF (TpMed,          "tpMed")
  LEAF (QCarga,         "qCarga")
END_CLASS

CLASS(InfDoc)
  LIST (InfNF,          "infNF",          InfNF)
  LIST (InfNFe,         "infNFe",         InfNFe)
  LIST (InfOutros,      "infOutros",      InfOutros)
END_CLASS

CLASS(InfNF)
  LEAF (NRoma,          "nRoma")
  LEAF (NPed,           "nPed")
  LEAF (Mod,            "mod")
  LEAF (Serie,          "serie")
  LEAF (NDoc,           "nDoc")
  LEAF (DEmi,           "dEmi")
  LEAF (VBC,            "vBC")
  LEAF (VICMS,          "vICMS")
  LEAF (VBCST,          "vBCST")
  LEAF (VST,            "vST")
  LEAF (VProd,          "vProd")
  LEAF (VNF,            "vNF")
  LEAF (NCFOP,          "nCFOP")
  LEAF (NPeso,          "nPeso")
  LEAF (PIN,            "PIN")
  LEAF (DPrev,          "dPrev")
  LIST (InfUnidCarga,   "infUnidCarga",   TUnidCarga)
  LIST (InfUnidTransp,  "infUnidTransp",  TUnidadeTransp)
END_CLASS

CLASS(InfNFe)
  LEAF (Chave,          "chave")
  LEAF (PIN,            "PIN")
  LEAF (DPrev,          "dPrev")
  LIST (InfUnidCarga,   "infUnidCarga",   TUnidCarga)
  LIST (InfUnidTransp,  "infUnidTransp",  TUnidadeTransp)
END_CLASS

CLASS(InfOutros)
  LEAF (TpDoc,          "tpDoc")
  LEAF (DescOutros,     "descOutros")
  LEAF (NDoc,           "nDoc")
  LEAF (DEmi,           "dEmi")
  LEAF (VDocFisc,       "vDocFisc")
  LEAF (DPrev,          "dPrev")
  LIST (InfUnidCarga,   "infUnidCarga",   TUnidCarga)
  LIST (InfUnidTransp,  "infUnidTransp",  TUnidadeTransp)
END_CLASS

CLASS(TUnidCarga)  // each infUnidCarga, below a document or a transport unit
  LEAF (TpUnidCarga,    "tpUnidCarga")
  LEAF (IdUnidCarga,    "idUnidCarga")
  LIST (LacUnidCarga,   "lacUnidCarga",   LacUnidCarga)
  LEAF (QtdRat,         "qtdRat")
END_CLASS

CLASS(LacUnidCarga)
  LEAF (NLacre,         "nLacre")
END_CLASS

CLASS(TUnidadeTransp)  // each infUnidTransp
  LEAF (TpUnidTransp,   "tpUnidTransp")
  LEAF (IdUnidTransp,   "idUnidTransp")
  LIST (LacUnidTransp,  "lacUnidTransp",  LacUnidTransp)
  LIST (InfUnidCarga,   "infUnidCarga",   TUnidCarga)
  LEAF (QtdRat,         "qtdRat")
END_CLASS

CLASS(LacUnidTransp)
  LEAF (NLacre,         "nLacre")
END_CLASS

}  // namespace cte_v300

#include "common/xml/binding_end.h"
