/*
 * Splits text into lines and joins them back with CR LF. SetText and ListText both split through
 * EachLine, so Text after SetText and ListText give the same string.
 */
#include "transmission/string_list.h"

namespace gundabel {

namespace {

// Calls line(text) for each line of the text by the list's rules.
template <typename Line>
void EachLine(std::string_view text, Line&& line) {
  text = text.substr(0, text.find('\0'));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    line(text.substr(pos, end - pos));
    pos = end;
    // "\r\n" counts as one break, so "a\r\n\nb" gives "a", "", "b"; a final break leaves pos at
    // the end, so no empty last line is added.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

}  // namespace

void StringList::SetText(std::string_view text) {
  lines.clear();
  EachLine(text, [this](std::string_view line) { lines.emplace_back(line); });
}

std::string StringList::Text() const {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string ListText(std::string_view text) {
  size_t size = 0;
  // A first pass counts each line plus two bytes for CR LF, so the reserve is exact.
  EachLine(text, [&size](std::string_view line) { size += line.size() + 2; });
  std::string out;
  out.reserve(size);
  EachLine(text, [&out](std::string_view line) {
    out += line;
    out += "\r\n";
  });
  return out;
}

}  // namespace gundabel
