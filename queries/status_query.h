// Brisquel's work on its documents, apart from the form: the status query
// built from the request rows ("1.Novo"), a loaded query shown in them, and
// the lines a status answer adds to the answer memo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/text/keyed_rows.h"
#include "queries/consSitCTe_v300.h"
#include "queries/retConsSitCTe_v300.h"

namespace brisquel {

// A row of the request editor: its key, how "1.Novo" cleans it, and the
// member it feeds.
struct RequestRow {
  const char* key;
  char type;      // CleanField type
  int32_t maxLen;
  std::string (consSitCTe_v300::TXMLTConsSitCTe::*get)() const;
  void (consSitCTe_v300::TXMLTConsSitCTe::*set)(std::string_view) const;
};
extern const RequestRow kRequestRows[4];  // versao, tpAmb, xServ, chCTe

// A new query (declared "UTF-8"): each row cleaned in place, in order, and
// written only when something is left of it.
consSitCTe_v300::IXMLTConsSitCTe NewRequestFromRows(cte::KeyedRows& request);

// The loaded query's values, as read, into the request rows.
void ShowRequest(const consSitCTe_v300::IXMLTConsSitCTe& doc, cte::KeyedRows& request);

// The eight bare values an answer adds to the memo: versao, tpAmb,
// verAplic, cStat, xMotivo and cUF of the answer, the versao of its protCTe,
// the versao of its first procEventoCTe. An answer without events (a CT-e
// never cancelled or corrected, a refused query) gives an empty last line
// and adds no event to the answer in memory.
std::vector<std::string> AnswerLines(const retConsSitCTe_v300::IXMLTRetConsSitCTe& doc);

}  // namespace brisquel
