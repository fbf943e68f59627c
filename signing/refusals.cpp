#include "signing/refusals.h"

namespace polvenir {

namespace {

struct Row {
  const char* wrong;
  const char* todo;
};

constexpr Row kRows[] = {
#define REFUSAL(name, wrong, todo) {wrong, todo},
#include "signing/refusals.def"
#undef REFUSAL
};

}  // namespace

std::string RefusalText(Refusal refusal, std::initializer_list<RefusalValue> values) {
  const Row& row = kRows[static_cast<size_t>(refusal)];
  return cte::FilledText(row.wrong, values) + ' ' + cte::FilledText(row.todo, values);
}

}  // namespace polvenir
