// The modulo-11 check digit of an access key (weights 2 to 9 from the right,
// starting again at 2 after 9).
#pragma once

#include <optional>
#include <string_view>

namespace polvenir {

// The check digit '0'..'9' of a digit text ("" gives '0'); nullopt when the
// text holds anything but the digits 0 to 9.
std::optional<char> CheckDigit(std::string_view digits);

}  // namespace polvenir
