// The binding unit cte_v102: the CT-e document of the layout before 2.00
// (versao 1.04 and earlier), through which the DACTE print function reads a
// document. Its classes are types of their own, apart from cte_v300's even
// where the names and members match.
//
// The unit is split by group, in the order of the document:
//   cte_v102_document.h    CTe, infCte, ide, toma03, toma4, TEndereco, compl
//   cte_v102_parties.h     emit, rem (infNF, infNFe, infOutros), exped, receb, dest
//   cte_v102_values.h      vPrest, imp and the ICMS groups
//   cte_v102_norm.h        infCTeNorm, infCarga, contQt, docAnt, seg
//   cte_v102_road.h        rodo
//   cte_v102_modals.h      duto, peri, veicNovos, aquav, ferrov, aereo
//   cte_v102_complement.h  infCteComp, infCteAnuEnt, infAdCteSub
// The Signature under CTe is the shared XML-signature family, instantiated in
// this namespace by cte_v102_document.h.
#pragma once

#include <string>

#include "common/xml/node.h"
#include "dacte/cte_v102_document.h"
#include "dacte/cte_v102_parties.h"
#include "dacte/cte_v102_values.h"
#include "dacte/cte_v102_norm.h"
#include "dacte/cte_v102_road.h"
#include "dacte/cte_v102_modals.h"
#include "dacte/cte_v102_complement.h"

namespace cte_v102 {

// The namespace of the published CT-e schemas, in which the root must lie.
inline constexpr const char* TargetNamespace = ::xmlb::kCteNamespace;

// Parses the file and binds its root CTe. Throws the parser's error for a
// missing or malformed file, "Interface not supported" for any other root
// (another name or case, no namespace or another one).
inline TXMLTCTe LoadCTe(const std::string& FileName) {
  return ::xmlb::LoadRoot<TXMLTCTe>(FileName, "CTe", TargetNamespace);
}

// A new document, XML version "1.0", holding one empty CTe that declares
// TargetNamespace as its default namespace.
inline TXMLTCTe NewCTe() { return ::xmlb::NewRoot<TXMLTCTe>("CTe", TargetNamespace); }

}  // namespace cte_v102
