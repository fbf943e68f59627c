// HRESULT values that cross the library boundary, and the Windows texts that
// go with them. The one place where these numbers and texts live.
#pragma once

#include <cstdint>
#include <string_view>

namespace cte {

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

// The system's message text of an HRESULT, as Windows words it, without the
// trailing full stop; an empty text for a value not in the table.
std::string_view HResultText(HRESULT hr);

}  // namespace cte
