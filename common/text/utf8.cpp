/*
 * Walks the text character by character; any bytes of length 0 make it false.
 */
#include "common/text/utf8.h"

namespace cte {

bool IsUtf8(std::string_view s, Utf8Rule rule) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8CharLength(s, i, rule);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace cte
