// The codes of the file family's refusals that are not an errno, made from
// the one table of them (refusals.def, which says what each one means).
// cte::ReadFailureText and cte::WriteFailureText (failure_texts.h) tell a
// clerk what went wrong and what to do.
#pragma once

namespace cte {

// Above every errno (the kernel's are below 4096), so that an answer of the
// family is one or the other, never both.
inline constexpr int kFirstRefusal = 0x10000;

#define REFUSAL(code, value, wrong, todo, ownerTodo) \
  inline constexpr int code = value;                 \
  static_assert(code >= kFirstRefusal, #code " must stay apart from errno");
#define TEXT(key, text)
#include "common/files/refusals.def"
#undef TEXT
#undef REFUSAL

// Whether an answer of the family is one of these refusals.
constexpr bool IsRefusal(int answer) { return answer >= kFirstRefusal; }

}  // namespace cte
