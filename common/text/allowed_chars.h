// KeepAllowedChars: the character filter that the key checks and every
// program's field cleaning share.
#pragma once

#include <string>
#include <string_view>

namespace cte {

// Length of the character at s[i]: a well-formed UTF-8 sequence, else one
// byte (a stray byte counts as a character of its own).
size_t CharLength(std::string_view s, size_t i);

// The characters of s (UTF-8) whose upper-case form occurs in allowed, in
// their order and their own case, at most the first 255 kept. Only the ASCII
// letters a-z are upper-cased for the comparison; an accented letter matches
// only itself. So "AB12" keeps "a1B2" of "a1-B2"; "ab12" keeps only "12".
std::string KeepAllowedChars(std::string_view s, std::string_view allowed);

}  // namespace cte
