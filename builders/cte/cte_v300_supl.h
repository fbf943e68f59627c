// CT-e 3.00 binding: the small groups that hold only text leaves: the CT-e
// that a complementary CT-e completes, the CT-e that an annulment CT-e
// annuls, the parties authorised to obtain the XML, the technical
// responsible (schema type TRespTec), the NFF request and, below the root,
// the supplementary group with the QR-code text.
//
// The schema spells the key chCTe in infCteComp but chCte in infCteAnu.
#pragma once

#include "builders/cte/cte_v300_types.h"

#include "common/xml/binding_begin.h"

namespace cte_v300 {

// LEAF(suffix, element)
CLASS(InfCteComp)
  LEAF (ChCTe,    "chCTe")
END_CLASS

CLASS(InfCteAnu)
  LEAF (ChCte,    "chCte")
  LEAF (DEmi,     "dEmi")
END_CLASS

CLASS(AutXML)  // CNPJ and CPF are a choice in the schema
  LEAF (CNPJ,     "CNPJ")
  LEAF (CPF,      "CPF")
END_CLASS

CLASS(TRespTec)  // infRespTec
  LEAF (CNPJ,     "CNPJ")
  LEAF (XContato, "xContato")
  LEAF (Email,    "email")
  LEAF (Fone,     "fone")
  LEAF (IdCSRT,   "idCSRT")
  LEAF (HashCSRT, "hashCSRT")
END_CLASS

CLASS(InfSolicNFF)
  LEAF (XSolic,   "xSolic")
END_CLASS

CLASS(InfCTeSupl)
  LEAF (QrCodCTe, "qrCodCTe")
END_CLASS

}  // namespace cte_v300

#include "common/xml/binding_end.h"
