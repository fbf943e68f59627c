// CT-e 3.00 binding: the last four children of infCTeNorm: billing cobr
// (invoice and instalments), the substitute CT-e infCteSub with the
// reference to a document of the taker, the globalized CT-e's observation
// and the linked multimodal services infServVinc.
//
// infServVinc holds nothing but its repeated infCTeMultimodal, so the element
// is itself the collection of its items. The key leaf of infCteSub is chCte,
// with a lower-case e, as the schema spells it.
#pragma once

#include "builders/cte/cte_v300_types.h"

#include "common/xml/binding_begin.h"

namespace cte_v300 {

// LEAF(suffix, element)  CHILD/LIST(suffix, element, class)
// COLLECTION(class, item element) with ITEMS(item getter suffix, item class)
CLASS(Cobr)
  CHILD(Fat,             "fat",       Fat)
  LIST (Dup,             "dup",       Dup)
END_CLASS

CLASS(Fat)
  LEAF (NFat,            "nFat")
  LEAF (VOrig,           "vOrig")
  LEAF (VDesc,           "vDesc")
  LEAF (VLiq,            "vLiq")
END_CLASS

CLASS(Dup)
  LEAF (NDup,            "nDup")
  LEAF (DVenc,           "dVenc")
  LEAF (VDup,            "vDup")
END_CLASS

// refCteAnu and tomaICMS are a choice in the schema, as are the three
// references of tomaICMS; all are plain members here.
CLASS(InfCteSub)
  LEAF (ChCte,           "chCte")
  LEAF (RefCteAnu,       "refCteAnu")
  CHILD(TomaICMS,        "tomaICMS",  TomaICMS)
  LEAF (IndAlteraToma,   "indAlteraToma")
END_CLASS

CLASS(TomaICMS)
  LEAF (RefNFe,          "refNFe")
  CHILD(RefNF,           "refNF",     RefNF)
  LEAF (RefCte,          "refCte")
END_CLASS

CLASS(RefNF)
  LEAF (CNPJ,            "CNPJ")
  LEAF (CPF,             "CPF")
  LEAF (Mod,             "mod")
  LEAF (Serie,           "serie")
  LEAF (Subserie,        "subserie")
  LEAF (Nro,             "nro")
  LEAF (Valor,           "valor")
  LEAF (DEmi,            "dEmi")
END_CLASS

CLASS(InfGlobalizado)
  LEAF (XObs,            "xObs")
END_CLASS

COLLECTION(InfServVinc, "infCTeMultimodal")
  ITEMS(InfCTeMultimodal, InfCTeMultimodal)
END_CLASS

CLASS(InfCTeMultimodal)
  LEAF (ChCTeMultimodal, "chCTeMultimodal")
END_CLASS

}  // namespace cte_v300

#include "common/xml/binding_end.h"
