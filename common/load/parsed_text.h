// The characters libxml2's parser reads from a file's bytes, for the checks
// that run before the parse: decoded as the parser decodes them, or refused
// where the parser would read them otherwise than a verifier may, or would
// stop reading at a character it cannot decode and keep what came before.
#pragma once

#include <libxml/encoding.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/load/refusals.h"
#include "common/load/xml_declaration.h"

namespace cte::load {

struct ParsedText {
  std::string_view text;  // UTF-8: the bytes themselves (past a UTF-8 mark) where they are read as they are
  std::optional<Refused> refusal;  // why the bytes are refused; the text is empty then
  bool decoded = false;   // the text is held in the storage, decoded from another encoding
  XmlDeclaration declaration{};  // the text's own, for the scan and the parsed document
};

// The text of the bytes, held in `storage` when decoded, without its
// byte-order mark. The encoding is the one `detected` from the first bytes
// (UTF-16 and its byte-order mark, the UTF-8 mark, EBCDIC, UCS-4) and, for
// bytes that read as ASCII, the XML declaration's from just after its name
// (EBCDIC by its code page from the start). Refused: a byte-order mark or
// UTF-16 that the declaration contradicts (a label of UTF-16 with the byte
// order found agrees), a label of UTF-16 on bytes that are not, an encoding
// no reader here knows, UCS-4, EBCDIC whose declaration reads otherwise in
// its own code page, bytes that are no character of the encoding (a cut
// last character included), and a lack of memory, told as such.
ParsedText AsParsed(std::string_view bytes, xmlCharEncoding detected, std::string& storage);

}  // namespace cte::load
