// What every export does at the library boundary: Windows-1252 texts in and
// out, a per-thread slot that keeps a text result alive until the thread's
// next call, and the catch-all that turns an escaping failure into
// E_UNEXPECTED.
#pragma once

#include <string>
#include <string_view>

#include "common/text/hresult.h"

namespace cte {

// Windows-1252 bytes to UTF-8. Bytes the code page leaves undefined (81, 8D,
// 8F, 90, 9D) pass as the control characters of the same value, as Windows
// maps them. A null pointer reads as the empty text.
std::string Cp1252ToUtf8(const char* text);
std::string Cp1252ToUtf8(std::string_view text);

// UTF-8 to Windows-1252. Characters the code page lacks become "?"; bytes
// that are not UTF-8 are taken as Windows-1252 already. Never throws on bad
// input.
std::string Utf8ToCp1252(std::string_view text);

// A path the library is to read, as a host passed it. Like every text it is
// Windows-1252; but a Linux host naturally passes UTF-8, so when the
// Windows-1252 reading names no file and the bytes as given are UTF-8 that
// name one, those bytes are the path. Otherwise the Windows-1252 reading.
std::string PathToRead(std::string_view text);

// A text argument as the core sees it: the bytes, or "" for a null pointer.
inline std::string_view ArgText(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// One text-result slot per library and thread. Each library instantiates its
// own (the tag tells them apart), so a call into one never moves the other's.
template <class LibraryTag>
const char* KeepResult(std::string text) {
  thread_local std::string slot;
  slot = std::move(text);
  return slot.c_str();
}

// Runs body; any exception becomes E_UNEXPECTED. body returns the HRESULT.
template <class Body>
HRESULT GuardHResult(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace cte
