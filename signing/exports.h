// Shared by Polvenir's export shims: the library's result slot and the
// catch-all frame every export runs in.
#pragma once

#include <string>

#include "platform/boundary.h"

namespace polvenir {

struct LibraryTag;

// Keeps a UTF-8 result as Windows-1252 in this thread's slot and returns it.
inline const char* KeepText(const std::string& utf8) {
  return cte::KeepResult<LibraryTag>(cte::Utf8ToCp1252(utf8));
}

}  // namespace polvenir
