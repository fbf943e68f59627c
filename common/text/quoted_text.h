// How the library's texts quote what comes from a file or a count: names
// cut whole at a character's start, counts as a person reads them in Brazil.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace cte {

// At most `most` bytes of the UTF-8 text `s`, cut at a character's start.
std::string_view CutAtCharacter(std::string_view s, size_t most);

// `s` as a message shows it: whole up to 60 bytes, else its first
// characters and "...".
std::string Shortened(std::string_view s);

// A count as a person reads it in Brazil: "200.000".
std::string Thousands(uint64_t n);

// What a text of a table puts in place of "{key}".
struct TextValue {
  std::string_view key;
  std::string text;
};
// A piece of a document or a file (a name, an Id, a value): Shortened,
// whatever its size.
TextValue Quoted(std::string_view key, std::string_view piece);
// Our own words or a count: put in whole.
TextValue Words(std::string_view key, std::string words);

// The text with each {key} replaced by the value of that key, in one pass
// (a value is never read again for keys); a key without a value stays as
// written.
std::string FilledText(std::string_view text, std::span<const TextValue> values);
std::string FilledText(std::string_view text, std::initializer_list<TextValue> values);

// A row of a table of refusals: what went wrong, and what to do.
struct RefusalRow {
  const char* wrong;
  const char* todo;
};
// What went wrong, a blank and what to do, both filled (FilledText).
std::string RefusalRowText(const RefusalRow& row, std::initializer_list<TextValue> values);

}  // namespace cte
