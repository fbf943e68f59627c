// Whether an answer body came whole, as far as its SOAP envelope tells: a
// server that frames its answer by closing the connection, and closes it
// early, leaves a body that reads like a shorter answer.
#pragma once

#include <string_view>

namespace cte::http {

// True when body opens an Envelope element (with any prefix, or none) and
// ends before that element's end tag, or ends inside its first start tag
// (just after its "<" too), before the element could be told. Comments, CDATA sections, processing
// instructions and quoted attribute values are passed over, so a tag that
// only appears inside them counts for nothing. A body with no Envelope
// element is not judged (false); neither is what follows the end tag.
bool EnvelopeCutShort(std::string_view body);

}  // namespace cte::http
