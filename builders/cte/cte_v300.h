// The binding unit cte_v300: typed access to a CT-e document of layout 3.00.
// Include this header to reach every class of the unit; the classes live in
// group headers that follow the document:
//   cte_v300_document.h  CTe, infCte, ide with its takers, TEndereco
//   cte_v300_compl.h     compl (flow, delivery schedule, observations)
//   cte_v300_parties.h   emit, rem, exped, receb, dest
//   cte_v300_values.h    vPrest and imp (the ICMS situations)
//   cte_v300_norm.h      infCTeNorm, cargo and documents carried
//   cte_v300_prev.h      docAnt, infModal, veicNovos
//   cte_v300_billing.h   cobr, infCteSub, infGlobalizado, infServVinc
//   cte_v300_supl.h      infCteComp, infCteAnu, autXML, infRespTec,
//                        infSolicNFF, infCTeSupl
//   cte_v300_signature.h Signature (the shared XML-signature family)
// Reading an absent member creates it, so a builder fills a new document by
// chaining getters and setters in schema order.
#pragma once

#include <string>

#include "builders/cte/cte_v300_billing.h"
#include "builders/cte/cte_v300_compl.h"
#include "builders/cte/cte_v300_document.h"
#include "builders/cte/cte_v300_norm.h"
#include "builders/cte/cte_v300_parties.h"
#include "builders/cte/cte_v300_prev.h"
#include "builders/cte/cte_v300_signature.h"
#include "builders/cte/cte_v300_supl.h"
#include "builders/cte/cte_v300_types.h"
#include "builders/cte/cte_v300_values.h"
#include "common/xml/node.h"

namespace cte_v300 {

inline constexpr const char* TargetNamespace = xmlb::kCteNamespace;

// Parses the file and binds its CTe element; throws the parser's error for a
// missing or malformed file and "Interface not supported" when the root is
// not CTe in the CT-e namespace.
inline IXMLTCTe LoadCTe(const std::string& FileName) {
  return xmlb::LoadRoot<TXMLTCTe>(FileName, "CTe", TargetNamespace);
}

// A new document: the declaration with version "1.0" and an empty CTe that
// declares the CT-e namespace as its default.
inline IXMLTCTe NewCTe() { return xmlb::NewRoot<TXMLTCTe>("CTe", TargetNamespace); }

}  // namespace cte_v300
