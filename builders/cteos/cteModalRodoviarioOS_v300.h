// The road-modal group of the CT-e OS, layout 3.00 (unit
// cteModalRodoviarioOS_v300): a document of its own with root rodoOS, which
// no binding links to the CT-e OS (its infModal carries only versaoModal).
// TXMLVeic and TXMLProp share names with cte_v102: qualify them where both
// units meet.
#pragma once

#include "common/xml/binding_begin.h"

namespace cteModalRodoviarioOS_v300 {

DECLARE(RodoOS) DECLARE(Veic) DECLARE(Prop) DECLARE(InfFretamento)

// LEAF(accessor suffix, element)      CHILD(accessor suffix, element, class)

CLASS(RodoOS)
  LEAF (TAF,            "TAF")
  LEAF (NroRegEstadual, "NroRegEstadual")
  CHILD(Veic,           "veic",          Veic)
  CHILD(InfFretamento,  "infFretamento", InfFretamento)
END_CLASS

CLASS(Veic)
  LEAF (Placa,   "placa")
  LEAF (RENAVAM, "RENAVAM")
  CHILD(Prop,    "prop", Prop)
  LEAF (UF,      "UF")
END_CLASS

CLASS(Prop)
  LEAF(CPF,            "CPF")
  LEAF(CNPJ,           "CNPJ")
  LEAF(TAF,            "TAF")
  LEAF(NroRegEstadual, "NroRegEstadual")
  LEAF(XNome,          "xNome")
  LEAF(IE,             "IE")
  LEAF(UF,             "UF")
  LEAF(TpProp,         "tpProp")
END_CLASS

CLASS(InfFretamento)
  LEAF(TpFretamento, "tpFretamento")
  LEAF(DhViagem,     "dhViagem")
END_CLASS

// A new document (XML version "1.0") holding only the empty root rodoOS.
inline TXMLRodoOS NewrodoOS() { return ::xmlb::NewRoot<TXMLRodoOS>("rodoOS"); }

}  // namespace cteModalRodoviarioOS_v300

#include "common/xml/binding_end.h"
