/*
 * Builds the words of each refusal the checks before the parse give, by handing a row of the
 * refusal table, the reader's purpose and named arguments to RefusalText. Values taken from the
 * document go in through Quoted, clauses composed here through Words, counts through
 * cte::Thousands and sizes through cte::SizeText. Bounds on counts share one helper that adds the
 * document's size limit to each. The document type's bounds share one refusal whose clause says
 * what was passed. libxml2's own limits take the past-limit row of the XML table instead of the
 * load's.
 */
#include "common/load/refusal_texts.h"

#include "common/files/regular_file.h"
#include "common/text/quoted_text.h"
#include "common/xml/refusals.h"
#include "common/load/refusals.h"

namespace cte::load {

// Adjacent literals join at compile time: one space, then the macro's words.
const char* const kGenerateAgain = " " POLVENIR_GENERATE_AGAIN;

std::string ExternalDtdText(std::string_view id, Purpose purpose) {
  return RefusalText(Refusal::kExternalDtd, purpose, {Quoted("dtd", id)});
}

std::string EntityDeclaredText(std::string_view name, bool parameter, Purpose purpose) {
  return RefusalText(parameter ? Refusal::kParameterEntityDeclared : Refusal::kEntityDeclared, purpose,
                     {Quoted("entidade", name)});
}

std::string AttributeDefaultText(std::string_view attribute, std::string_view element, std::string_view value,
                                 Purpose purpose) {
  return RefusalText(Refusal::kAttributeDefault, purpose,
                     {Quoted("atributo", attribute), Quoted("elemento", element), Quoted("valor", value)});
}

// The offset counts from 0 and the words from 1: offset 0 gives byte 1, grouped by Thousands. The
// purpose is always reading, whatever the caller.
std::string UndecodableText(size_t offset, std::string_view encoding) {
  return RefusalText(Refusal::kUndecodable, Purpose::kReading,
                     {Words("byte", cte::Thousands(offset + 1)), Quoted("codificacao", encoding)});
}

std::string ContradictedEncodingText(std::string_view shown, std::string_view declared, Purpose purpose) {
  return RefusalText(Refusal::kContradictedEncoding, purpose,
                     {Words("mostra", std::string(shown)), Quoted("declarada", declared)});
}

std::string Ucs4Text(Purpose purpose) { return RefusalText(Refusal::kUcs4, purpose); }

std::string EbcdicDeclarationText(std::string_view page, Purpose purpose) {
  return RefusalText(Refusal::kEbcdicDeclaration, purpose, {Quoted("pagina", page)});
}

// The same count from 1 as UndecodableText (offset 41 gives byte 42), but written with
// std::to_string, without Thousands' grouping.
std::string NulText(size_t offset) {
  return RefusalText(Refusal::kNulCharacter, Purpose::kReading, {Words("byte", std::to_string(offset + 1))});
}

std::string UnknownEncodingText(std::string_view declared, Purpose purpose) {
  return RefusalText(Refusal::kUnknownEncoding, purpose, {Quoted("codificacao", declared)});
}

std::string NoMemoryText() { return RefusalText(Refusal::kNoMemory, Purpose::kReading); }

std::string NotReadText(std::string_view what, Purpose purpose) {
  return RefusalText(Refusal::kNotRead, purpose, {Words("o_que", std::string(what))});
}

namespace {

// Each bound's refusal carries two numbers: the count passed, grouped by Thousands, and the
// document size limit, which is the same for every bound whatever its refusal.
std::string Bound(Refusal refusal, uint64_t limit, Purpose purpose) {
  return RefusalText(refusal, purpose, {Words("limite", cte::Thousands(limit)),
                               Words("tamanho", cte::SizeText(cte::kDocumentSizeLimit))});
}

// Goes to the XML table's kPastParserLimit row rather than to RefusalText, so it takes no purpose
// and its words are the same for every reader.
std::string PastLimitText(const std::string& what, const std::string& limit) {
  return xmlb::detail::XmlRefusalText(xmlb::detail::XmlRefusal::kPastParserLimit,
                                      {cte::Words("o-que", what), cte::Words("limite", limit)});
}

// The limits count the bytes of the text as read, in UTF-8: the words say so.
std::string BytesText(size_t limit) { return "com mais de " + cte::Thousands(limit) + " bytes (contados em UTF-8)"; }

// Every document type limit shares kDocumentTypeTooLarge; only the clause given as "passa" tells
// which one was passed.
std::string DocumentTypeText(std::string passed, Purpose purpose) {
  return RefusalText(Refusal::kDocumentTypeTooLarge, purpose, {Words("passa", std::move(passed))});
}

}  // namespace

std::string PastParserLimitText(ParserLimit limit, const ScanBudget& budget) {
  switch (limit) {
    // Only names are measured against nameBytes; attribute values, texts, comments, CDATA sections
    // and processing instructions below all share valueBytes, so one limit number appears in five
    // refusals.
    case ParserLimit::Name:
      return PastLimitText("um nome de elemento, de atributo ou de prefixo", BytesText(budget.nameBytes));
    case ParserLimit::AttributeValue: return PastLimitText("um valor de atributo", BytesText(budget.valueBytes));
    case ParserLimit::Text: return PastLimitText("um texto", BytesText(budget.valueBytes));
    case ParserLimit::Comment: return PastLimitText("um comentário", BytesText(budget.valueBytes));
    case ParserLimit::CData: return PastLimitText("uma seção CDATA", BytesText(budget.valueBytes));
    case ParserLimit::Instruction:
      return PastLimitText("uma instrução de processamento", BytesText(budget.valueBytes));
    // Depth counts levels, not bytes, and goes through std::to_string without grouping: a depth of
    // 256 gives "em mais de 256 níveis".
    case ParserLimit::Depth:
      return PastLimitText("elementos aninhados", "em mais de " + std::to_string(budget.depth) + " níveis");
  }
  // Reached only for a value outside the enumerators, which yields an empty string rather than a
  // refusal.
  return {};
}

std::string TooManyNodesText(uint64_t limit, Purpose purpose) { return Bound(Refusal::kTooManyNodes, limit, purpose); }
std::string TooManyElementsText(uint64_t limit, Purpose purpose) {
  return Bound(Refusal::kTooManyElements, limit, purpose);
}
std::string TooManyDistinctNamesText(uint64_t limit, Purpose purpose) {
  return Bound(Refusal::kTooManyDistinctNames, limit, purpose);
}
std::string TooManyNamespaceDeclarationsText(uint64_t limit, Purpose purpose) {
  return Bound(Refusal::kTooManyNamespaceDeclarations, limit, purpose);
}
std::string NamespaceWorkText(uint64_t limit, Purpose purpose) {
  return Bound(Refusal::kNamespaceWork, limit, purpose);
}
std::string AttributeOrderText(uint64_t limit, Purpose purpose) {
  return Bound(Refusal::kAttributeOrder, limit, purpose);
}
std::string DeclaredAttributeLookupsText(uint64_t limit, Purpose purpose) {
  return Bound(Refusal::kDeclaredAttributeLookups, limit, purpose);
}

std::string TooManyAttributesText(uint64_t limit, std::string_view element, Purpose purpose) {
  return RefusalText(Refusal::kTooManyAttributes, purpose,
                     {Quoted("elemento", element), Words("limite", cte::Thousands(limit))});
}

std::string DocumentTypeSizeText(uint64_t limit, Purpose purpose) {
  return DocumentTypeText("declarações de mais de " + cte::SizeText(limit), purpose);
}

std::string TooManyDeclarationsText(uint64_t limit, Purpose purpose) {
  return DocumentTypeText("mais de " + cte::Thousands(limit) + " declarações (de elementos, de atributos e de "
                          "notações)", purpose);
}

std::string EnumerationText(uint64_t limit, Purpose purpose) {
  return DocumentTypeText("um atributo declarado com mais de " + cte::Thousands(limit) + " valores possíveis",
                          purpose);
}

// The clause names both limits, the count of names and the nesting depth, so the same words stand
// for either one being passed.
std::string ContentModelText(uint64_t tokens, uint64_t depth, Purpose purpose) {
  return DocumentTypeText("um elemento declarado com um conteúdo de mais de " + cte::Thousands(tokens) +
                          " nomes, ou com parênteses em mais de " + cte::Thousands(depth) + " níveis",
                          purpose);
}

// Fixed to the signing's purpose; the cap goes through SizeText, as a size rather than a count.
std::string WrittenSizeText(uint64_t cap) {
  return RefusalText(Refusal::kSignedTooLarge, Purpose::kSigning, {Words("tamanho", cte::SizeText(cap))});
}

std::string NameTooLongText(uint64_t limit, Purpose purpose) { return Bound(Refusal::kNameTooLong, limit, purpose); }
std::string LookAheadText(uint64_t limit, Purpose purpose) { return Bound(Refusal::kLookAhead, limit, purpose); }
std::string DictionaryText(uint64_t limit, Purpose purpose) { return Bound(Refusal::kDictionary, limit, purpose); }
std::string TooManyIdsText(uint64_t limit, Purpose purpose) { return Bound(Refusal::kTooManyIds, limit, purpose); }
// The name is quoted as the document has it, for the readers that keep the older name rules.
std::string NameOtherReadersRefuseText(std::string_view name, Purpose purpose) {
  return RefusalText(Refusal::kNameOtherReadersRefuse, purpose, {Quoted("nome", name)});
}

}  // namespace cte::load
