// The node layer's refusals of a document, made from the one table of them
// (refusals.def, which says what each one means), and the text for each.
#pragma once

#include <initializer_list>
#include <string>

#include "common/text/quoted_text.h"

namespace xmlb::detail {

enum class XmlRefusal {
#define XML_REFUSAL(name, wrong, todo) name,
#include "common/xml/refusals.def"
#undef XML_REFUSAL
};

// What went wrong, a blank and what to do, each {key} of the table replaced
// by the value of that key (cte::Quoted for a piece of the document,
// cte::Words for our own words and counts).
std::string XmlRefusalText(XmlRefusal refusal, std::initializer_list<cte::TextValue> values = {});

}  // namespace xmlb::detail
