#include "common/xml/refusals.h"

namespace xmlb::detail {

namespace {

constexpr const char* kTexts[] = {
#define NODE_ERROR(name, text) text,
#include "common/xml/refusals.def"
#undef NODE_ERROR
};

}  // namespace

std::string NodeText(NodeError error, std::initializer_list<cte::TextValue> values) {
  return cte::FilledText(kTexts[static_cast<size_t>(error)], values);
}

}  // namespace xmlb::detail
