#include "common/load/document_load.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "common/load/document_scan.h"
#include "common/load/parsed_text.h"
#include "common/load/refusal_texts.h"
#include "common/xml/document_io.h"
#include "common/xml/error_scope.h"
#include "common/xml/parse_failure.h"
#include "common/xml/refusals.h"
#include "common/xml/xml_blank.h"

namespace cte::load {

namespace {

using xmlb::EXMLDocError;
using xmlb::detail::ELoadRefused;
using xmlb::detail::ParseErrorText;
using xmlb::detail::SourceLine;
using xmlb::detail::XmlRefusal;
using xmlb::detail::XmlRefusalText;

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// libxml2 takes a NUL character for the end of the document. In UTF-16 and
// UCS-4 every character holds zero bytes: only a whole unit of zeros is a
// NUL there.
std::string NulRefusal(std::string_view bytes, xmlCharEncoding detected) {
  size_t unit = 1;
  switch (detected) {
    case XML_CHAR_ENCODING_UTF16LE:
    case XML_CHAR_ENCODING_UTF16BE:
      unit = 2;
      break;
    case XML_CHAR_ENCODING_UCS4LE:
    case XML_CHAR_ENCODING_UCS4BE:
    case XML_CHAR_ENCODING_UCS4_2143:
    case XML_CHAR_ENCODING_UCS4_3412:
      unit = 4;
      break;
    default:
      break;
  }
  size_t at = std::string_view::npos;
  if (unit == 1) at = bytes.find('\0');
  for (size_t i = 0; unit > 1 && at == std::string_view::npos && i + unit <= bytes.size(); i += unit)
    if (bytes.substr(i, unit).find_first_not_of('\0') == std::string_view::npos) at = i;
  return at == std::string_view::npos ? std::string() : NulText(at);
}

// The text the parse reads, or why there is none.
struct Prepared {
  std::string storage;
  ParsedText parsed;
  uint64_t line = 0;  // of the scan's refusal; 0 for none or the whole document
};

void Prepare(std::string_view bytes, const ScanBudget& budget, Prepared& p) {
  const xmlCharEncoding detected = xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                         static_cast<int>(std::min<size_t>(bytes.size(), 4)));
  p.parsed.refusal = NulRefusal(bytes, detected);
  if (p.parsed.refusal.empty()) p.parsed = AsParsed(bytes, detected, p.storage, budget.purpose);
  if (!p.parsed.refusal.empty()) return;
  ScanRefused refused = ScanDocument(p.parsed.text, p.parsed.declaration, budget);
  p.parsed.refusal = std::move(refused.why);
  p.line = refused.line;
}

// The scan's refusal at its line, in the parse-error format.
std::string AtItsLine(const Prepared& p) {
  const int line = static_cast<int>(std::min<uint64_t>(p.line, INT32_MAX));
  return ParseErrorText(p.parsed.refusal, line, SourceLine(p.parsed.text, line));
}

// The scan's refusal as the node layer throws it.
[[noreturn]] void Refuse(const Prepared& p) {
  if (p.line == 0) throw ELoadRefused(p.parsed.refusal);
  throw EXMLDocError(AtItsLine(p));
}

// Our text for an error that only says the parser's limit was passed; ""
// for any other error. The scan refuses every document past the limits
// first, so this is only a safeguard. libxml2 2.9 reports a value past its
// length limit under the code of an unfinished one, told apart by its own
// text, and the depth limit as an internal error.
std::string ParserLimitText(xmlParserCtxtPtr ctxt, const xmlError& error) {
  if (error.code == XML_ERR_NAME_TOO_LONG) return PastParserLimitText(ParserLimit::Name);
  if (error.code == XML_ERR_INTERNAL_ERROR && error.message != nullptr &&
      std::strstr(error.message, "Huge input lookup") != nullptr)
    return XmlRefusalText(XmlRefusal::kPastLookupLimit, {cte::Words("limite", cte::Thousands(XML_MAX_LOOKUP_LIMIT))});
  if (error.message != nullptr && std::strstr(error.message, "huge text node") != nullptr)
    return PastParserLimitText(ParserLimit::Text);
  if (error.code == XML_ERR_INTERNAL_ERROR && ctxt->nameNr >= static_cast<int>(xmlParserMaxDepth))
    return PastParserLimitText(ParserLimit::Depth);
  ParserLimit limit;
  switch (error.code) {
    case XML_ERR_ATTRIBUTE_NOT_FINISHED: limit = ParserLimit::AttributeValue; break;
    case XML_ERR_COMMENT_NOT_FINISHED: limit = ParserLimit::Comment; break;
    case XML_ERR_CDATA_NOT_FINISHED: limit = ParserLimit::CData; break;
    case XML_ERR_PI_NOT_FINISHED: limit = ParserLimit::Instruction; break;
    default: return {};
  }
  const std::string_view message = error.message != nullptr ? error.message : "";
  if (message.find("too long") == std::string_view::npos && message.find("too big") == std::string_view::npos)
    return {};
  return PastParserLimitText(limit);
}

// The first error of a parse (warnings are not failures). Installed as the
// context's structured handler, which also keeps libxml2 from printing.
struct FirstError {
  bool seen = false;
  std::string message;
  int line = 0;
  std::string pastLimit;  // our text when the error is the parser's limit
};

void CollectError(void* userData, xmlErrorPtr error) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  auto* first = static_cast<FirstError*>(ctxt->_private);
  if (first == nullptr || first->seen || error == nullptr || error->level < XML_ERR_ERROR) return;
  // The parse ends here, as the document is refused at its first error:
  // libxml2 would otherwise read the rest, tree-less but at the full cost of
  // its start tags.
  ctxt->instate = XML_PARSER_EOF;
  first->seen = true;
  first->message = xmlb::detail::ParseFailureText(*error);
  first->line = error->line;
  first->pastLimit = ParserLimitText(ctxt, *error);
}

