// CT-e 3.00 binding: the five parties of a CT-e (issuer, sender, dispatcher,
// receiver, addressee) and the issuer's address type TEndeEmi, which ends
// with fone where the general TEndereco ends with the country.
//
// CNPJ and CPF are a choice in the schema; every party holds both leaves and
// writes whichever the caller sets.
#pragma once

#include "builders/cte/cte_v300_types.h"

#include "common/xml/binding_begin.h"

namespace cte_v300 {

// LEAF(suffix, element)  CHILD(suffix, element, class)
CLASS(Emit)
  LEAF (CNPJ,       "CNPJ")
  LEAF (CPF,        "CPF")
  LEAF (IE,         "IE")
  LEAF (IEST,       "IEST")
  LEAF (XNome,      "xNome")
  LEAF (XFant,      "xFant")
  CHILD(EnderEmit,  "enderEmit",  TEndeEmi)
  LEAF (CRT,        "CRT")
END_CLASS

CLASS(TEndeEmi)
  LEAF (XLgr,       "xLgr")
  LEAF (Nro,        "nro")
  LEAF (XCpl,       "xCpl")
  LEAF (XBairro,    "xBairro")
  LEAF (CMun,       "cMun")
  LEAF (XMun,       "xMun")
  LEAF (CEP,        "CEP")
  LEAF (UF,         "UF")
  LEAF (Fone,       "fone")
END_CLASS

CLASS(Rem)
  LEAF (CNPJ,       "CNPJ")
  LEAF (CPF,        "CPF")
  LEAF (IE,         "IE")
  LEAF (XNome,      "xNome")
  LEAF (XFant,      "xFant")
  LEAF (Fone,       "fone")
  CHILD(EnderReme,  "enderReme",  TEndereco)
  LEAF (Email,      "email")
END_CLASS

CLASS(Exped)
  LEAF (CNPJ,       "CNPJ")
  LEAF (CPF,        "CPF")
  LEAF (IE,         "IE")
  LEAF (XNome,      "xNome")
  LEAF (Fone,       "fone")
  CHILD(EnderExped, "enderExped", TEndereco)
  LEAF (Email,      "email")
END_CLASS

CLASS(Receb)
  LEAF (CNPJ,       "CNPJ")
  LEAF (CPF,        "CPF")
  LEAF (IE,         "IE")
  LEAF (XNome,      "xNome")
  LEAF (Fone,       "fone")
  CHILD(EnderReceb, "enderReceb", TEndereco)
  LEAF (Email,      "email")
END_CLASS

CLASS(Dest)
  LEAF (CNPJ,       "CNPJ")
  LEAF (CPF,        "CPF")
  LEAF (IE,         "IE")
  LEAF (XNome,      "xNome")
  LEAF (Fone,       "fone")
  LEAF (ISUF,       "ISUF")
  CHILD(EnderDest,  "enderDest",  TEndereco)
  LEAF (Email,      "email")
END_CLASS

}  // namespace cte_v300

#include "common/xml/binding_end.h"
