// cte_v102, header 4 of 7: the normal CT-e group infCTeNorm with the cargo
// (infCarga, infQ), containers (contQt, lacContQt), previous transport
// documents (docAnt down to idDocAntPap and idDocAntEle) and insurance (seg).
// The modal groups it holds are bound in cte_v102_road.h and
// cte_v102_modals.h. Include dacte/cte_v102.h.
//
// Unlike layout 3.00 the cargo value is vMerc (seg has a vMerc of its own)
// and the key of an electronic previous document is chave.
#pragma once

#include "common/xml/binding_begin.h"

namespace cte_v102 {

DECLARE(InfCTeNorm) DECLARE(InfCarga) DECLARE(InfQ) DECLARE_LIST(InfQ)
DECLARE(ContQt) DECLARE_LIST(ContQt) DECLARE(LacContQt) DECLARE_LIST(LacContQt)
DECLARE(DocAnt) DECLARE(EmiDocAnt) DECLARE(IdDocAnt) DECLARE_LIST(IdDocAnt)
DECLARE(IdDocAntPap) DECLARE_LIST(IdDocAntPap) DECLARE(IdDocAntEle) DECLARE_LIST(IdDocAntEle)
DECLARE(Seg) DECLARE_LIST(Seg)

// Bound in cte_v102_road.h and cte_v102_modals.h.
DECLARE(Rodo) DECLARE(Aereo) DECLARE(Aquav) DECLARE(Ferrov) DECLARE(Duto)
DECLARE(Peri) DECLARE(VeicNovos)

// LEAF(suffix, element)  CHILD(suffix, element, class)
// LIST(suffix, item element, item class)
// COLLECTION(class, item element) with ITEMS(item suffix, item class)

CLASS(InfCTeNorm)
  CHILD(InfCarga,  "infCarga",  InfCarga)
  LIST (ContQt,    "contQt",    ContQt)
  CHILD(DocAnt,    "docAnt",    DocAnt)
  LIST (Seg,       "seg",       Seg)
  CHILD(Rodo,      "rodo",      Rodo)
  CHILD(Aereo,     "aereo",     Aereo)
  CHILD(Aquav,     "aquav",     Aquav)
  CHILD(Ferrov,    "ferrov",    Ferrov)
  CHILD(Duto,      "duto",      Duto)
  LIST (Peri,      "peri",      Peri)
  LIST (VeicNovos, "veicNovos", VeicNovos)
END_CLASS

CLASS(InfCarga)
  LEAF (VMerc,   "vMerc")
  LEAF (ProPred, "proPred")
  LEAF (XOutCat, "xOutCat")
  LIST (InfQ,    "infQ", InfQ)
END_CLASS

CLASS(InfQ)
  LEAF (CUnid,  "cUnid")
  LEAF (TpMed,  "tpMed")
  LEAF (QCarga, "qCarga")
END_CLASS

CLASS(ContQt)
  LEAF (NCont,     "nCont")
  LIST (LacContQt, "lacContQt", LacContQt)
  LEAF (DPrev,     "dPrev")
END_CLASS

CLASS(LacContQt)
  LEAF (NLacre, "nLacre")
END_CLASS

// docAnt holds nothing but its emiDocAnt items: the element is the list.
COLLECTION(DocAnt, "emiDocAnt")
  ITEMS(EmiDocAnt, EmiDocAnt)
END_CLASS

CLASS(EmiDocAnt)
  LEAF (CNPJ,     "CNPJ")
  LEAF (CPF,      "CPF")
  LEAF (IE,       "IE")
  LEAF (UF,       "UF")
  LEAF (XNome,    "xNome")
  LIST (IdDocAnt, "idDocAnt", IdDocAnt)
END_CLASS

CLASS(IdDocAnt)
  LIST (IdDocAntPap, "idDocAntPap", IdDocAntPap)
  LIST (IdDocAntEle, "idDocAntEle", IdDocAntEle)
END_CLASS

CLASS(IdDocAntPap)
  LEAF (TpDoc,  "tpDoc")
  LEAF (Serie,  "serie")
  LEAF (Subser, "subser")
  LEAF (NDoc,   "nDoc")
  LEAF (DEmi,   "dEmi")
END_CLASS

CLASS(IdDocAntEle)
  LEAF (Chave, "chave")
END_CLASS

CLASS(Seg)
  LEAF (RespSeg, "respSeg")
  LEAF (XSeg,    "xSeg")
  LEAF (NApol,   "nApol")
  LEAF (NAver,   "nAver")
  LEAF (VMerc,   "vMerc")
END_CLASS

}  // namespace cte_v102

#include "common/xml/binding_end.h"
