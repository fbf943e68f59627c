#include "signing/signing_refusals.h"

namespace polvenir {

namespace {

constexpr cte::RefusalRow kRows[] = {
#define REFUSAL(name, wrong, todo) {wrong, todo},
#include "signing/signing_refusals.def"
#undef REFUSAL
};

}  // namespace

std::string RefusalText(Refusal refusal, std::initializer_list<RefusalValue> values) {
  return cte::RefusalRowText(kRows[static_cast<size_t>(refusal)], values);
}

}  // namespace polvenir
