// A document to be signed, from its bytes: the one load that checks, decodes,
// scans and parses them, in this order. Before the parse, bytes the parser
// would end early (a NUL), read otherwise than a verifier, or read at a cost
// past the bounds (signing/scan_budget.h) are refused in Portuguese; the
// parse then reads exactly the characters the scan read, with libxml2's own
// limits lifted, as the scan applied them.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace polvenir {

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using OwnedDoc = std::unique_ptr<xmlDoc, DocFree>;

struct LoadedForSigning {
  OwnedDoc doc;         // null when refused
  std::string refusal;  // why not, for the clerk (the parse's error in its line format)
};

// Never throws: a lack of memory is a refusal too.
LoadedForSigning LoadForSigning(std::string_view bytes);

// The checks before the parse alone: why the bytes would be refused before
// it, empty when the parse would go on.
std::string RefusalBeforeParse(std::string_view bytes);

}  // namespace polvenir
