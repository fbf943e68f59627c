/*
 * Sums each digit times its weight from the right, reducing modulo 11 at each step so the sum
 * stays small.
 */
#include "signing/check_digit.h"

namespace polvenir {

std::optional<char> CheckDigit(std::string_view digits) {
  int sum = 0;
  int weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it < '0' || *it > '9') return std::nullopt;
    sum = (sum + (*it - '0') * weight) % 11;
    weight = weight == 9 ? 2 : weight + 1;
  }
  int r = sum % 11;
  // For "1": sum 2, and 11−2 gives '9'; remainders 0 and 1 give '0'.
  return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

}  // namespace polvenir
