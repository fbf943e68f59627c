#include "common/xml/refusals.h"

namespace xmlb::detail {

namespace {

constexpr cte::RefusalRow kRows[] = {
#define XML_REFUSAL(name, wrong, todo) {wrong, todo},
#include "common/xml/refusals.def"
#undef XML_REFUSAL
};

}  // namespace

std::string XmlRefusalText(XmlRefusal refusal, std::initializer_list<cte::TextValue> values) {
  return cte::RefusalRowText(kRows[static_cast<size_t>(refusal)], values);
}

}  // namespace xmlb::detail
