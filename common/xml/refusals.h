// The node layer's own errors, made from the one table of them
// (refusals.def, which says what each one means).
#pragma once

#include <initializer_list>
#include <string>

#include "common/text/quoted_text.h"

namespace xmlb::detail {

enum class NodeError {
#define NODE_ERROR(name, text) name,
#include "common/xml/refusals.def"
#undef NODE_ERROR
};

// The error's text, each {key} replaced by the value of that key.
std::string NodeText(NodeError error, std::initializer_list<cte::TextValue> values = {});
// "List index out of bounds (…)" for the index a caller asked for.
std::string IndexOutOfBoundsText(int index);

}  // namespace xmlb::detail
