// Quendrift's work on its documents, apart from the form: the request built
// from the request rows ("1.Novo"), a loaded request shown in them, and a
// receipt answer shown in the answer, protCTe and infProt rows. Rows are
// found by key without regard to letter case, so the answer's cUF lands in
// the row spelled "Cuf".
#pragma once

#include <cstdint>
#include <string>

#include "common/text/keyed_rows.h"
#include "queries/consReciCTe_v300.h"
#include "queries/retConsReciCTe_v300.h"

namespace quendrift {

// A row of the request editor: its key, how "1.Novo" cleans it, and the
// member it feeds.
struct RequestRow {
  const char* key;
  char type;      // CleanField type
  int32_t maxLen;
  std::string (consReciCTe_v300::TXMLTConsReciCTe::*get)() const;
  void (consReciCTe_v300::TXMLTConsReciCTe::*set)(std::string_view) const;
};
extern const RequestRow kRequestRows[3];  // versao, tpAmb, nRec

// A new request (declared "UTF-8"): each row cleaned in place, in order, and
// written only when something is left of it.
consReciCTe_v300::IXMLTConsReciCTe NewRequestFromRows(cte::KeyedRows& request);

// The loaded request's values, as read, into the request rows.
void ShowRequest(const consReciCTe_v300::IXMLTConsReciCTe& doc, cte::KeyedRows& request);

// The answer's seven values into the answer rows, then the versao of its
// first protCTe and that protocol's nine infProt values. An answer without
// protCTe (a batch still in processing, a refused batch) empties the
// protCTe and infProt rows and adds nothing to the answer in memory.
void ShowAnswer(const retConsReciCTe_v300::IXMLTRetConsReciCTe& doc, cte::KeyedRows& answer,
                cte::KeyedRows& protCTe, cte::KeyedRows& infProt);

}  // namespace quendrift
