// The authority's answer to a status query, layout 3.00 (unit
// retConsSitCTe_v300). The protocol and the events are bound only by their
// version: TXMLProtCTe here is a class of its own with the attribute versao
// alone (not the protocol group of the other answers), and whatever protCTe
// and procEventoCTe hold inside is reached, if at all, through the plain node
// operations. Answers are only read: a load function and no new function.
#pragma once

#include <string>

#include "common/xml/binding_begin.h"

namespace retConsSitCTe_v300 {

DECLARE(TRetConsSitCTe) DECLARE(ProtCTe) DECLARE(ProcEventoCTe)
DECLARE_LIST(ProcEventoCTe)

// ATTR(accessor suffix, attribute)    LEAF(accessor suffix, element)
// CHILD(accessor suffix, element, class)   LIST(accessor suffix, item element, item class)

CLASS(TRetConsSitCTe)
  ATTR (Versao,        "versao")
  LEAF (TpAmb,         "tpAmb")
  LEAF (VerAplic,      "verAplic")
  LEAF (CStat,         "cStat")
  LEAF (XMotivo,       "xMotivo")
  LEAF (CUF,           "cUF")
  CHILD(ProtCTe,       "protCTe",       ProtCTe)
  LIST (ProcEventoCTe, "procEventoCTe", ProcEventoCTe)
END_CLASS

CLASS(ProtCTe)
  ATTR(Versao, "versao")
END_CLASS

CLASS(ProcEventoCTe)
  ATTR(Versao, "versao")
END_CLASS

// Opens the file and binds its root retConsSitCTe in the CT-e namespace;
// throws the parser's error, or "Interface not supported" for another root.
inline TXMLTRetConsSitCTe LoadretConsSitCTe(const std::string& FileName) {
  return ::xmlb::LoadRoot<TXMLTRetConsSitCTe>(FileName, "retConsSitCTe");
}

}  // namespace retConsSitCTe_v300

#include "common/xml/binding_end.h"
