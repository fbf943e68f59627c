// The binding unit cteModalRodoviario_v300: the road-modal document of a
// CT-e of layout 3.00, written by the CT-e program to a file of its own.
//
// occ repeats in the schema (up to ten collection orders) but is a single
// child here: its getter reaches the first occ and creates one when there is
// none, so a document written through this unit holds at most one.
#pragma once

#include "common/xml/node.h"

#include "common/xml/binding_begin.h"

namespace cteModalRodoviario_v300 {

DECLARE(Rodo) DECLARE(Occ) DECLARE(EmiOcc)

// LEAF(suffix, element)  CHILD(suffix, element, class)
CLASS(Rodo)
  LEAF (RNTRC,  "RNTRC")
  CHILD(Occ,    "occ",    Occ)
END_CLASS

CLASS(Occ)
  LEAF (Serie,  "serie")
  LEAF (NOcc,   "nOcc")
  LEAF (DEmi,   "dEmi")
  CHILD(EmiOcc, "emiOcc", EmiOcc)
END_CLASS

CLASS(EmiOcc)
  LEAF (CNPJ,   "CNPJ")
  LEAF (CInt,   "cInt")
  LEAF (IE,     "IE")
  LEAF (UF,     "UF")
  LEAF (Fone,   "fone")
END_CLASS

inline constexpr const char* TargetNamespace = xmlb::kCteNamespace;

// A new document: the declaration with version "1.0" and an empty rodo that
// declares the CT-e namespace as its default. The unit's only root function.
inline IXMLRodo Newrodo() { return xmlb::NewRoot<TXMLRodo>("rodo", TargetNamespace); }

}  // namespace cteModalRodoviario_v300

#include "common/xml/binding_end.h"
