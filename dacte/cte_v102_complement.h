// cte_v102, header 7 of 7: the blocks of a complement CT-e (infCteComp, with
// the complemented value vPresComp and tax impComp), of an annulment
// (infCteAnuEnt) and of a substitute CT-e (infAdCteSub with refNF).
// Include dacte/cte_v102.h.
//
// The value and tax classes mirror those of vPrest and imp under other
// element names (vPresComp without a t, compComp, ICMSComp, CSTnnComp), and
// CST80Comp ends with vRec where CST80 has vCred. The key is chCte in the
// annulment but chCTe in the substitution.
#pragma once

#include "common/xml/binding_begin.h"

namespace cte_v102 {

DECLARE(InfCteComp) DECLARE(VPresComp) DECLARE(CompComp) DECLARE_LIST(CompComp)
DECLARE(ImpComp) DECLARE(ICMSComp) DECLARE(CST00Comp) DECLARE(CST20Comp)
DECLARE(CST45Comp) DECLARE(CST80Comp) DECLARE(CST81Comp) DECLARE(CST90Comp)
DECLARE(InfCteAnuEnt) DECLARE(InfAdCteSub) DECLARE(RefNF)

// LEAF(suffix, element)  CHILD(suffix, element, class)
// LIST(suffix, item element, item class)

CLASS(InfCteComp)
  LEAF (Chave,     "chave")
  CHILD(VPresComp, "vPresComp", VPresComp)
  CHILD(ImpComp,   "impComp",   ImpComp)
END_CLASS

CLASS(VPresComp)
  LEAF (VTPrest,  "vTPrest")
  LIST (CompComp, "compComp", CompComp)
END_CLASS

CLASS(CompComp)
  LEAF (XNome, "xNome")
  LEAF (VComp, "vComp")
END_CLASS

CLASS(ImpComp)
  CHILD(ICMSComp,   "ICMSComp", ICMSComp)
  LEAF (InfAdFisco, "infAdFisco")
END_CLASS

CLASS(ICMSComp)
  CHILD(CST00Comp, "CST00Comp", CST00Comp)
  CHILD(CST20Comp, "CST20Comp", CST20Comp)
  CHILD(CST45Comp, "CST45Comp", CST45Comp)
  CHILD(CST80Comp, "CST80Comp", CST80Comp)
  CHILD(CST81Comp, "CST81Comp", CST81Comp)
  CHILD(CST90Comp, "CST90Comp", CST90Comp)
END_CLASS

CLASS(CST00Comp)
  LEAF (CST,    "CST")
  LEAF (VBC,    "vBC")
  LEAF (PICMS,  "pICMS")
  LEAF (VICMS,  "vICMS")
END_CLASS

CLASS(CST20Comp)
  LEAF (CST,    "CST")
  LEAF (PRedBC, "pRedBC")
  LEAF (VBC,    "vBC")
  LEAF (PICMS,  "pICMS")
  LEAF (VICMS,  "vICMS")
END_CLASS

CLASS(CST45Comp)
  LEAF (CST,    "CST")
END_CLASS

CLASS(CST80Comp)
  LEAF (CST,    "CST")
  LEAF (VBC,    "vBC")
  LEAF (PICMS,  "pICMS")
  LEAF (VICMS,  "vICMS")
  LEAF (VRec,   "vRec")
END_CLASS

CLASS(CST81Comp)
  LEAF (CST,    "CST")
  LEAF (PRedBC, "pRedBC")
  LEAF (VBC,    "vBC")
  LEAF (PICMS,  "pICMS")
  LEAF (VICMS,  "vICMS")
END_CLASS

CLASS(CST90Comp)
  LEAF (CST,    "CST")
  LEAF (PRedBC, "pRedBC")
  LEAF (VBC,    "vBC")
  LEAF (PICMS,  "pICMS")
  LEAF (VICMS,  "vICMS")
  LEAF (VCred,  "vCred")
END_CLASS

CLASS(InfCteAnuEnt)
  LEAF (ChCte, "chCte")
  LEAF (DEmi,  "dEmi")
END_CLASS

// refNF is a single child: a second refNF is never read.
CLASS(InfAdCteSub)
  LEAF (ChCTe,  "chCTe")
  LEAF (RefCte, "refCte")
  LEAF (RefNFe, "refNFe")
  CHILD(RefNF,  "refNF", RefNF)
END_CLASS

CLASS(RefNF)
  LEAF (CNPJ,     "CNPJ")
  LEAF (Mod,      "mod")
  LEAF (Serie,    "serie")
  LEAF (Subserie, "subserie")
  LEAF (Nro,      "nro")
  LEAF (Valor,    "valor")
  LEAF (DEmi,     "dEmi")
END_CLASS

}  // namespace cte_v102

#include "common/xml/binding_end.h"
