// The status query, layout 3.00 (unit consSitCTe_v300): the request for the
// current status of one CT-e, named by its access key. Brisquel creates,
// saves and opens it.
#pragma once

#include <string>

#include "common/xml/binding_begin.h"

namespace consSitCTe_v300 {

DECLARE(TConsSitCTe)

// ATTR(accessor suffix, attribute)    LEAF(accessor suffix, element)

CLASS(TConsSitCTe)
  ATTR(Versao, "versao")
  LEAF(TpAmb,  "tpAmb")
  LEAF(XServ,  "xServ")
  LEAF(ChCTe,  "chCTe")
END_CLASS

// Opens the file and binds its root consSitCTe in the CT-e namespace; throws
// the parser's error, or "Interface not supported" for another root.
inline TXMLTConsSitCTe LoadconsSitCTe(const std::string& FileName) {
  return ::xmlb::LoadRoot<TXMLTConsSitCTe>(FileName, "consSitCTe");
}
// A new document (XML version "1.0") holding only the empty root consSitCTe.
inline TXMLTConsSitCTe NewconsSitCTe() { return ::xmlb::NewRoot<TXMLTConsSitCTe>("consSitCTe"); }

}  // namespace consSitCTe_v300

#include "common/xml/binding_end.h"
