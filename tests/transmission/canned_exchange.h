// A status query and the answer SEFAZ gives to it, shared by the exchange
// tests and the round-trip benchmark.
#pragma once

#include <string>

namespace gundabel::testing {

inline constexpr const char* kStatusUrl =
    "https://homologacao.nfe.fazenda.sp.gov.br/cteWEB/services/CteStatusServico.asmx";
inline constexpr const char* kStatusAction =
    "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico/cteStatusServicoCT";
inline constexpr const char* kStatusQuery =
    "<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\">"
    "<tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServCte>";

// The authority's answer element, as SEFAZ words it (UTF-8).
std::string StatusAnswerElement();
// That element inside the SOAP 1.2 answer envelope.
std::string StatusAnswerEnvelope();

}  // namespace gundabel::testing
