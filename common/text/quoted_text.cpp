/*
 * Prepares file data and counts for messages: cuts that back up to a character's start, a 60-byte
 * preview ending in "...", dot-grouped counts, and one-pass {key} substitution that RefusalRowText
 * applies to both halves of a row.
 */
#include "common/text/quoted_text.h"

#include <algorithm>
#include <utility>

#include "common/text/utf8.h"

namespace cte {

std::string_view CutAtCharacter(std::string_view s, size_t most) {
  const size_t keep = std::min(s.size(), most);
  // A cut inside the text backs off continuation bytes: in "ação" with most 2 the cut falls inside
  // "ç", so only "a" is kept.
  return s.substr(0, keep < s.size() ? Utf8CharStart(s, keep) : keep);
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
    // A dot precedes each digit that has a multiple of three digits left after it: 1234567 gets
    // dots before indices 1 and 4, giving "1.234.567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

TextValue Quoted(std::string_view key, std::string_view piece) { return {key, Shortened(piece)}; }

TextValue Words(std::string_view key, std::string words) { return {key, std::move(words)}; }

std::string FilledText(std::string_view text, std::initializer_list<TextValue> values) {
  return FilledText(text, std::span<const TextValue>(values.begin(), values.size()));
}

std::string FilledText(std::string_view text, std::span<const TextValue> values) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t open = text.find('{', at);
    const size_t close = open == std::string_view::npos ? open : text.find('}', open);
    // A "{" with no "}" after it ends the filling, and the rest of the text is copied as written.
    if (close == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, open - at));
    const std::string_view key = text.substr(open + 1, close - open - 1);
    // Of two values with one key, the first one wins.
    const auto value = std::find_if(values.begin(), values.end(), [key](const TextValue& v) { return v.key == key; });
    out.append(value != values.end() ? std::string_view(value->text) : text.substr(open, close - open + 1));
    at = close + 1;
  }
  return out;
}

std::string RefusalRowText(const RefusalRow& row, std::initializer_list<TextValue> values) {
  return FilledText(row.wrong, values) + ' ' + FilledText(row.todo, values);
}

}  // namespace cte
