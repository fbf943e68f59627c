// cte_v102, header 3 of 7: the value of the service vPrest with its components
// Comp, and the taxes imp with the six ICMS groups of this layout (CST00,
// CST20, CST45, CST80, CST81, CST90). The complement CT-e has twins of these
// under other names (cte_v102_complement.h). Include dacte/cte_v102.h.
#pragma once

#include "common/xml/binding_begin.h"

namespace cte_v102 {

DECLARE(VPrest) DECLARE(Comp) DECLARE_LIST(Comp) DECLARE(Imp) DECLARE(ICMS)
DECLARE(CST00) DECLARE(CST20) DECLARE(CST45) DECLARE(CST80) DECLARE(CST81) DECLARE(CST90)

// LEAF(suffix, element)  CHILD(suffix, element, class)
// LIST(suffix, item element, item class)

CLASS(VPrest)
  LEAF (VTPrest, "vTPrest")
  LEAF (VRec,    "vRec")
  LIST (Comp,    "Comp", Comp)
END_CLASS

CLASS(Comp)
  LEAF (XNome, "xNome")
  LEAF (VComp, "vComp")
END_CLASS

CLASS(Imp)
  CHILD(ICMS,       "ICMS", ICMS)
  LEAF (InfAdFisco, "infAdFisco")
END_CLASS

// One group per tax situation; the six are independent members.
CLASS(ICMS)
  CHILD(CST00, "CST00", CST00)
  CHILD(CST20, "CST20", CST20)
  CHILD(CST45, "CST45", CST45)
  CHILD(CST80, "CST80", CST80)
  CHILD(CST81, "CST81", CST81)
  CHILD(CST90, "CST90", CST90)
END_CLASS

CLASS(CST00)
  LEAF (CST,    "CST")
  LEAF (VBC,    "vBC")
  LEAF (PICMS,  "pICMS")
  LEAF (VICMS,  "vICMS")
END_CLASS

CLASS(CST20)
  LEAF (CST,    "CST")
  LEAF (PRedBC, "pRedBC")
  LEAF (VBC,    "vBC")
  LEAF (PICMS,  "pICMS")
  LEAF (VICMS,  "vICMS")
END_CLASS

CLASS(CST45)
  LEAF (CST,    "CST")
END_CLASS

CLASS(CST80)
  LEAF (CST,    "CST")
  LEAF (VBC,    "vBC")
  LEAF (PICMS,  "pICMS")
  LEAF (VICMS,  "vICMS")
  LEAF (VCred,  "vCred")
END_CLASS

CLASS(CST81)
  LEAF (CST,    "CST")
  LEAF (PRedBC, "pRedBC")
  LEAF (VBC,    "vBC")
  LEAF (PICMS,  "pICMS")
  LEAF (VICMS,  "vICMS")
END_CLASS

CLASS(CST90)
  LEAF (CST,    "CST")
  LEAF (PRedBC, "pRedBC")
  LEAF (VBC,    "vBC")
  LEAF (PICMS,  "pICMS")
  LEAF (VICMS,  "vICMS")
  LEAF (VCred,  "vCred")
END_CLASS

}  // namespace cte_v102

#include "common/xml/binding_end.h"
