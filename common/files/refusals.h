// The codes of the file family's refusals that are not an errno, made from
// the one table of them (refusals.def, which says what each one means).
// cte::ReadFailureText and cte::WriteFailureText (failure_texts.h) tell a
// clerk what went wrong and what to do.
#pragma once

namespace cte {

#define REFUSAL(code, value, wrong, todo) inline constexpr int code = value;
#include "common/files/refusals.def"
#undef REFUSAL

}  // namespace cte
