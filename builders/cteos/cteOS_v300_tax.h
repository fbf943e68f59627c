// The tax groups of the CT-e OS binding (unit cteOS_v300): imp and everything
// below it. The six ICMS groups are plain alternatives: reaching one never
// removes another. Included by builders/cteos/cteOS_v300.h.
#pragma once

#include "common/xml/binding_begin.h"

namespace cteOS_v300 {

// Declares every class bound in this header: Imp, TImpOS, the six ICMS groups, ICMSUFFim and
// infTribFed. None of these groups has a LIST, so no DECLARE_LIST is needed. The element ICMS is
// bound to the class TImpOS. Code therefore reaches a tax group as the ICMS child of Imp, then as
// one of TImpOS's six children, each with its own CST leaf. The form's field table writes them
// through the paths infCte/imp/ICMS/ICMS00 to infCte/imp/ICMS/ICMSSN.
DECLARE(Imp) DECLARE(TImpOS)
DECLARE(ICMS00) DECLARE(ICMS20) DECLARE(ICMS45) DECLARE(ICMS90) DECLARE(ICMSOutraUF) DECLARE(ICMSSN)
DECLARE(ICMSUFFim) DECLARE(InfTribFed)

// LEAF(accessor suffix, element)      CHILD(accessor suffix, element, class)

CLASS(Imp)
  CHILD(ICMS,       "ICMS",       TImpOS)
  LEAF (VTotTrib,   "vTotTrib")
  LEAF (InfAdFisco, "infAdFisco")
  CHILD(ICMSUFFim,  "ICMSUFFim",  ICMSUFFim)
  CHILD(InfTribFed, "infTribFed", InfTribFed)
END_CLASS

CLASS(TImpOS)
  CHILD(ICMS00,      "ICMS00",      ICMS00)
  CHILD(ICMS20,      "ICMS20",      ICMS20)
  CHILD(ICMS45,      "ICMS45",      ICMS45)
  CHILD(ICMS90,      "ICMS90",      ICMS90)
  CHILD(ICMSOutraUF, "ICMSOutraUF", ICMSOutraUF)
  CHILD(ICMSSN,      "ICMSSN",      ICMSSN)
END_CLASS

CLASS(ICMS00)
  LEAF(CST,   "CST")
  LEAF(VBC,   "vBC")
  LEAF(PICMS, "pICMS")
  LEAF(VICMS, "vICMS")
END_CLASS

CLASS(ICMS20)
  LEAF(CST,    "CST")
  LEAF(PRedBC, "pRedBC")
  LEAF(VBC,    "vBC")
  LEAF(PICMS,  "pICMS")
  LEAF(VICMS,  "vICMS")
END_CLASS

CLASS(ICMS45)
  LEAF(CST, "CST")
END_CLASS

CLASS(ICMS90)
  LEAF(CST,    "CST")
  LEAF(PRedBC, "pRedBC")
  LEAF(VBC,    "vBC")
  LEAF(PICMS,  "pICMS")
  LEAF(VICMS,  "vICMS")
  LEAF(VCred,  "vCred")
END_CLASS

CLASS(ICMSOutraUF)
  LEAF(CST,           "CST")
  LEAF(PRedBCOutraUF, "pRedBCOutraUF")
  LEAF(VBCOutraUF,    "vBCOutraUF")
  LEAF(PICMSOutraUF,  "pICMSOutraUF")
  LEAF(VICMSOutraUF,  "vICMSOutraUF")
END_CLASS

CLASS(ICMSSN)
  LEAF(CST,   "CST")
  LEAF(IndSN, "indSN")
END_CLASS

CLASS(ICMSUFFim)
  LEAF(VBCUFFim,   "vBCUFFim")
  LEAF(PFCPUFFim,  "pFCPUFFim")
  LEAF(PICMSUFFim, "pICMSUFFim")
  LEAF(PICMSInter, "pICMSInter")
  LEAF(VFCPUFFim,  "vFCPUFFim")
  LEAF(VICMSUFFim, "vICMSUFFim")
  LEAF(VICMSUFIni, "vICMSUFIni")
END_CLASS

CLASS(InfTribFed)
  LEAF(VPIS,    "vPIS")
  LEAF(VCOFINS, "vCOFINS")
  LEAF(VIR,     "vIR")
  LEAF(VINSS,   "vINSS")
  LEAF(VCSLL,   "vCSLL")
END_CLASS

}  // namespace cteOS_v300

#include "common/xml/binding_end.h"
