// Two small binding units written with the binding vocabulary, shaped like
// the CT-e documents (root, signed group with attributes, a group of leaves,
// a list, a Signature), for the node-layer and signature-family tests. Both
// include the signature family, so their signature classes are two types.
#pragma once

#include <string>

#include "common/xml/binding_begin.h"

namespace sample_a {

inline constexpr const char* TargetNamespace = xmlb::kCteNamespace;

#include "common/xml/signature_family.inc"

DECLARE(TDoc)
DECLARE(InfDoc)
DECLARE(Ide)
DECLARE(Pass)
DECLARE_LIST(Pass)

CLASS(TDoc)
  CHILD(InfDoc,    "infDoc",    InfDoc)
  CHILD(Signature, "Signature", SignatureType)
END_CLASS

CLASS(InfDoc)
  ATTR (Versao, "versao")
  ATTR (Id,     "Id")
  CHILD(Ide,    "ide",  Ide)
  LEAF (XObs,   "xObs")
  LIST (Pass,   "pass", Pass)
END_CLASS

CLASS(Ide)
  LEAF(CUF, "cUF")
  LEAF(CCT, "cCT")
END_CLASS

CLASS(Pass)
  LEAF(XPass, "xPass")
END_CLASS

inline IXMLTDoc LoadDoc(const std::string& FileName) { return xmlb::LoadRoot<TXMLTDoc>(FileName, "Doc", TargetNamespace); }
inline IXMLTDoc NewDoc() { return xmlb::NewRoot<TXMLTDoc>("Doc", TargetNamespace); }

}  // namespace sample_a

namespace sample_b {

#include "common/xml/signature_family.inc"

DECLARE(TAnswer)

CLASS(TAnswer)
  LEAF (CStat,     "cStat")
  CHILD(Signature, "Signature", SignatureType)
END_CLASS

inline IXMLTAnswer NewAnswer() { return xmlb::NewRoot<TXMLTAnswer>("answer"); }

}  // namespace sample_b

#include "common/xml/binding_end.h"
