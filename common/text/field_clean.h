// The field-cleaning helpers of the form programs: StripAccents and
// CleanField prepare what a person typed before it goes into a document,
// ZeroPadLeft pads the fields of an access key. Texts are UTF-8 and the rules
// apply character by character (code points); a byte that is not part of
// well-formed UTF-8 counts as one character of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/text/keyed_rows.h"

namespace cte {

// A copy of s with the accented Latin-1 letters (acute, grave, circumflex,
// diaeresis, tilde on vowels; ã õ ñ ç and their capitals) made plain: "Ação"
// gives "Acao". Other characters, ý å æ ø ß among them, stay.
std::string StripAccents(std::string_view s);

// s with "0" put in front until it is `width` characters long; never cut.
// Width 0 gives "" whatever s holds.
std::string ZeroPadLeft(std::string_view s, uint8_t width);

// Cleans the value of row `key` of the editor in place, writing back after
// each step: trims characters of code 32 or below from both ends; filters by
// fieldType: 'C'/'c' keeps the text characters and strips accents,
// 'N'/'n'/'D'/'d' keeps digits and the full stop, reading a comma as the
// decimal separator ("4.800,00" gives "4800.00"), any other type filters
// nothing; unless maxLen is -1, keeps the first maxLen characters (none for
// any other maxLen below 1); trims again. True when the value is then not
// empty. A key no row holds gains a row. Only maxLen limits the length: a long
// text keeps every allowed character, however many.
bool CleanField(KeyedRows& editor, std::string_view key, char fieldType, int32_t maxLen);

}  // namespace cte
