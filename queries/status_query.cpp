/*
 * Builds and shows the status query through a table of row keys with pointers to the query's
 * getters and setters, and flattens a status answer into memo lines.
 */
#include "queries/status_query.h"

#include "common/text/field_clean.h"
#include "queries/query_documents.h"

namespace brisquel {

namespace {
using Request = consSitCTe_v300::TXMLTConsSitCTe;
}  // namespace

// xServ is cleaned as type 'C' with length 9, the others as 'N'; chCTe takes up to 44, the length
// of an access key.
const RequestRow kRequestRows[4] = {
    {"versao", 'N', 4, &Request::Get_Versao, &Request::Set_Versao},
    {"tpAmb", 'N', 1, &Request::Get_TpAmb, &Request::Set_TpAmb},
    {"xServ", 'C', 9, &Request::Get_XServ, &Request::Set_XServ},
    {"chCTe", 'N', 44, &Request::Get_ChCTe, &Request::Set_ChCTe},
};

consSitCTe_v300::IXMLTConsSitCTe NewRequestFromRows(cte::KeyedRows& request) {
  auto doc = consSitCTe_v300::NewconsSitCTe();
  doc.OwnerDocument().SetEncoding("UTF-8");
  for (const RequestRow& row : kRequestRows)
    if (cte::CleanField(request, row.key, row.type, row.maxLen)) (doc.*row.set)(request.Value(row.key));
  return doc;
}

void ShowRequest(const consSitCTe_v300::IXMLTConsSitCTe& doc, cte::KeyedRows& request) {
  for (const RequestRow& row : kRequestRows) request.SetValue(row.key, (doc.*row.get)());
}

std::vector<std::string> AnswerLines(const retConsSitCTe_v300::IXMLTRetConsSitCTe& doc) {
  std::vector<std::string> lines = {doc.Get_Versao(), doc.Get_TpAmb(),   doc.Get_VerAplic(),
                                    doc.Get_CStat(),  doc.Get_XMotivo(), doc.Get_CUF(),
                                    doc.Get_ProtCTe().Get_Versao()};
  const auto events = doc.Get_ProcEventoCTe();
  // Only the first event's versao is taken; the empty string keeps the result at eight lines
  // either way.
  lines.push_back(events.Get_Count() == 0 ? std::string() : events.Get_Item(0).Get_Versao());
  return lines;
}

}  // namespace brisquel
