#include "common/text/keyed_rows.h"

#include "common/text/utf8.h"

namespace cte {

namespace {

// The code point at s[i] folded to lower case (ASCII and Latin-1 letters),
// advancing i. A byte that does not start a UTF-8 character is taken as a
// character of its own, offset past the code point range so it never equals
// a real one.
char32_t NextFolded(std::string_view s, size_t& i) {
  const Utf8Char at = Utf8CharAt(s, i);
  char32_t c = at.length > 0 ? at.code : 0x110000 + static_cast<unsigned char>(s[i]);
  i += at.length > 0 ? at.length : 1;
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
  return c;
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (NextFolded(a, i) != NextFolded(b, j)) return false;
  return i == a.size() && j == b.size();
}

std::string MemoryRows::Key(int row) const {
  if (row < 1 || row > static_cast<int>(rows_.size())) return {};
  return rows_[row - 1].first;
}

std::string MemoryRows::Value(std::string_view key) const {
  for (const auto& [k, v] : rows_)
    if (SameText(k, key)) return v;
  return {};
}

void MemoryRows::SetValue(std::string_view key, std::string_view value) {
  for (auto& [k, v] : rows_)
    if (SameText(k, key)) {
      v = value;
      return;
    }
  rows_.emplace_back(std::string(key), std::string(value));
}

}  // namespace cte
