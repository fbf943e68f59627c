// The scan before the parse: one pass over the characters the parser will
// read (signing/parsed_text.h), following the document as libxml2 reads it
// (the XML declaration, the document type with its internal subset's
// declarations, instructions, comments and literals, the elements with
// their attributes, texts, references, CDATA sections) up to where the
// parser itself would stop at an error.
//
// What it refuses, the parse never sees: what the signature could not be
// verified against (an external DTD, entities, attribute defaults), what
// passes the parser's limits (which the parse after it may then lift), and
// what reading and signing would cost beyond a plain batch at the size
// bound: the parse and the canonical form cost the square of some counts
// and the bytes of the names they compare, which the bounds keep small.
#pragma once

#include <string>
#include <string_view>

namespace polvenir {

// Why the bytes are refused before the parse, for the clerk; empty when the
// parse may go on (the parse still refuses what is not well-formed). Where
// the parser would decode the bytes, `decoded` gets the UTF-8 text it would
// read, so the parse may take that instead; else it is left empty.
std::string WhyRefusedBeforeParse(std::string_view bytes, std::string& decoded);
std::string WhyRefusedBeforeParse(std::string_view bytes);

}  // namespace polvenir
