// The XML declaration at the start of a text, read once by its grammar for
// every part of the load: the decoding takes its encoding name, the scan
// checks what it read, and the parsed document keeps the name.
//
//   [23] XMLDecl ::= '<?xml' VersionInfo EncodingDecl? SDDecl? S? '?>'
#pragma once

#include <cstddef>
#include <string_view>

namespace cte::load {

struct XmlDeclaration {
  bool present = false;  // the text starts with "<?xml" and a blank
  // Each part as written (between its quotes), where it was read; null
  // views for parts absent or not reached.
  std::string_view version, encoding, standalone;
  size_t encodingEnd = 0;  // past the encoding name's closing quote: where the parser reads on in that encoding
  size_t end = 0;          // past "?>"; 0 when the grammar was not followed to it
  size_t faultAt = 0;      // where the grammar was not followed, when end is 0
};

// The declaration at the start of `text` (absent when the text does not
// start with one); its views point into `text`.
XmlDeclaration ReadXmlDeclaration(std::string_view text);

}  // namespace cte::load
