#include "common/text/utf8.h"

#include <cstdint>

namespace cte {

size_t Utf8CharLength(std::string_view s, size_t i, Utf8Rule rule) {
  if (i >= s.size()) return 0;
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t n;
  uint32_t cp;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    n = 2, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4, cp = lead & 0x07;
  } else {
    return 0;
  }
  if (n > s.size() - i) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (rule == Utf8Rule::kStrict) {
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  }
  return n;
}

bool IsUtf8(std::string_view s, Utf8Rule rule) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8CharLength(s, i, rule);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace cte
