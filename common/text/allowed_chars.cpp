/*
 * Filters UTF-8 text by comparing each character's whole byte sequence with those of the allowed
 * set. CharLength turns a malformed byte into a one-byte character, so every loop moves forward.
 */
#include "common/text/allowed_chars.h"

#include "common/text/utf8.h"

namespace cte {

size_t CharLength(std::string_view s, size_t i) {
  const size_t n = Utf8CharLength(s, i);
  return n == 0 ? 1 : n;
}

namespace {

// This walks the set linearly for each character, so filtering costs the text length times the set
// length.
bool Contains(std::string_view allowed, std::string_view ch) {
  for (size_t i = 0; i < allowed.size();) {
    size_t n = CharLength(allowed, i);
    if (allowed.substr(i, n) == ch) return true;
    i += n;
  }
  return false;
}

}  // namespace

std::string KeepAllowedChars(std::string_view s, std::string_view allowed) {
  constexpr size_t kMaxChars = 255;
  std::string out;
  size_t kept = 0;
  for (size_t i = 0; i < s.size() && kept < kMaxChars;) {
    size_t n = CharLength(s, i);
    std::string upper(s.substr(i, n));
    if (n == 1 && upper[0] >= 'a' && upper[0] <= 'z') upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    if (Contains(allowed, upper)) {
      out.append(s.substr(i, n));
      ++kept;
    }
    i += n;
  }
  return out;
}

}  // namespace cte
