#include "common/xml/refusals.h"

namespace xmlb::detail {

namespace {

struct Row {
  const char* wrong;
  const char* todo;
};

constexpr Row kRows[] = {
#define XML_REFUSAL(name, wrong, todo) {wrong, todo},
#include "common/xml/refusals.def"
#undef XML_REFUSAL
};

}  // namespace

std::string XmlRefusalText(XmlRefusal refusal, std::initializer_list<cte::TextValue> values) {
  const Row& row = kRows[static_cast<size_t>(refusal)];
  return cte::FilledText(row.wrong, values) + ' ' + cte::FilledText(row.todo, values);
}

}  // namespace xmlb::detail
