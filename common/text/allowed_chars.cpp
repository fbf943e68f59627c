#include "common/text/allowed_chars.h"

namespace cte {

size_t CharLength(std::string_view s, size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

namespace {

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
