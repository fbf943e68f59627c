// cte_v102, header 5 of 7: the road modal rodo of a normal CT-e, with the
// CTRB reference, the collection order occ and its issuer, the toll voucher
// valePed with its devices, and the vehicles (with owners), seals and drivers.
// Include dacte/cte_v102.h.
//
// occ is a single child in this layout: a second occ is never read.
#pragma once

#include "common/xml/binding_begin.h"

namespace cte_v102 {

DECLARE(Rodo) DECLARE(CTRB) DECLARE(Occ) DECLARE(EmiOcc) DECLARE(ValePed)
DECLARE(Disp) DECLARE_LIST(Disp) DECLARE(Veic) DECLARE_LIST(Veic) DECLARE(Prop)
DECLARE(LacRodo) DECLARE_LIST(LacRodo) DECLARE(Moto) DECLARE_LIST(Moto)

// LEAF(suffix, element)  CHILD(suffix, element, class)
// LIST(suffix, item element, item class)

CLASS(Rodo)
  LEAF (RNTRC,   "RNTRC")
  LEAF (DPrev,   "dPrev")
  LEAF (Lota,    "lota")
  CHILD(CTRB,    "CTRB",    CTRB)
  CHILD(Occ,     "occ",     Occ)
  CHILD(ValePed, "valePed", ValePed)
  LIST (Veic,    "veic",    Veic)
  LIST (LacRodo, "lacRodo", LacRodo)
  LIST (Moto,    "moto",    Moto)
END_CLASS

CLASS(CTRB)
  LEAF (Serie, "serie")
  LEAF (NCTRB, "nCTRB")
END_CLASS

CLASS(Occ)
  LEAF (Serie,  "serie")
  LEAF (NOcc,   "nOcc")
  LEAF (DEmi,   "dEmi")
  CHILD(EmiOcc, "emiOcc", EmiOcc)
END_CLASS

CLASS(EmiOcc)
  LEAF (CNPJ, "CNPJ")
  LEAF (CInt, "cInt")
  LEAF (IE,   "IE")
  LEAF (UF,   "UF")
  LEAF (Fone, "fone")
END_CLASS

CLASS(ValePed)
  LEAF (NroRE,     "nroRE")
  LEAF (VTValePed, "vTValePed")
  LEAF (RespPg,    "respPg")
  LIST (Disp,      "disp", Disp)
END_CLASS

CLASS(Disp)
  LEAF (TpDisp, "tpDisp")
  LEAF (XEmp,   "xEmp")
  LEAF (DVig,   "dVig")
  LEAF (NDisp,  "nDisp")
  LEAF (NCompC, "nCompC")
END_CLASS

CLASS(Veic)
  LEAF (CInt,    "cInt")
  LEAF (RENAVAM, "RENAVAM")
  LEAF (Placa,   "placa")
  LEAF (Tara,    "tara")
  LEAF (CapKG,   "capKG")
  LEAF (CapM3,   "capM3")
  LEAF (TpProp,  "tpProp")
  LEAF (TpVeic,  "tpVeic")
  LEAF (TpRod,   "tpRod")
  LEAF (TpCar,   "tpCar")
  LEAF (UF,      "UF")
  CHILD(Prop,    "prop", Prop)
END_CLASS

// The vehicle's owner: CPF comes before CNPJ here.
CLASS(Prop)
  LEAF (CPF,    "CPF")
  LEAF (CNPJ,   "CNPJ")
  LEAF (RNTRC,  "RNTRC")
  LEAF (XNome,  "xNome")
  LEAF (IE,     "IE")
  LEAF (UF,     "UF")
  LEAF (TpProp, "tpProp")
END_CLASS

CLASS(LacRodo)
  LEAF (NLacre, "nLacre")
END_CLASS

CLASS(Moto)
  LEAF (XNome, "xNome")
  LEAF (CPF,   "CPF")
END_CLASS

}  // namespace cte_v102

#include "common/xml/binding_end.h"
