/*
 * Turns the first libxml2 error of a refused document into a refusal text. The common breakages
 * each map to a refusal of their own, filled with the element, attribute, entity or prefix names
 * and the line number the error carries. Any other code keeps the parser's message, quoted.
 * NotWellFormedText covers refusals that come with no xmlError.
 */
#include "common/xml/parse_failure.h"

#include <string_view>

#include "common/text/quoted_text.h"
#include "common/xml/refusals.h"

namespace xmlb::detail {

namespace {

using cte::Quoted;
using cte::Words;

// A name the parser reports: it comes from the document.
std::string_view Name(const char* name) { return name ? name : ""; }

// The parser's own words, without the line end it adds.
std::string ParserWords(const xmlError& e) {
  // The message may be null. Everything from the first line end on is dropped, so "x\n" becomes
  // "x".
  std::string words = e.message ? e.message : "";
  if (const size_t end = words.find('\n'); end != std::string::npos) words.erase(end);
  return words;
}

}  // namespace

std::string ParseFailureText(const xmlError& e) {
  // The errors a broken document brings (a cut file, a tag closed out of
  // order, a character an editor got wrong) have words of their own.
  switch (e.code) {
    case XML_ERR_DOCUMENT_EMPTY:
      return XmlRefusalText(XmlRefusal::kNoRoot);
    case XML_ERR_DOCUMENT_END:
      return XmlRefusalText(XmlRefusal::kContentAfterRoot);
    case XML_ERR_TAG_NOT_FINISHED:
      // str1 names the unfinished element, and int1 goes in under linha.
      return XmlRefusalText(XmlRefusal::kCutBeforeEnd,
                            {Quoted("elemento", Name(e.str1)), Words("linha", std::to_string(e.int1))});
    case XML_ERR_TAG_NAME_MISMATCH:
      // str2 goes in under fim and str1 under elemento, with int1 under linha.
      return XmlRefusalText(XmlRefusal::kEndTagMismatch, {Quoted("fim", Name(e.str2)), Quoted("elemento", Name(e.str1)),
                                                           Words("linha", std::to_string(e.int1))});
    case XML_ERR_GT_REQUIRED:
      // Without a name the text cannot point at a start tag, so the plain not-closed refusal is
      // used.
      if (!e.str1) return XmlRefusalText(XmlRefusal::kTagNotClosed);
      return XmlRefusalText(XmlRefusal::kStartTagNotClosed, {Quoted("elemento", Name(e.str1))});
    // Bad characters and bad character references share one text.
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF:
      return XmlRefusalText(XmlRefusal::kCharacterNotAllowed);
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
      return XmlRefusalText(XmlRefusal::kNotInDeclaredEncoding);
    case XML_ERR_UNDECLARED_ENTITY:
    // The warning code for an undeclared entity is worded like the error.
    case XML_WAR_UNDECLARED_ENTITY:
      return XmlRefusalText(XmlRefusal::kUnknownEntity, {Quoted("entidade", Name(e.str1))});
    case XML_ERR_NAME_REQUIRED:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
      return XmlRefusalText(XmlRefusal::kLooseMarkup);
    case XML_ERR_LT_IN_ATTRIBUTE:
      return XmlRefusalText(XmlRefusal::kLessThanInValue);
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
      return XmlRefusalText(XmlRefusal::kValueWithoutQuotes);
    case XML_ERR_ATTRIBUTE_REDEFINED:
      return XmlRefusalText(XmlRefusal::kAttributeTwice, {Quoted("atributo", Name(e.str1))});
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
      return XmlRefusalText(XmlRefusal::kUndeclaredPrefix,
                            {Quoted("prefixo", Name(e.str1)), Quoted("elemento", Name(e.str2))});
    case XML_ERR_RESERVED_XML_NAME:
      return XmlRefusalText(XmlRefusal::kDeclarationInside);
    case XML_ERR_COMMENT_NOT_FINISHED:
      return XmlRefusalText(XmlRefusal::kCommentNotClosed);
    case XML_ERR_CDATA_NOT_FINISHED:
      return XmlRefusalText(XmlRefusal::kCDataNotClosed);
    default:
      // For any other code, the parser's own first line goes in quoted, under leitor.
      return XmlRefusalText(XmlRefusal::kParserWords, {Quoted("leitor", ParserWords(e))});
  }
}

// For a refusal that has no xmlError to read.
std::string NotWellFormedText() { return XmlRefusalText(XmlRefusal::kNotWellFormed); }

// The caller's reason goes in under motivo.
std::string NotWellFormedText(std::string_view what) {
  return XmlRefusalText(XmlRefusal::kNotWellFormedBecause, {Words("motivo", std::string(what))});
}

}  // namespace xmlb::detail
