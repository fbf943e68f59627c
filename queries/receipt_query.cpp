/*
 * Maps the receipt query's documents to keyed form rows through tables that pair a row key with a
 * pointer to the bound class's getter and, for requests, its setter. Building, showing and
 * clearing are then loops over one table. NewRequestFromRows cleans each row before writing it,
 * while ShowRequest and ShowAnswer only copy values out.
 */
#include "queries/receipt_query.h"

#include "common/text/field_clean.h"
#include "queries/query_documents.h"

namespace quendrift {

namespace {

using Request = consReciCTe_v300::TXMLTConsReciCTe;
using Answer = retConsReciCTe_v300::TXMLTRetConsReciCTe;
using InfProt = retConsReciCTe_v300::TXMLInfProt;

struct AnswerRow {
  const char* key;
  std::string (Answer::*get)() const;
};
// Seven answer values, each read through its getter pointer; the table order sets the order in
// which rows are written.
const AnswerRow kAnswerRows[] = {
    {"versao", &Answer::Get_Versao}, {"tpAmb", &Answer::Get_TpAmb},     {"verAplic", &Answer::Get_VerAplic},
    {"nRec", &Answer::Get_NRec},     {"cStat", &Answer::Get_CStat},     {"xMotivo", &Answer::Get_XMotivo},
    {"cUF", &Answer::Get_CUF},
};

struct InfProtRow {
  const char* key;
  std::string (InfProt::*get)() const;
};
// Nine infProt values; the same table is used to empty these rows when no protocol came back.
const InfProtRow kInfProtRows[] = {
    {"Id", &InfProt::Get_Id},          {"tpAmb", &InfProt::Get_TpAmb},   {"verAplic", &InfProt::Get_VerAplic},
    {"chCTe", &InfProt::Get_ChCTe},    {"dhRecbto", &InfProt::Get_DhRecbto}, {"nProt", &InfProt::Get_NProt},
    {"digVal", &InfProt::Get_DigVal},  {"cStat", &InfProt::Get_CStat},   {"xMotivo", &InfProt::Get_XMotivo},
};

}  // namespace

// Each row's type and length go to CleanField: versao 4, tpAmb 1, nRec 15, all type 'N'.
const RequestRow kRequestRows[3] = {
    {"versao", 'N', 4, &Request::Get_Versao, &Request::Set_Versao},
    {"tpAmb", 'N', 1, &Request::Get_TpAmb, &Request::Set_TpAmb},
    {"nRec", 'N', 15, &Request::Get_NRec, &Request::Set_NRec},
};

consReciCTe_v300::IXMLTConsReciCTe NewRequestFromRows(cte::KeyedRows& request) {
  auto doc = consReciCTe_v300::NewconsReciCTe();
  doc.OwnerDocument().SetEncoding("UTF-8");
  for (const RequestRow& row : kRequestRows)
    if (cte::CleanField(request, row.key, row.type, row.maxLen)) (doc.*row.set)(request.Value(row.key));
  return doc;
}

void ShowRequest(const consReciCTe_v300::IXMLTConsReciCTe& doc, cte::KeyedRows& request) {
  for (const RequestRow& row : kRequestRows) request.SetValue(row.key, (doc.*row.get)());
}

void ShowAnswer(const retConsReciCTe_v300::IXMLTRetConsReciCTe& doc, cte::KeyedRows& answer,
                cte::KeyedRows& protCTe, cte::KeyedRows& infProt) {
  for (const AnswerRow& row : kAnswerRows) answer.SetValue(row.key, (doc.*row.get)());
  // The protocol rows are emptied here so that values from an earlier answer do not stay on
  // screen.
  if (doc.Get_ProtCTe().Get_Count() == 0) {
    protCTe.SetValue("versao", "");
    for (const InfProtRow& row : kInfProtRows) infProt.SetValue(row.key, "");
    return;
  }
  protCTe.SetValue("versao", doc.Get_ProtCTe().Get_Item(0).Get_Versao());
  for (const InfProtRow& row : kInfProtRows)
    infProt.SetValue(row.key, (doc.Get_ProtCTe().Get_Item(0).Get_InfProt().*row.get)());
}

}  // namespace quendrift
