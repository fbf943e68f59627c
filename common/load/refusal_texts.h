// The refusals the checks before the parse give, by the words they were
// called by before the signing's refusals were put in one table
// (refusals.def); each one is built from that table, in the words of its
// reader (the signing's, or any other reader's) where they differ.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/load/refusals.h"
#include "common/load/scan_budget.h"

namespace cte::load {

// What the clerk does about a document the issuing system wrote wrongly.
extern const char* const kGenerateAgain;

// The document type's declarations a standard reader applies and our
// canonical form does not: an external DTD (named by its system or public
// id), an entity, an attribute's default value.
std::string ExternalDtdText(std::string_view id, Purpose purpose);
std::string EntityDeclaredText(std::string_view name, bool parameter, Purpose purpose);
std::string AttributeDefaultText(std::string_view attribute, std::string_view element, std::string_view value,
                                 Purpose purpose);

// Bytes from the offset (counted from 0) on that are no character of the
// encoding named.
std::string UndecodableText(size_t offset, std::string_view encoding);
// A mark or encoding the first bytes show (in words), and another that the
// XML declaration names.
std::string ContradictedEncodingText(std::string_view shown, std::string_view declared, Purpose purpose);
std::string Ucs4Text(Purpose purpose);
// EBCDIC whose declaration reads otherwise in the code page it names.
std::string EbcdicDeclarationText(std::string_view page, Purpose purpose);
// A NUL character at the offset (counted from 0), where libxml2 would end
// the document.
std::string NulText(size_t offset);
// An encoding the XML declaration names that no reader here knows.
std::string UnknownEncodingText(std::string_view declared, Purpose purpose);
// Memory ran out while the file was read.
std::string NoMemoryText();

// What the scan before the parse does not read, well-formed XML as it may
// be: what stands there (a clause, in the clerk's words).
std::string NotReadText(std::string_view what, Purpose purpose);

// libxml2's limits, as the budget holds them (nameBytes, valueBytes, depth):
// the words a document past one is refused with.
enum class ParserLimit { Name, AttributeValue, Text, Comment, CData, Instruction, Depth };
std::string PastParserLimitText(ParserLimit limit, const ScanBudget& budget = kReadBudget);

// The bounds of common/load/scan_budget.h, each passed.
std::string TooManyNodesText(uint64_t limit, Purpose purpose);
std::string TooManyElementsText(uint64_t limit, Purpose purpose);
std::string TooManyDistinctNamesText(uint64_t limit, Purpose purpose);
std::string TooManyAttributesText(uint64_t limit, std::string_view element, Purpose purpose);
std::string TooManyNamespaceDeclarationsText(uint64_t limit, Purpose purpose);
std::string NamespaceWorkText(uint64_t limit, Purpose purpose);
std::string AttributeOrderText(uint64_t limit, Purpose purpose);
std::string DeclaredAttributeLookupsText(uint64_t limit, Purpose purpose);
std::string DocumentTypeSizeText(uint64_t limit, Purpose purpose);
std::string TooManyDeclarationsText(uint64_t limit, Purpose purpose);
std::string EnumerationText(uint64_t limit, Purpose purpose);
std::string ContentModelText(uint64_t tokens, uint64_t depth, Purpose purpose);
// The signing's alone.
std::string WrittenSizeText(uint64_t cap);
// What the readers of the signed file would not read with their defaults.
std::string NameTooLongText(uint64_t limit, Purpose purpose);
std::string LookAheadText(uint64_t limit, Purpose purpose);
std::string DictionaryText(uint64_t limit, Purpose purpose);
std::string TooManyIdsText(uint64_t limit, Purpose purpose);
// A name with a character the readers that keep XML's older name rules refuse.
std::string NameOtherReadersRefuseText(std::string_view name, Purpose purpose);

}  // namespace cte::load
