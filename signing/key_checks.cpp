/*
 * Checks individual access-key fields against fixed tables and check-digit rules. IsValidUFCode
 * and IsValidFiscalModel look a text up in their constant tables. IsValidCNPJ recomputes both
 * modulus-11 check digits. IsValidYearMonth parses the two halves of a four-character text. The
 * functions share only the file's private helpers and keep no state.
 */
#include "signing/key_checks.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/text/allowed_chars.h"
#include "common/text/integer_text.h"

namespace polvenir {

namespace {

// Exactly two characters each, so only a two-character text can match.
constexpr std::array<std::string_view, 27> kStateCodes = {
    "11", "12", "13", "14", "15", "16", "17", "21", "22", "23", "24", "25", "26", "27",
    "28", "29", "31", "32", "33", "35", "41", "42", "43", "50", "51", "52", "53"};

// In the order the authorities' table lists them; the CT-e model 57 is here,
// 67 is not.
constexpr std::array<std::string_view, 29> kFiscalModels = {
    "24", "14", "15", "16", "13", "10", "11", "09", "08", "17", "25", "01", "06", "03", "21",
    "04", "22", "07", "02", "20", "18", "2B", "2C", "2D", "26", "27", "33", "55", "57"};

// True when nothing is left once characters of code 32 or below are trimmed.
bool IsBlank(std::string_view t) {
  // An empty text counts as blank too, since all_of over nothing is true.
  return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

template <size_t N>
bool InTable(const std::array<std::string_view, N>& table, std::string_view t) {
  return std::find(table.begin(), table.end(), t) != table.end();
}

// A remainder of 0 or 1 gives digit 0, and any other remainder r gives 11 - r. A sum of 102 leaves
// 3 and gives 8; a sum of 120 leaves 10 and gives 1.
int ModElevenDigit(int sum) {
  int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

}  // namespace

bool IsValidUFCode(std::string_view t) {
  // An empty text is refused before the table lookup.
  if (t.empty()) return false;
  std::string upper(t);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return InTable(kStateCodes, upper);
}

bool IsValidCNPJ(std::string_view t) {
  if (IsBlank(t)) return false;
  // Non-digits are dropped. resize then pads a short result with '0' on the right or cuts a long
  // one to its first 14 digits, so d always holds 14 digits.
  std::string d = cte::KeepAllowedChars(t, "0123456789");
  d.resize(14, '0');
  auto digit = [&](int i) { return d[static_cast<size_t>(i)] - '0'; };
  static constexpr int w1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int w2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  int s1 = 0;
  // Worked example for 11222333000181: the first twelve digits give s1 = 102, so k1 = 8.
  for (int i = 0; i < 12; ++i) s1 += w1[i] * digit(i);
  int k1 = ModElevenDigit(s1);
  int s2 = 0;
  for (int i = 0; i < 12; ++i) s2 += w2[i] * digit(i);
  // The second sum weighs the first computed check digit by 2. For the same text s2 = 104 + 2·8 =
  // 120, so k2 = 1, and "81" matches.
  s2 += w2[12] * k1;
  int k2 = ModElevenDigit(s2);
  return k1 == digit(12) && k2 == digit(13);
}

bool IsValidFiscalModel(std::string_view t) {
  // The text is not trimmed: " 57" fails while "57" passes.
  if (IsBlank(t)) return false;
  return InTable(kFiscalModels, t);
}

bool IsValidYearMonth(std::string_view t) {
  // The length test makes both substr calls below safe.
  if (IsBlank(t) || t.size() != 4) return false;
  auto year = cte::ParseIntegerText(t.substr(0, 2));
  auto month = cte::ParseIntegerText(t.substr(2, 2));
  if (!year || !month) return false;
  // "0012" fails on year 00, and "2413" fails on month 13.
  return *year >= 1 && *year <= 99 && *month >= 1 && *month <= 12;
}

}  // namespace polvenir
