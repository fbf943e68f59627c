// The refusals the checks before the parse give, by the words they were
// called by before the signing's refusals were put in one table
// (refusals.def); each one is built from that table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace polvenir {

// What the clerk does about a document the issuing system wrote wrongly.
extern const char* const kGenerateAgain;

// The document type's declarations a standard reader applies and our
// canonical form does not: an external DTD (named by its system or public
// id), an entity, an attribute's default value.
std::string ExternalDtdText(std::string_view id);
std::string EntityDeclaredText(std::string_view name, bool parameter);
std::string AttributeDefaultText(std::string_view attribute, std::string_view element, std::string_view value);

// Bytes from the offset (counted from 0) on that are no character of the
// encoding named.
std::string UndecodableText(size_t offset, std::string_view encoding);
// A mark or encoding the first bytes show (in words), and another that the
// XML declaration names.
std::string ContradictedEncodingText(std::string_view shown, std::string_view declared);
std::string Ucs4Text();
// EBCDIC whose declaration reads otherwise in the code page it names.
std::string EbcdicDeclarationText(std::string_view page);

}  // namespace polvenir
