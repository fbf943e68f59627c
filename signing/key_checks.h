// The field checks of an access key. Texts are 8-bit (Windows-1252, one byte
// a character), as the key exports receive them. None of them throws: a
// failure inside counts as false.
#pragma once

#include <string_view>

namespace polvenir {

// One of the 27 state codes, ASCII letters upper-cased first.
bool IsValidUFCode(std::string_view t);
// The digits of t (the first 14, padded with zeros) carry valid CNPJ check
// digits; false for a text that is blank.
bool IsValidCNPJ(std::string_view t);
// Exactly one of the 29 fiscal-document model codes, compared as it stands.
bool IsValidFiscalModel(std::string_view t);
// Four characters YYMM, each half an integer text, year 1-99, month 1-12.
bool IsValidYearMonth(std::string_view t);

}  // namespace polvenir
