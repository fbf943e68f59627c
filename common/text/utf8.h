// The one reading of UTF-8 bytes, with the strictness a caller needs: the
// shape of a character (a lead byte and its continuation bytes) where bytes
// are only measured or passed on, or UTF-8 as Unicode defines it where a
// text must be that to be taken. And the one writing of a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cte {

enum class Utf8Rule {
  kShape,   // a lead byte and as many continuation bytes as it announces
  kStrict,  // also the shortest form, no surrogate, nothing above U+10FFFF
};

struct Utf8Char {
  char32_t code = 0;
  size_t length = 0;  // 1 to 4; 0 when the bytes are no character
};

// The character at s[i] under the rule, with its bytes; length 0 when the
// bytes there are none (a stray byte, a character cut by the text's end, or
// under kStrict a longer form than needed, a surrogate, or past U+10FFFF).
// Inline: the scan before a signing reads every character beyond ASCII here.
inline Utf8Char Utf8CharAt(std::string_view s, size_t i, Utf8Rule rule = Utf8Rule::kStrict) {
  if (i >= s.size()) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  const size_t left = s.size() - i;
  const unsigned char lead = p[0];
  if (lead < 0x80) return {lead, 1};
  const bool strict = rule == Utf8Rule::kStrict;
  auto continues = [p](size_t k) { return (p[k] & 0xC0) == 0x80; };
  // Each length apart: most characters beyond ASCII in a CT-e take two bytes.
  if ((lead & 0xE0) == 0xC0) {
    if (left < 2 || !continues(1)) return {};
    const char32_t c = char32_t(lead & 0x1F) << 6 | (p[1] & 0x3F);
    return strict && c < 0x80 ? Utf8Char{} : Utf8Char{c, 2};
  }
  if ((lead & 0xF0) == 0xE0) {
    if (left < 3 || !continues(1) || !continues(2)) return {};
    const char32_t c = char32_t(lead & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    return strict && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) ? Utf8Char{} : Utf8Char{c, 3};
  }
  if ((lead & 0xF8) == 0xF0) {
    if (left < 4 || !continues(1) || !continues(2) || !continues(3)) return {};
    const char32_t c =
        char32_t(lead & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    return strict && (c < 0x10000 || c > 0x10FFFF) ? Utf8Char{} : Utf8Char{c, 4};
  }
  return {};
}

// The length, 1 to 4, of the UTF-8 character at s[i] under the rule; 0 when
// the bytes there are none.
inline size_t Utf8CharLength(std::string_view s, size_t i, Utf8Rule rule = Utf8Rule::kShape) {
  return Utf8CharAt(s, i, rule).length;
}

// Where the character holding the byte s[i] starts: i itself unless that is
// a continuation byte, else the last byte before it that is none (or 0).
inline size_t Utf8CharStart(std::string_view s, size_t i) {
  while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// Whether the whole text is UTF-8 under the rule; true for an empty one.
bool IsUtf8(std::string_view s, Utf8Rule rule);

// The bytes, 1 to 4, of a character in UTF-8 in its shortest form (what
// AppendUtf8 writes for it).
inline constexpr size_t Utf8Length(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 || c > 0x10FFFF ? 3 : 4;
}

// The bytes of a character in UTF-8, in its shortest form; a surrogate or a
// code past U+10FFFF, which no UTF-8 text holds, as U+FFFD.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  const size_t n = Utf8Length(c);
  static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(kLead[n] | (c >> (6 * (n - 1))));
  for (size_t k = n - 1; k > 0; --k) out += static_cast<char>(0x80 | ((c >> (6 * (k - 1))) & 0x3F));
}

}  // namespace cte
