/*
 * Looks up the message of a status code in a compile-time array with one slot per code from 100 to
 * 999, filled from the generated table. The static checks fail the build when the table's count
 * changes, a code repeats or a code falls outside that range.
 */
#include "common/text/Validacao_CTe.h"

#include <array>
#include <cstddef>

namespace Validacao_CTe {
namespace {

struct Entry {
  int code;
  const char* text;
};

constexpr Entry kEntries[] = {
#include "common/text/status_messages.inc"
};

constexpr int kFirstCode = 100;
constexpr int kLastCode = 999;

// One slot per code from 100 to 999, so a lookup is a bounds check and an
// index; gaps hold nullptr.
constexpr auto kByCode = [] {
  std::array<const char*, kLastCode - kFirstCode + 1> byCode{};
  // A repeated code would silently overwrite its slot here, so the uniqueness check below guards
  // this fill.
  for (const Entry& e : kEntries) byCode[static_cast<std::size_t>(e.code - kFirstCode)] = e.text;
  return byCode;
}();

constexpr bool CodesAreUniqueAndInRange() {
  std::array<bool, kLastCode - kFirstCode + 1> seen{};
  for (const Entry& e : kEntries) {
    if (e.code < kFirstCode || e.code > kLastCode) return false;
    auto& slot = seen[static_cast<std::size_t>(e.code - kFirstCode)];
    if (slot) return false;
    slot = true;
  }
  return true;
}

static_assert(std::size(kEntries) == 214, "the authorities' table has 214 codes");
static_assert(CodesAreUniqueAndInRange());

}  // namespace

std::string StatusMessage(int cStat) {
  if (cStat < kFirstCode || cStat > kLastCode) return kUnknownStatus;
  // The index is cStat minus 100: code 100 reads slot 0 and 999 reads slot 899. A code in range
  // that the table lacks finds nullptr.
  const char* text = kByCode[static_cast<std::size_t>(cStat - kFirstCode)];
  return text ? text : kUnknownStatus;
}

}  // namespace Validacao_CTe
