// CT-e 3.00 binding: the Signature of CTe and everything below it, the
// shared XML-signature family instantiated in this unit, so that
// cte_v300::TXMLSignatureType is a type of its own. Like every member it is
// looked up and created in the CT-e namespace: a Signature a signer wrote in
// the XML-signature namespace is not the one the CTe getter returns.
#pragma once

#include "builders/cte/cte_v300_types.h"

#include "common/xml/binding_begin.h"

namespace cte_v300 {

#include "common/xml/signature_family.inc"

}  // namespace cte_v300

#include "common/xml/binding_end.h"
