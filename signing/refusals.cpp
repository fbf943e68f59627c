#include "signing/refusals.h"

#include <algorithm>
#include <iterator>

#include "common/text/quoted_text.h"

namespace polvenir {

namespace {

struct Row {
  const char* wrong;
  const char* todo;
};

// Expanded from the same refusals.def as the Refusal enum, so a refusal's enum value is its row's
// index.
constexpr Row kRows[] = {
#define REFUSAL(name, wrong, todo) {wrong, todo},
#include "signing/refusals.def"
#undef REFUSAL
};

// The template with its keys filled in one pass: a value is never read
// again for keys, whatever it holds.
void Fill(std::string& out, std::string_view text, std::initializer_list<RefusalValue> values) {
  // Example: for "Id {id} repetido" with a value keyed "id", the text before the brace is copied,
  // then the value in place of "{id}", then the rest.
  for (size_t at = 0; at < text.size();) {
    const size_t open = text.find('{', at);
    const size_t close = open == std::string_view::npos ? open : text.find('}', open);
    // A "{" with no later "}", or no "{" at all, ends the fill: the rest is copied as written.
    if (close == std::string_view::npos) {
      out.append(text.substr(at));
      return;
    }
    out.append(text.substr(at, open - at));
    const std::string_view key = text.substr(open + 1, close - open - 1);
    // The first value with the key wins; an unknown key keeps its braces, as "{key}".
    const auto* value = std::find_if(values.begin(), values.end(), [key](const RefusalValue& v) { return v.key == key; });
    out.append(value != values.end() ? std::string_view(value->text) : text.substr(open, close - open + 1));
    at = close + 1;
  }
}

}  // namespace

RefusalValue Quoted(std::string_view key, std::string_view piece) { return {key, cte::Shortened(piece)}; }

RefusalValue Words(std::string_view key, std::string words) { return {key, std::move(words)}; }

std::string RefusalWords(Refusal refusal, std::initializer_list<RefusalValue> values) {
  std::string out;
  Fill(out, kRows[static_cast<size_t>(refusal)].wrong, values);
  return out;
}

std::string RefusalText(Refusal refusal, std::initializer_list<RefusalValue> values) {
  const Row& row = kRows[static_cast<size_t>(refusal)];
  std::string out;
  Fill(out, row.wrong, values);
  out += ' ';
  Fill(out, row.todo, values);
  return out;
}

}  // namespace polvenir
