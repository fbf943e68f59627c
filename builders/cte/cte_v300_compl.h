// CT-e 3.00 binding: the complement group compl (characteristics, flow of the
// cargo with its passage points, delivery schedule, observations).
//
// Entrega, ObsCont and ObsFisco begin with an upper-case letter in the schema.
// ObsCont and ObsFisco repeat in the schema but are single children here:
// their getters reach the first element of that name and create one when
// there is none. The schema lets Entrega hold one date group and one time
// group; here the six groups are plain children.
#pragma once

#include "builders/cte/cte_v300_types.h"

#include "common/xml/binding_begin.h"

namespace cte_v300 {

// ATTR(suffix, attribute)  LEAF(suffix, element)  CHILD/LIST(suffix, element, class)
CLASS(Compl)
  LEAF (XCaracAd,  "xCaracAd")
  LEAF (XCaracSer, "xCaracSer")
  LEAF (XEmi,      "xEmi")
  CHILD(Fluxo,     "fluxo",     Fluxo)
  CHILD(Entrega,   "Entrega",   Entrega)
  LEAF (OrigCalc,  "origCalc")
  LEAF (DestCalc,  "destCalc")
  LEAF (XObs,      "xObs")
  CHILD(ObsCont,   "ObsCont",   ObsCont)
  CHILD(ObsFisco,  "ObsFisco",  ObsFisco)
END_CLASS

CLASS(Fluxo)
  LEAF (XOrig,     "xOrig")
  LIST (Pass,      "pass",      Pass)
  LEAF (XDest,     "xDest")
  LEAF (XRota,     "xRota")
END_CLASS

CLASS(Pass)
  LEAF (XPass,     "xPass")
END_CLASS

CLASS(Entrega)
  CHILD(SemData,   "semData",   SemData)
  CHILD(ComData,   "comData",   ComData)
  CHILD(NoPeriodo, "noPeriodo", NoPeriodo)
  CHILD(SemHora,   "semHora",   SemHora)
  CHILD(ComHora,   "comHora",   ComHora)
  CHILD(NoInter,   "noInter",   NoInter)
END_CLASS

CLASS(SemData)
  LEAF (TpPer,     "tpPer")
END_CLASS

CLASS(ComData)
  LEAF (TpPer,     "tpPer")
  LEAF (DProg,     "dProg")
END_CLASS

CLASS(NoPeriodo)
  LEAF (TpPer,     "tpPer")
  LEAF (DIni,      "dIni")
  LEAF (DFim,      "dFim")
END_CLASS

CLASS(SemHora)
  LEAF (TpHor,     "tpHor")
END_CLASS

CLASS(ComHora)
  LEAF (TpHor,     "tpHor")
  LEAF (HProg,     "hProg")
END_CLASS

CLASS(NoInter)
  LEAF (TpHor,     "tpHor")
  LEAF (HIni,      "hIni")
  LEAF (HFim,      "hFim")
END_CLASS

CLASS(ObsCont)
  ATTR (XCampo,    "xCampo")
  LEAF (XTexto,    "xTexto")
END_CLASS

CLASS(ObsFisco)
  ATTR (XCampo,    "xCampo")
  LEAF (XTexto,    "xTexto")
END_CLASS

}  // namespace cte_v300

#include "common/xml/binding_end.h"
