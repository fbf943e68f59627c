// The characters libxml2's parser reads from a file's bytes, for the checks
// that run before the parse: decoded as the parser decodes them, or refused
// where the parser would read them otherwise than a verifier may, or would
// stop reading at a character it cannot decode and keep what came before.
#pragma once

#include <string>
#include <string_view>

namespace polvenir {

struct ParsedText {
  std::string_view text;  // UTF-8: the bytes themselves where the parser reads them as they are
  std::string refusal;    // why the bytes are refused, for the clerk; the text is empty then
};

// The text of the bytes, held in `storage` when decoded. The parser takes
// the encoding from the first bytes (UTF-16 and its byte-order mark, the
// UTF-8 mark, EBCDIC, UCS-4) and, after the XML declaration's encoding
// name, from that name (EBCDIC by its code page from the start). Refused:
// a byte-order mark or UTF-16 that the declaration contradicts, UCS-4,
// EBCDIC whose declaration reads otherwise in its own code page, and bytes
// that are no character of the encoding (a cut last character included).
ParsedText AsParsed(std::string_view bytes, std::string& storage);

// White space as XML reads it between markup: blank, tab, CR, LF.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace polvenir
