#include "common/load/refusal_texts.h"

#include "common/files/regular_file.h"
#include "common/text/quoted_text.h"
#include "common/xml/refusals.h"
#include "common/load/refusals.h"

namespace cte::load {

const char* const kGenerateAgain = " " POLVENIR_GENERATE_AGAIN;

std::string ExternalDtdText(std::string_view id) { return RefusalText(Refusal::kExternalDtd, {Quoted("dtd", id)}); }

std::string EntityDeclaredText(std::string_view name, bool parameter) {
  return RefusalText(parameter ? Refusal::kParameterEntityDeclared : Refusal::kEntityDeclared,
                     {Quoted("entidade", name)});
}

std::string AttributeDefaultText(std::string_view attribute, std::string_view element, std::string_view value) {
  return RefusalText(Refusal::kAttributeDefault,
                     {Quoted("atributo", attribute), Quoted("elemento", element), Quoted("valor", value)});
}

std::string UndecodableText(size_t offset, std::string_view encoding) {
  return RefusalText(Refusal::kUndecodable,
                     {Words("byte", cte::Thousands(offset + 1)), Quoted("codificacao", encoding)});
}

std::string ContradictedEncodingText(std::string_view shown, std::string_view declared) {
  return RefusalText(Refusal::kContradictedEncoding, {Words("mostra", std::string(shown)), Quoted("declarada", declared)});
}

std::string Ucs4Text() { return RefusalText(Refusal::kUcs4); }

std::string EbcdicDeclarationText(std::string_view page) {
  return RefusalText(Refusal::kEbcdicDeclaration, {Quoted("pagina", page)});
}

std::string NulText(size_t offset) {
  return RefusalText(Refusal::kNulCharacter, {Words("byte", std::to_string(offset + 1))});
}

std::string UnknownEncodingText(std::string_view declared) {
  return RefusalText(Refusal::kUnknownEncoding, {Quoted("codificacao", declared)});
}

std::string NoMemoryText() { return RefusalText(Refusal::kNoMemory); }

std::string NotReadText(std::string_view what) {
  return RefusalText(Refusal::kNotRead, {Words("o_que", std::string(what))});
}

namespace {

std::string Bound(Refusal refusal, uint64_t limit) {
  return RefusalText(refusal, {Words("limite", cte::Thousands(limit)),
                               Words("tamanho", cte::SizeText(cte::kDocumentSizeLimit))});
}

std::string PastLimitText(const std::string& what, const std::string& limit) {
  return xmlb::detail::XmlRefusalText(xmlb::detail::XmlRefusal::kPastParserLimit,
                                      {cte::Words("o-que", what), cte::Words("limite", limit)});
}

// The limits count the bytes of the text as read, in UTF-8: the words say so.
std::string BytesText(size_t limit) { return "com mais de " + cte::Thousands(limit) + " bytes (contados em UTF-8)"; }

std::string DocumentTypeText(std::string passed) {
  return RefusalText(Refusal::kDocumentTypeTooLarge, {Words("passa", std::move(passed))});
}

}  // namespace

std::string PastParserLimitText(ParserLimit limit, const ScanBudget& budget) {
  switch (limit) {
    case ParserLimit::Name:
      return PastLimitText("um nome de elemento, de atributo ou de prefixo", BytesText(budget.nameBytes));
    case ParserLimit::AttributeValue: return PastLimitText("um valor de atributo", BytesText(budget.valueBytes));
    case ParserLimit::Text: return PastLimitText("um texto", BytesText(budget.valueBytes));
    case ParserLimit::Comment: return PastLimitText("um comentário", BytesText(budget.valueBytes));
    case ParserLimit::CData: return PastLimitText("uma seção CDATA", BytesText(budget.valueBytes));
    case ParserLimit::Instruction:
      return PastLimitText("uma instrução de processamento", BytesText(budget.valueBytes));
    case ParserLimit::Depth:
      return PastLimitText("elementos aninhados", "em mais de " + std::to_string(budget.depth) + " níveis");
  }
  return {};
}

std::string TooManyNodesText(uint64_t limit) { return Bound(Refusal::kTooManyNodes, limit); }
std::string TooManyElementsText(uint64_t limit) { return Bound(Refusal::kTooManyElements, limit); }
std::string TooManyDistinctNamesText(uint64_t limit) { return Bound(Refusal::kTooManyDistinctNames, limit); }
std::string TooManyNamespaceDeclarationsText(uint64_t limit) {
  return Bound(Refusal::kTooManyNamespaceDeclarations, limit);
}
std::string NamespaceWorkText(uint64_t limit) { return Bound(Refusal::kNamespaceWork, limit); }
std::string AttributeOrderText(uint64_t limit) { return Bound(Refusal::kAttributeOrder, limit); }
std::string DeclaredAttributeLookupsText(uint64_t limit) { return Bound(Refusal::kDeclaredAttributeLookups, limit); }

std::string TooManyAttributesText(uint64_t limit, std::string_view element) {
  return RefusalText(Refusal::kTooManyAttributes, {Quoted("elemento", element), Words("limite", cte::Thousands(limit))});
}

std::string DocumentTypeSizeText(uint64_t limit) {
  return DocumentTypeText("declarações de mais de " + cte::SizeText(limit));
}

std::string TooManyDeclarationsText(uint64_t limit) {
  return DocumentTypeText("mais de " + cte::Thousands(limit) + " declarações (de elementos, de atributos e de "
                          "notações)");
}

std::string EnumerationText(uint64_t limit) {
  return DocumentTypeText("um atributo declarado com mais de " + cte::Thousands(limit) + " valores possíveis");
}

std::string ContentModelText(uint64_t tokens, uint64_t depth) {
  return DocumentTypeText("um elemento declarado com um conteúdo de mais de " + cte::Thousands(tokens) +
                          " nomes, ou com parênteses em mais de " + cte::Thousands(depth) + " níveis");
}

std::string WrittenSizeText(uint64_t cap) {
  return RefusalText(Refusal::kSignedTooLarge, {Words("tamanho", cte::SizeText(cap))});
}

std::string NameTooLongText(uint64_t limit) { return Bound(Refusal::kNameTooLong, limit); }
std::string LookAheadText(uint64_t limit) { return Bound(Refusal::kLookAhead, limit); }
std::string DictionaryText(uint64_t limit) { return Bound(Refusal::kDictionary, limit); }
std::string TooManyIdsText(uint64_t limit) { return Bound(Refusal::kTooManyIds, limit); }

}  // namespace cte::load
