// CT-e 3.00 binding: the value of the service vPrest with its components and
// the taxes imp: the ICMS group (schema type TImp) with its seven tax
// situations, and the ICMS shared with the state where the service ends.
//
// The schema allows exactly one tax situation inside ICMS; the seven are
// plain children here, and whichever the caller reaches is written.
#pragma once

#include "builders/cte/cte_v300_types.h"

#include "common/xml/binding_begin.h"

namespace cte_v300 {

// LEAF(suffix, element)  CHILD/LIST(suffix, element, class)
CLASS(VPrest)
  LEAF (VTPrest,       "vTPrest")
  LEAF (VRec,          "vRec")
  LIST (Comp,          "Comp",        Comp)
END_CLASS

CLASS(Comp)
  LEAF (XNome,         "xNome")
  LEAF (VComp,         "vComp")
END_CLASS

CLASS(Imp)
  CHILD(ICMS,          "ICMS",        TImp)
  LEAF (VTotTrib,      "vTotTrib")
  LEAF (InfAdFisco,    "infAdFisco")
  CHILD(ICMSUFFim,     "ICMSUFFim",   ICMSUFFim)
END_CLASS

CLASS(TImp)  // ICMS
  CHILD(ICMS00,        "ICMS00",      ICMS00)
  CHILD(ICMS20,        "ICMS20",      ICMS20)
  CHILD(ICMS45,        "ICMS45",      ICMS45)
  CHILD(ICMS60,        "ICMS60",      ICMS60)
  CHILD(ICMS90,        "ICMS90",      ICMS90)
  CHILD(ICMSOutraUF,   "ICMSOutraUF", ICMSOutraUF)
  CHILD(ICMSSN,        "ICMSSN",      ICMSSN)
END_CLASS

CLASS(ICMS00)
  LEAF (CST,           "CST")
  LEAF (VBC,           "vBC")
  LEAF (PICMS,         "pICMS")
  LEAF (VICMS,         "vICMS")
END_CLASS

CLASS(ICMS20)
  LEAF (CST,           "CST")
  LEAF (PRedBC,        "pRedBC")
  LEAF (VBC,           "vBC")
  LEAF (PICMS,         "pICMS")
  LEAF (VICMS,         "vICMS")
END_CLASS

CLASS(ICMS45)
  LEAF (CST,           "CST")
END_CLASS

CLASS(ICMS60)
  LEAF (CST,           "CST")
  LEAF (VBCSTRet,      "vBCSTRet")
  LEAF (VICMSSTRet,    "vICMSSTRet")
  LEAF (PICMSSTRet,    "pICMSSTRet")
  LEAF (VCred,         "vCred")
END_CLASS

CLASS(ICMS90)
  LEAF (CST,           "CST")
  LEAF (PRedBC,        "pRedBC")
  LEAF (VBC,           "vBC")
  LEAF (PICMS,         "pICMS")
  LEAF (VICMS,         "vICMS")
  LEAF (VCred,         "vCred")
END_CLASS

CLASS(ICMSOutraUF)
  LEAF (CST,           "CST")
  LEAF (PRedBCOutraUF, "pRedBCOutraUF")
  LEAF (VBCOutraUF,    "vBCOutraUF")
  LEAF (PICMSOutraUF,  "pICMSOutraUF")
  LEAF (VICMSOutraUF,  "vICMSOutraUF")
END_CLASS

CLASS(ICMSSN)
  LEAF (CST,           "CST")
  LEAF (IndSN,         "indSN")
END_CLASS

CLASS(ICMSUFFim)
  LEAF (VBCUFFim,      "vBCUFFim")
  LEAF (PFCPUFFim,     "pFCPUFFim")
  LEAF (PICMSUFFim,    "pICMSUFFim")
  LEAF (PICMSInter,    "pICMSInter")
  LEAF (VFCPUFFim,     "vFCPUFFim")
  LEAF (VICMSUFFim,    "vICMSUFFim")
  LEAF (VICMSUFIni,    "vICMSUFIni")
END_CLASS

}  // namespace cte_v300

#include "common/xml/binding_end.h"
