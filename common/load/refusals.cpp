#include "common/load/refusals.h"

namespace cte::load {

namespace {

constexpr cte::RefusalRow kRows[] = {
#define REFUSAL(name, wrong, todo) {wrong, todo},
#include "common/load/refusals.def"
#undef REFUSAL
};

}  // namespace

std::string RefusalWords(Refusal refusal, std::initializer_list<RefusalValue> values) {
  return cte::FilledText(kRows[static_cast<size_t>(refusal)].wrong, values);
}

std::string RefusalText(Refusal refusal, std::initializer_list<RefusalValue> values) {
  return cte::RefusalRowText(kRows[static_cast<size_t>(refusal)], values);
}

}  // namespace cte::load
