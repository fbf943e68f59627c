// The characters the scan before the parse (common/load/document_scan.h)
// tells apart: those XML allows, those of names, the bytes that end a run
// of text, and the bytes a character is written at in the signed file.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text/utf8.h"

namespace cte::load::scan {

// Name characters of ASCII; those beyond it are decoded (Reader::NameCharAt).
struct AsciiNames {
  bool start[128] = {}, rest[128] = {};
  constexpr AsciiNames() {
    for (int c = 0; c < 128; ++c) {
      start[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
      rest[c] = start[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
  }
};
inline constexpr AsciiNames kAscii;

// [4] NameStartChar ::= ":" | [A-Z] | "_" | [a-z] | [#xC0-#xD6] | ... | [#x10000-#xEFFFF]
inline bool IsNameStart(uint32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
// [4a] NameChar ::= NameStartChar | "-" | "." | [0-9] | #xB7 | [#x0300-#x036F] | [#x203F-#x2040]
inline bool IsNameRest(uint32_t c) {
  return IsNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// [2] Char ::= #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] | [#x10000-#x10FFFF]
inline bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The bytes a character is written at, in the saved file or in the
// canonical form, whichever is longer: text escapes <, >, & and CR (a CR
// read as such only comes from a reference); attribute values also ", tab
// and line feed.
inline uint64_t WrittenInText(uint32_t c) {
  return c == '<' || c == '>' ? 4 : c == '&' || c == '\r' ? 5 : cte::Utf8Length(c);
}
inline uint64_t WrittenInValue(uint32_t c) { return c == '"' ? 6 : c == '\t' || c == '\n' ? 5 : WrittenInText(c); }

// The bytes of a character that must be looked at to know that XML allows
// it: controls and those beyond ASCII (a CR, which a line end folds, too).
constexpr bool NeedsLook(unsigned char c) { return c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n'); }

// The bytes that end a run of characters or weigh otherwise in it (raw line
// ends and tabs of a value are read as blanks, and weigh one), and those to
// be looked at.
struct Special {
  bool table[256] = {};
  bool looked[256] = {};
  constexpr Special() {
    for (int c = 0; c < 256; ++c) table[c] = looked[c] = NeedsLook(static_cast<unsigned char>(c));
    for (unsigned char c : std::string_view("<&>\"'\r")) table[c] = true;
  }
};
inline constexpr Special kSpecial;

// The namespaces XML reserves.
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// The XML declaration and the line breaks the saved file adds.
inline constexpr uint64_t kWrittenDeclaration = 64;

// libxml2's look-ahead (ScanBudget::lookAheadBytes): it holds what it reads
// until it lets go of it between pieces, which it does surely only within a
// text, comment, instruction or CDATA section of kLetGo bytes or more, or
// once it has read kLetGo bytes of texts and short pieces in a row (a piece
// of kShortPiece bytes or less cannot step past the point where it lets go;
// longer tags in a row, or blanks around the root, can, time after time).
inline constexpr uint64_t kLetGo = 64 << 10, kShortPiece = 200;
// The most bytes a byte of the text is written at (a quote as &quot;).
inline constexpr uint64_t kMostWrittenPerByte = 6;

}  // namespace cte::load::scan
