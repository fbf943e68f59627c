// Why libxml2 refused a document, as a refusal of the load's table: what in
// the text breaks the rules of XML, from the parser's first error (its code
// and the names it reports). An error without a row of its own keeps the
// parser's words, quoted.
#pragma once

#include <libxml/xmlerror.h>

#include "common/load/refusals.h"

namespace cte::load {

Refused ParseFailure(const xmlError& error);

}  // namespace cte::load
