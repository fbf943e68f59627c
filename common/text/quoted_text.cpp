#include "common/text/quoted_text.h"

#include <algorithm>

namespace cte {

std::string_view CutAtCharacter(std::string_view s, size_t most) {
  size_t keep = std::min(s.size(), most);
  while (keep > 0 && keep < s.size() && (static_cast<unsigned char>(s[keep]) & 0xC0) == 0x80) --keep;
  return s.substr(0, keep);
}

std::string Shortened(std::string_view s) {
  constexpr size_t kShown = 60;
  if (s.size() <= kShown) return std::string(s);
  return std::string(CutAtCharacter(s, kShown)) + "...";
}

std::string Thousands(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

}  // namespace cte
