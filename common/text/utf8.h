// The one reading of UTF-8 bytes, with the strictness a caller needs: the
// shape of a character (a lead byte and its continuation bytes) where bytes
// are only measured or passed on, or UTF-8 as Unicode defines it where a
// text must be that to be taken.
#pragma once

#include <cstddef>
#include <string_view>

namespace cte {

enum class Utf8Rule {
  kShape,   // a lead byte and as many continuation bytes as it announces
  kStrict,  // also the shortest form, no surrogate, nothing above U+10FFFF
};

// The length, 1 to 4, of the UTF-8 character at s[i] under the rule; 0 when
// the bytes there are none (a stray byte, a character cut by the text's end).
size_t Utf8CharLength(std::string_view s, size_t i, Utf8Rule rule = Utf8Rule::kShape);

// Whether the whole text is UTF-8 under the rule; true for an empty one.
bool IsUtf8(std::string_view s, Utf8Rule rule);

}  // namespace cte
