// The one load of a document read from outside (a CT-e to sign or to print,
// a file a program opens, an authority's answer, the XML view): its bytes
// checked, decoded, scanned and parsed, in this order. Before the parse,
// bytes the parser would end early (a NUL), read otherwise than other
// readers, or read at a cost past the bounds (common/load/scan_budget.h) are
// refused in Portuguese; the parse then reads exactly the characters the
// scan read, never reaching the network, loading no DTD and substituting no
// entity, with libxml2's own limits lifted, as the scan applied them.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/load/scan_budget.h"

namespace cte::load {

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using OwnedDoc = std::unique_ptr<xmlDoc, DocFree>;

// The document, never null. Throws xmlb::EXMLDocError in the node layer's
// parse-error format (reason, "Line", its number, the start of the line),
// xmlb::detail::ELoadRefused where the reason is in our own words about the
// whole document (empty, past a bound, undecodable), std::bad_alloc.
OwnedDoc LoadDocument(std::string_view bytes, const ScanBudget& budget = kReadBudget);

// The same, never throwing: a refusal is told in `refusal`, in the
// parse-error format where it points at a line, else as the reason alone;
// a lack of memory is a refusal too.
struct Loaded {
  OwnedDoc doc;         // null when refused
  std::string refusal;  // why not, for the clerk
};
Loaded LoadOrRefuse(std::string_view bytes, const ScanBudget& budget = kReadBudget);

// The checks before the parse alone: why the bytes would be refused before
// it (as LoadOrRefuse tells it), empty when the parse would go on.
std::string RefusalBeforeParse(std::string_view bytes, const ScanBudget& budget = kReadBudget);

}  // namespace cte::load
