// The text routines around a request: the SOAP 1.2 envelope that carries a
// caller's message, the decoding of an answer (UTF-8, XML and named Latin-1
// entities, back to Windows-1252), cutting the answer element out by its tag,
// and re-encoding a result as UTF-8 behind a byte-order mark for the file
// functions. All texts here are 8-bit Windows-1252 unless said otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transmission/string_list.h"

namespace gundabel {

// The envelope, one text with no line break of its own: declaration,
// soap12:Envelope, a header cteCabecMsg (in serviceNamespace) with cUF and
// versaoDados, and a body cteDadosMsg holding message byte for byte. Nothing
// is checked or escaped.
std::string BuildSoapEnvelope(std::string_view serviceNamespace, std::string_view message, int32_t uf,
                              std::string_view dataVersion);

// Decodes a received UTF-8 text: the five XML entities, then the 26 named
// Latin-1 entities, each replaced everywhere in a fixed order (so a doubly
// escaped "&amp;lt;" ends as "<"), narrowed to Windows-1252 with "?" for
// what it lacks. A text that is not well-formed UTF-8 gives "".
std::string ConvertXmlEntities(std::string_view text);

// The first element named tag, from the "<" of its start tag through the ">"
// of its end tag, by plain text search; failing that, the same with the
// prefix "ns1:". "" when neither is found whole.
std::string ExtractElement(std::string_view text, std::string_view tag);

// Replaces the list's content with the UTF-8 form of its text behind the
// bytes EF BB BF. False, and the list unchanged, when that failed.
bool ToUtf8WithBom(StringList& list);

// What ToUtf8WithBom makes of a list whose text is listText (as
// StringList::Text or ListText give it), without a list in between. Throws
// when the conversion fails.
std::string Utf8WithBom(std::string_view listText);

}  // namespace gundabel
