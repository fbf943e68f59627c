// How the library's texts quote what comes from a file or a count: names
// cut whole at a character's start, counts as a person reads them in Brazil.
#pragma once

#include <cstdint>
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

}  // namespace cte
