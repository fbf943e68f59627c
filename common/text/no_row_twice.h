// The check a table of texts passes as it is compiled: no text stands in
// two of its rows, so a text changes in one place, and a clerk who quotes
// one leads to the one row it came from.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace cte {

// Whether no text stands twice among `texts`; empty ones (a column a row
// leaves unused) are left aside. For a static_assert over a table's texts
// gathered in one array.
constexpr bool NoRowTwice(std::span<const std::string_view> texts) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      if (!texts[i].empty() && texts[i] == texts[j]) return false;
  return true;
}

}  // namespace cte
