// The integer-text rule: when a text converts to a 32-bit integer. Used by
// the access-key checks and by both readers of the remembered certificate.
//
// In order: any number of blanks (code 32 only), an optional "+" or "-",
// then decimal digits within the signed 32-bit range, or a hexadecimal
// number after "$", "x", "X", "0x" or "0X" that fits in 32 bits (the sign
// negates it). Nothing may follow, not even a blank. strtol does not follow
// this rule (it skips tabs, takes "0x" only, and allows trailing junk).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cte {

// The value, or nullopt when the text does not convert.
std::optional<int32_t> ParseIntegerText(std::string_view text);

// False for a text that is empty once characters of code 32 or below are
// trimmed from both ends; else whether the text itself (untrimmed) converts.
bool IsIntegerText(std::string_view text);

}  // namespace cte
