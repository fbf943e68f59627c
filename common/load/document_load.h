// The one load of a document read from outside (a CT-e to sign or to print,
// a file a program opens, an authority's answer, the XML view): its bytes
// checked, decoded, scanned and parsed, in this order. Before the parse,
// bytes the parser would end early (a NUL), read otherwise than other
// readers, or read at a cost past the bounds (common/load/scan_budget.h) are
// refused; the parse then reads exactly the characters the scan read, never
// reaching the network, loading no DTD and substituting no entity, with
// libxml2's own limits lifted, as the scan applied them. A refusal is a row
// of the load's table and its values (common/load/refusals.h), told in
// Portuguese by whoever shows it.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/load/parsed_text.h"
#include "common/load/refusals.h"
#include "common/load/scan_budget.h"

namespace cte::load {

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using OwnedDoc = std::unique_ptr<xmlDoc, DocFree>;

// The document, or why not: exactly one of the two is set.
struct Loaded {
  OwnedDoc doc;
  std::optional<Refused> refusal;
};

// Never throws: a lack of memory is a refusal too. A refusal that points at
// a line carries it (the parser's first error, the scan's at the place it
// stopped reading); one of the whole document (empty, undecodable, past a
// bound, a declaration other readers apply) has none.
Loaded LoadOrRefuse(std::string_view bytes, const ScanBudget& budget = kReadBudget);

// The checks and the scan of LoadOrRefuse, for a reader that parses the
// text they read itself (common/load/document_stream.h): that text, held in
// `storage` when decoded, else a view into `bytes`, or why it is refused.
ParsedText CheckAndScan(std::string_view bytes, std::string& storage, const ScanBudget& budget = kReadBudget);

// The options of the load's parse, for any parse of the text CheckAndScan
// read: no network; libxml2's own limits lifted, as the scan applied them;
// short texts kept inside their nodes; and for a text the scan decoded, the
// declared encoding not applied again.
int ParseOptions(bool decoded);

// The checks before the parse alone: why the bytes would be refused before
// it, in the load-error format in the budget's reader's words, empty when
// the parse would go on.
std::string RefusalBeforeParse(std::string_view bytes, const ScanBudget& budget = kReadBudget);

// A document's file, read whole. Only a regular file of at most
// cte::kDocumentSizeLimit is read: a folder, a FIFO or a device is refused
// at once, a larger file is not loaded (cte::ReadRegularFile).
struct DocumentFile {
  std::string bytes;
  int error = 0;        // 0 when read; EFBIG past the size bound
  std::string refusal;  // why it was not read, for the clerk (cte::ReadFailureText)
  std::string told;     // what the clerk is to be told though it was read ("" for nothing)
};
DocumentFile ReadDocumentFile(const std::string& fileName);

}  // namespace cte::load
