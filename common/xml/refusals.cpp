/*
 * Builds the node-error texts from refusals.def in the same row order as the NodeError enum, so an
 * error's value indexes its text.
 */
#include "common/xml/refusals.h"

#include <string_view>

#include "common/text/no_row_twice.h"

namespace xmlb::detail {

namespace {

constexpr std::string_view kTexts[] = {
#define NODE_ERROR(name, text) text,
#include "common/xml/refusals.def"
#undef NODE_ERROR
};
// A compile-time check that no two rows share one text.
static_assert(cte::NoRowTwice(kTexts), "a text of refusals.def stands in two rows");

}  // namespace

std::string NodeText(NodeError error, std::initializer_list<cte::TextValue> values) {
  return cte::FilledText(kTexts[static_cast<size_t>(error)], values);
}

std::string IndexOutOfBoundsText(int index) {
  return NodeText(NodeError::kIndexOutOfBounds, {cte::Words("indice", std::to_string(index))});
}

}  // namespace xmlb::detail
