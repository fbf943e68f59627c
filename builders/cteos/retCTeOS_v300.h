// The authority's answer to the reception of a CT-e OS, layout 3.00 (unit
// retCTeOS_v300): root retCTeOS with one protocol group protCTe, bound as
// TXMLTProtCTeOS from the shared group (common/xml/protocol_group.inc). Answers
// are only read: the unit has a load function and no new function.
#pragma once

#include <string>

#include "common/xml/binding_begin.h"

namespace retCTeOS_v300 {

#include "common/xml/signature_family.inc"

#define PROTOCOL_GROUP_PROTCTE TProtCTeOS
#include "common/xml/protocol_group.inc"

DECLARE(TRetCTeOS)

// ATTR(accessor suffix, attribute)    LEAF(accessor suffix, element)
// CHILD(accessor suffix, element, class)

CLASS(TRetCTeOS)
  ATTR (Versao,   "versao")
  LEAF (TpAmb,    "tpAmb")
  LEAF (CUF,      "cUF")
  LEAF (VerAplic, "verAplic")
  LEAF (CStat,    "cStat")
  LEAF (XMotivo,  "xMotivo")
  CHILD(ProtCTe,  "protCTe", TProtCTeOS)
END_CLASS

// Opens the file and binds its root retCTeOS in the CT-e namespace; throws
// the parser's error, or "Interface not supported" for another root.
inline TXMLTRetCTeOS LoadretCTeOS(const std::string& FileName) {
  return ::xmlb::LoadRoot<TXMLTRetCTeOS>(FileName, "retCTeOS");
}

}  // namespace retCTeOS_v300

#include "common/xml/binding_end.h"
