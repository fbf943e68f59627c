// The receipt query, layout 3.00 (unit consReciCTe_v300): the request that
// asks the authority for the processing result of a transmitted batch,
// identified by its receipt number. Quendrift creates, saves and opens it.
#pragma once

#include <string>

#include "common/xml/binding_begin.h"

namespace consReciCTe_v300 {

DECLARE(TConsReciCTe)

// ATTR(accessor suffix, attribute)    LEAF(accessor suffix, element)

CLASS(TConsReciCTe)
  ATTR(Versao, "versao")
  LEAF(TpAmb,  "tpAmb")
  LEAF(NRec,   "nRec")
END_CLASS

// Opens the file and binds its root consReciCTe in the CT-e namespace; throws
// the parser's error, or "Interface not supported" for another root.
inline TXMLTConsReciCTe LoadconsReciCTe(const std::string& FileName) {
  return ::xmlb::LoadRoot<TXMLTConsReciCTe>(FileName, "consReciCTe");
}
// A new document (XML version "1.0") holding only the empty root consReciCTe.
inline TXMLTConsReciCTe NewconsReciCTe() { return ::xmlb::NewRoot<TXMLTConsReciCTe>("consReciCTe"); }

}  // namespace consReciCTe_v300

#include "common/xml/binding_end.h"
