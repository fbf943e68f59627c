/*
 * Reads the header's integer rule in one pass: blanks, sign, an optional hex prefix, then digits
 * gathered in 64 bits with the range checked after each digit.
 */
#include "common/text/integer_text.h"

namespace cte {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseIntegerText(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';

  bool hex = false;
  if (i < t.size() && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == t.size()) return std::nullopt;  // empty, a lone sign or a lone prefix

  uint64_t value = 0;
  for (; i < t.size(); ++i) {
    int d = hex ? HexValue(t[i]) : (t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -1);
    if (d < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // This is checked after every digit, so the value never passes 33 bits and the next multiply
    // cannot overflow.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (hex) {
    // Any 32-bit pattern is accepted; the sign negates it.
    auto bits = static_cast<int32_t>(static_cast<uint32_t>(value));
    // Negation wraps in 32 bits: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
    return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
  }
  if (negative) {
    // The negative limit is one more than the positive one, so "-2147483648" converts.
    if (value > 2147483648ull) return std::nullopt;
    return static_cast<int32_t>(-static_cast<int64_t>(value));
  }
  if (value > 2147483647ull) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool IsIntegerText(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  if (b == e) return false;
  // The untrimmed text is parsed, so "5 " or a leading tab fails here even though its trimmed form
  // is not empty.
  return ParseIntegerText(text).has_value();
}

}  // namespace cte
