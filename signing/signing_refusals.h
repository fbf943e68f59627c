// The signing's own refusals, made from the one table of them
// (signing_refusals.def, which says what each one means), and the text a
// clerk reads for each.
// What the load refuses is told by cte::load (common/load/refusals.h), in the
// same form.
#pragma once

#include <initializer_list>
#include <string>

#include "common/load/refusals.h"
#include "common/text/quoted_text.h"

namespace polvenir {

enum class Refusal {
#define WAY_OUT(key, text)
#define REFUSAL(name, wrong, todo) name,
#include "signing/signing_refusals.def"
#undef REFUSAL
#undef WAY_OUT
};

using cte::load::RefusalValue;
using cte::Quoted;
using cte::Words;

// What went wrong, a blank and what to do, each {key} of the table replaced
// by the value of that key; a key without a value stays as written.
std::string RefusalText(Refusal refusal, std::initializer_list<RefusalValue> values = {});

}  // namespace polvenir
