#include "common/load/parse_failure.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace cte::load {

namespace {

// A name the parser reports: it comes from the document.
std::string_view Name(const char* name) { return name ? name : ""; }

// The parser's own words, without the line end it adds.
std::string ParserWords(const xmlError& e) {
  std::string words = e.message ? e.message : "";
  if (const size_t end = words.find('\n'); end != std::string::npos) words.erase(end);
  return words;
}

// The line an element the error names was opened at.
uint64_t LineOf(const xmlError& e) { return static_cast<uint64_t>(std::max(e.int1, 0)); }

}  // namespace

Refused ParseFailure(const xmlError& e) {
  // The errors a broken document brings (a cut file, a tag closed out of
  // order, a character an editor got wrong) have words of their own.
  switch (e.code) {
    case XML_ERR_DOCUMENT_EMPTY:
      return {Refusal::kNoRoot};
    case XML_ERR_DOCUMENT_END:
      return {Refusal::kContentAfterRoot};
    case XML_ERR_TAG_NOT_FINISHED:
      return {Refusal::kCutBeforeEnd, {Quoted("elemento", Name(e.str1)), Counted("linha", LineOf(e))}};
    case XML_ERR_TAG_NAME_MISMATCH:
      return {Refusal::kEndTagMismatch,
              {Quoted("fim", Name(e.str2)), Quoted("elemento", Name(e.str1)), Counted("linha", LineOf(e))}};
    case XML_ERR_GT_REQUIRED:
      if (!e.str1) return {Refusal::kTagNotClosed};
      return {Refusal::kStartTagNotClosed, {Quoted("elemento", Name(e.str1))}};
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF:
      return {Refusal::kCharacterNotAllowed};
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
      return {Refusal::kNotInDeclaredEncoding};
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
      return {Refusal::kUnknownEntity, {Quoted("entidade", Name(e.str1))}};
    case XML_ERR_NAME_REQUIRED:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
      return {Refusal::kLooseMarkup};
    case XML_ERR_LT_IN_ATTRIBUTE:
      return {Refusal::kLessThanInValue};
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
      return {Refusal::kValueWithoutQuotes};
    case XML_ERR_ATTRIBUTE_REDEFINED:
      return {Refusal::kAttributeTwice, {Quoted("atributo", Name(e.str1))}};
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
      return {Refusal::kUndeclaredPrefix, {Quoted("prefixo", Name(e.str1)), Quoted("elemento", Name(e.str2))}};
    case XML_ERR_RESERVED_XML_NAME:
      return {Refusal::kDeclarationInside};
    case XML_ERR_COMMENT_NOT_FINISHED:
      return {Refusal::kCommentNotClosed};
    case XML_ERR_CDATA_NOT_FINISHED:
      return {Refusal::kCDataNotClosed};
    default:
      return {Refusal::kParserWords, {Quoted("leitor", ParserWords(e))}};
  }
}

}  // namespace cte::load
