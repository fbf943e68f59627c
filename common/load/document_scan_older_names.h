// The name characters of XML 1.0 as its editions before the fifth defined
// them (Letter, Digit, CombiningChar and Extender of Unicode 2.0), which
// readers keeping those rules by default (a JDK's parser among them) still
// hold names to: a name the current rules allow and those refuse is
// refused before the parse, so that nothing is signed such a reader
// refuses.
#pragma once

#include <string_view>

namespace cte::load::scan {

// Letter | '_' | ':', what a name may start with.
bool IsOlderNameStart(char32_t c);
// Letter | Digit | '.' | '-' | '_' | ':' | CombiningChar | Extender.
bool IsOlderNameChar(char32_t c);

// Whether such readers take the name (UTF-8, already read as a name by the
// current rules): its first character, and in a qualified name the first
// of the part after its colon, may start a name; a token's characters need
// only be name characters.
bool OlderReadersTakeName(std::string_view name, bool token);

}  // namespace cte::load::scan
