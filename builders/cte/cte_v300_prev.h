// CT-e 3.00 binding: three children of infCTeNorm: the previous transport
// documents docAnt (issuers with their paper or electronic documents), the
// modal group infModal and the new vehicles carried veicNovos.
//
// docAnt holds nothing but its repeated emiDocAnt, so the element is itself
// the collection of its items. infModal binds only its version attribute: the
// binding offers no member for the modal document the schema places in it.
#pragma once

#include "builders/cte/cte_v300_types.h"

#include "common/xml/binding_begin.h"

namespace cte_v300 {

// ATTR(suffix, attribute)  LEAF(suffix, element)  LIST(suffix, element, item class)
// COLLECTION(class, item element) with ITEMS(item getter suffix, item class)
COLLECTION(DocAnt, "emiDocAnt")
  ITEMS(EmiDocAnt, EmiDocAnt)
END_CLASS

CLASS(EmiDocAnt)
  LEAF (CNPJ,        "CNPJ")
  LEAF (CPF,         "CPF")
  LEAF (IE,          "IE")
  LEAF (UF,          "UF")
  LEAF (XNome,       "xNome")
  LIST (IdDocAnt,    "idDocAnt",    IdDocAnt)
END_CLASS

// Paper and electronic documents are a choice in the schema; both lists are
// offered.
CLASS(IdDocAnt)
  LIST (IdDocAntPap, "idDocAntPap", IdDocAntPap)
  LIST (IdDocAntEle, "idDocAntEle", IdDocAntEle)
END_CLASS

CLASS(IdDocAntPap)
  LEAF (TpDoc,       "tpDoc")
  LEAF (Serie,       "serie")
  LEAF (Subser,      "subser")
  LEAF (NDoc,        "nDoc")
  LEAF (DEmi,        "dEmi")
END_CLASS

CLASS(IdDocAntEle)
  LEAF (ChCTe,       "chCTe")
END_CLASS

CLASS(InfModal)
  ATTR (VersaoModal, "versaoModal")
END_CLASS

CLASS(VeicNovos)
  LEAF (Chassi,      "chassi")
  LEAF (CCor,        "cCor")
  LEAF (XCor,        "xCor")
  LEAF (CMod,        "cMod")
  LEAF (VUnit,       "vUnit")
  LEAF (VFrete,      "vFrete")
END_CLASS

}  // namespace cte_v300

#include "common/xml/binding_end.h"
