/*
 * Builds the signing refusal texts from one X-macro table, signing_refusals.def: its WAY_OUT lines
 * give the WayOut enum and the kWayOuts texts, and its REFUSAL lines give kRows. RefusalText
 * indexes both. Each array is expanded from the same table in the same order, which keeps an enum
 * value and its array slot aligned.
 */
#include "signing/signing_refusals.h"

#include <string_view>

#include "common/text/no_row_twice.h"

namespace polvenir {

namespace {

enum class WayOut {
#define WAY_OUT(key, text) key,
#define REFUSAL(name, wrong, todo)
#include "signing/signing_refusals.def"
#undef REFUSAL
#undef WAY_OUT
};

constexpr const char* kWayOuts[] = {
#define WAY_OUT(key, text) text,
#define REFUSAL(name, wrong, todo)
#include "signing/signing_refusals.def"
#undef REFUSAL
#undef WAY_OUT
};

struct Row {
  const char* wrong;
  WayOut wayOut;
};

constexpr Row kRows[] = {
#define WAY_OUT(key, text)
#define REFUSAL(name, wrong, wayOut) {wrong, WayOut::wayOut},
#include "signing/signing_refusals.def"
#undef REFUSAL
#undef WAY_OUT
};

// Every text of the table, what went wrong and what to do alike.
constexpr std::string_view kAllTexts[] = {
#define WAY_OUT(key, text) text,
#define REFUSAL(name, wrong, todo) wrong,
#include "signing/signing_refusals.def"
#undef REFUSAL
#undef WAY_OUT
};
static_assert(cte::NoRowTwice(kAllTexts), "a text of signing_refusals.def stands in two rows");

}  // namespace

std::string RefusalText(Refusal refusal, std::initializer_list<RefusalValue> values) {
  // The Refusal enum is expanded from the same REFUSAL lines, so its value is this row's index;
  // the row's wayOut indexes kWayOuts the same way.
  const Row& row = kRows[static_cast<size_t>(refusal)];
  return cte::RefusalRowText({row.wrong, kWayOuts[static_cast<size_t>(row.wayOut)]}, values);
}

}  // namespace polvenir