// Parses the text the scan read: the bytes themselves, or the UTF-8 text it
// decoded them to (the declared encoding is then not applied again, so the
// file is decoded once, but is kept as the document's, for its saves).
OwnedDoc Parse(const ParsedText& parsed) {
  const std::string_view text = parsed.text;
  if (text.size() > static_cast<size_t>(INT32_MAX)) throw ELoadRefused(XmlRefusalText(XmlRefusal::kTooLargeToParse));
  // A memory parser copies the bytes whole. Text the scan decoded is
  // already a copy of ours, so the parser reads it piece by piece instead,
  // and holds no second copy of a large file.
  std::string_view unread = text;
  auto readPiece = [](void* context, char* buffer, int length) -> int {
    auto* rest = static_cast<std::string_view*>(context);
    const size_t n = std::min(rest->size(), static_cast<size_t>(length));
    std::memcpy(buffer, rest->data(), n);
    rest->remove_prefix(n);
    return static_cast<int>(n);
  };
  xmlParserCtxtPtr ctxt =
      parsed.decoded ? xmlCreateIOParserCtxt(nullptr, nullptr, readPiece, nullptr, &unread, XML_CHAR_ENCODING_NONE)
                     : xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (ctxt == nullptr) throw ELoadRefused(XmlRefusalText(XmlRefusal::kNoMemory));
  FirstError first;
  ctxt->_private = &first;
  ctxt->sax->serror = CollectError;
  // Network refusal is asked for and the rest pinned explicitly, so that
  // parser defaults changed elsewhere in the process (entity substitution,
  // DTD loading) cannot reach our documents. The scan applied libxml2's
  // limits exactly already; its own also stop a large document at a place
  // its words do not describe (blanks after the root of a batch past
  // 10 MB). Short texts are kept inside their nodes, without an allocation
  // each: libxml2's tree calls all know them, the node layer's text writes
  // (xmlNodeSetContentLen) included.
  int options = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_COMPACT;
  if (parsed.decoded) options |= XML_PARSE_IGNORE_ENC;
  xmlCtxtUseOptions(ctxt, options);
  ctxt->replaceEntities = 0;
  ctxt->loadsubset = 0;
  ctxt->validate = 0;
  ctxt->keepBlanks = 1;
  {
    // Errors without a parser context reach the same first-error record.
    xmlb::ErrorScope errors(CollectError, ctxt);
    xmlParseDocument(ctxt);
  }
  OwnedDoc doc(ctxt->myDoc);
  const bool ok = doc != nullptr && ctxt->wellFormed && ctxt->nsWellFormed && !first.seen;
  ctxt->myDoc = nullptr;
  xmlFreeParserCtxt(ctxt);
  if (ok) {
    if (parsed.decoded && doc->encoding == nullptr) {
      const std::string declared(parsed.declaration.encoding);
      if (!declared.empty()) doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(declared.c_str()));
    }
    return doc;
  }
  doc.reset();
  if (!first.seen) first.message = xmlb::detail::NotWellFormedText();
  if (!first.pastLimit.empty()) throw ELoadRefused(first.pastLimit, first.line, SourceLine(text, first.line));
  throw EXMLDocError(ParseErrorText(first.message, first.line, SourceLine(text, first.line)));
}

}  // namespace

OwnedDoc LoadDocument(std::string_view bytes, const ScanBudget& budget) {
  InitLibxml();
  // libxml2 makes no parser for nothing at all, which would read as a lack
  // of memory.
  if (bytes.empty()) throw ELoadRefused(XmlRefusalText(XmlRefusal::kEmpty));
  Prepared p;
  Prepare(bytes, budget, p);
  if (!p.parsed.refusal.empty()) Refuse(p);
  return Parse(p.parsed);
}

Loaded LoadOrRefuse(std::string_view bytes, const ScanBudget& budget) {
  Loaded loaded;
  try {
    loaded.doc = LoadDocument(bytes, budget);
  } catch (const ELoadRefused& e) {
    loaded.refusal = e.Reason();  // our own words: no parser's line to point at
  } catch (const EXMLDocError& e) {
    loaded.refusal = e.what();
  } catch (const std::bad_alloc&) {
    loaded.doc.reset();
    loaded.refusal = NoMemoryText();
  }
  return loaded;
}

std::string RefusalBeforeParse(std::string_view bytes, const ScanBudget& budget) {
  Prepared p;
  Prepare(bytes, budget, p);
  return p.parsed.refusal.empty() || p.line == 0 ? p.parsed.refusal : AtItsLine(p);
}

}  // namespace cte::load
