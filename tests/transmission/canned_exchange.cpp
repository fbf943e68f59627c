/*
 * Builds the canned status answer in two forms. One is the bare authority element. The other is
 * that same element placed inside a result element inside a SOAP 1.2 envelope. Tests compare an
 * export's result against exactly what the server was scripted to send.
 */
#include "tests/transmission/canned_exchange.h"

namespace gundabel::testing {

std::string StatusAnswerElement() {
  // The reason text holds non-ASCII UTF-8, so a test can see the Windows-1252 conversion of a
  // returned answer.
  return "<retConsStatServCte versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
         "<tpAmb>2</tpAmb><verAplic>SP-CTe-2024</verAplic><cStat>107</cStat>"
         "<xMotivo>Serviço em Operação</xMotivo><cUF>35</cUF>"
         "<dhRecbto>2024-05-10T10:15:30-03:00</dhRecbto><tMed>1</tMed></retConsStatServCte>";
}

std::string StatusAnswerEnvelope() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap:Body><cteStatusServicoCTResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">" +
         StatusAnswerElement() + "</cteStatusServicoCTResult></soap:Body></soap:Envelope>";
}

}  // namespace gundabel::testing
