// The authority's answer to a receipt query, layout 3.00 (unit
// retConsReciCTe_v300): the batch status and one protocol group protCTe per
// CT-e of the batch. The group is the shared one (common/xml/protocol_group.inc),
// here named TXMLTProtCTe, with this unit's own XML-signature family; answers
// are only read, so the unit has a load function and no new function.
#pragma once

#include <string>

#include "common/xml/binding_begin.h"

namespace retConsReciCTe_v300 {

#include "common/xml/signature_family.inc"

#define PROTOCOL_GROUP_PROTCTE TProtCTe
#include "common/xml/protocol_group.inc"

DECLARE(TRetConsReciCTe)
DECLARE_LIST(TProtCTe)

// ATTR(accessor suffix, attribute)    LEAF(accessor suffix, element)
// LIST(accessor suffix, item element, item class)

CLASS(TRetConsReciCTe)
  ATTR(Versao,   "versao")
  LEAF(TpAmb,    "tpAmb")
  LEAF(VerAplic, "verAplic")
  LEAF(NRec,     "nRec")
  LEAF(CStat,    "cStat")
  LEAF(XMotivo,  "xMotivo")
  LEAF(CUF,      "cUF")
  LIST(ProtCTe,  "protCTe", TProtCTe)  // one per CT-e of the batch
END_CLASS

// Opens the file and binds its root retConsReciCTe in the CT-e namespace;
// throws the parser's error, or "Interface not supported" for another root.
inline TXMLTRetConsReciCTe LoadretConsReciCTe(const std::string& FileName) {
  return ::xmlb::LoadRoot<TXMLTRetConsReciCTe>(FileName, "retConsReciCTe");
}

}  // namespace retConsReciCTe_v300

#include "common/xml/binding_end.h"
