#include "common/load/document_load.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "common/files/failure_texts.h"
#include "common/files/regular_file.h"
#include "common/load/document_scan.h"
#include "common/load/error_scope.h"
#include "common/load/parse_failure.h"
#include "common/load/parser_defaults.h"
#include "common/load/parsed_text.h"

namespace cte::load {

namespace {

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// libxml2 takes a NUL character for the end of the document. In UTF-16 and
// UCS-4 every character holds zero bytes: only a whole unit of zeros is a
// NUL there.
std::optional<Refused> NulRefusal(std::string_view bytes, xmlCharEncoding detected) {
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
  if (at == std::string_view::npos) return std::nullopt;
  return Refused{Refusal::kNulCharacter, {Counted("byte", at + 1)}};
}

// The text the parse reads, or why there is none. The text may be a view
// into the storage: it is neither copied nor moved.
struct Prepared {
  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  std::string storage;
  ParsedText parsed;
};

void Prepare(std::string_view bytes, const ScanBudget& budget, std::string& storage, ParsedText& parsed) {
  const xmlCharEncoding detected = xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                         static_cast<int>(std::min<size_t>(bytes.size(), 4)));
  parsed.refusal = NulRefusal(bytes, detected);
  if (!parsed.refusal) parsed = AsParsed(bytes, detected, storage);
  if (parsed.refusal) return;
  // The scan's refusal at a line keeps that line's start, for the
  // load-error format.
  if (std::optional<Refused> refused = ScanDocument(parsed.text, parsed.declaration, budget))
    parsed.refusal = AtLine(std::move(*refused), parsed.text, refused->line);
}

void Prepare(std::string_view bytes, const ScanBudget& budget, Prepared& p) {
  Prepare(bytes, budget, p.storage, p.parsed);
}

// Our refusal for an error that only says the parser's limit was passed;
// none for any other error. The scan refuses every document past the limits
// first, so this is only a safeguard. libxml2 2.9 reports a value past its
// length limit under the code of an unfinished one, told apart by its own
// text, and the depth limit as an internal error.
std::optional<Refused> ParserLimit(xmlParserCtxtPtr ctxt, const xmlError& error) {
  const ScanBudget& b = kReadBudget;
  if (error.code == XML_ERR_NAME_TOO_LONG) return Refused{Refusal::kPastNameLimit, {Counted("limite", b.nameBytes)}};
  if (error.code == XML_ERR_INTERNAL_ERROR && error.message != nullptr &&
      std::strstr(error.message, "Huge input lookup") != nullptr)
    return Refused{Refusal::kPastLookupLimit, {Counted("limite", XML_MAX_LOOKUP_LIMIT)}};
  if (error.message != nullptr && std::strstr(error.message, "huge text node") != nullptr)
    return Refused{Refusal::kPastTextLimit, {Counted("limite", b.valueBytes)}};
  if (error.code == XML_ERR_INTERNAL_ERROR && ctxt->nameNr >= static_cast<int>(xmlParserMaxDepth))
    return Refused{Refusal::kPastDepthLimit, {Counted("limite", b.depth)}};
  Refusal limit;
  switch (error.code) {
    case XML_ERR_ATTRIBUTE_NOT_FINISHED: limit = Refusal::kPastValueLimit; break;
    case XML_ERR_COMMENT_NOT_FINISHED: limit = Refusal::kPastCommentLimit; break;
    case XML_ERR_CDATA_NOT_FINISHED: limit = Refusal::kPastCDataLimit; break;
    case XML_ERR_PI_NOT_FINISHED: limit = Refusal::kPastInstructionLimit; break;
    default: return std::nullopt;
  }
  const std::string_view message = error.message != nullptr ? error.message : "";
  if (message.find("too long") == std::string_view::npos && message.find("too big") == std::string_view::npos)
    return std::nullopt;
  return Refused{limit, {Counted("limite", b.valueBytes)}};
}

// The first error of a parse (warnings are not failures). Installed as the
// context's structured handler, which also keeps libxml2 from printing.
struct FirstError {
  bool seen = false;
  Refused refused;
  int line = 0;
  bool pastLimit = false;  // the error is the parser's limit, in our words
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
  std::optional<Refused> limit = ParserLimit(ctxt, *error);
  first->pastLimit = limit.has_value();
  first->refused = limit ? std::move(*limit) : ParseFailure(*error);
  first->line = error->line;
}

// Parses the text the scan read: the bytes themselves, or the UTF-8 text it
// decoded them to (the declared encoding is then not applied again, so the
// file is decoded once, but is kept as the document's, for its saves).
Loaded Parse(const ParsedText& parsed) {
  const std::string_view text = parsed.text;
  if (text.size() > static_cast<size_t>(INT32_MAX)) return {nullptr, Refused{Refusal::kTooLargeToParse}};
  // A memory parser copies the bytes whole. Text the scan decoded is
  // already a copy of ours, so the parser reads it piece by piece instead,
  // and holds no second copy of a large file.
  std::string_view unread = text;
  xmlParserCtxtPtr ctxt = nullptr;
  {
    const OwnParserDefaults defaults;
    ctxt = parsed.decoded
               ? xmlCreateIOParserCtxt(nullptr, nullptr, ReadPiece, nullptr, &unread, XML_CHAR_ENCODING_NONE)
               : xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  }
  if (ctxt == nullptr) return {nullptr, Refused{Refusal::kNoMemory}};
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
  xmlCtxtUseOptions(ctxt, ParseOptions(parsed.decoded));
  ctxt->replaceEntities = 0;
  ctxt->loadsubset = 0;
  ctxt->validate = 0;
  ctxt->keepBlanks = 1;
  {
    // Errors without a parser context reach the same first-error record.
    cte::load::ErrorScope errors(CollectError, ctxt);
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
    return {std::move(doc), std::nullopt};
  }
  doc.reset();
  if (!first.seen) first.refused = Refused{Refusal::kNotWellFormed};
  // The parser's limit passed is a bound of the whole document, as the
  // scan's are; an error of the text is told at the parser's line.
  if (first.pastLimit) return {nullptr, std::move(first.refused)};
  return {nullptr, AtLine(std::move(first.refused), text, static_cast<uint64_t>(std::max(first.line, 0)))};
}

}  // namespace

int ParseOptions(bool decoded) {
  const int options = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_COMPACT;
  return decoded ? options | XML_PARSE_IGNORE_ENC : options;
}

ParsedText CheckAndScan(std::string_view bytes, std::string& storage, const ScanBudget& budget) {
  ParsedText parsed;
  try {
    InitLibxml();
    if (bytes.empty()) return {{}, Refused{Refusal::kEmpty}};
    Prepare(bytes, budget, storage, parsed);
  } catch (const std::bad_alloc&) {
    storage.clear();
    storage.shrink_to_fit();
    return {{}, Refused{Refusal::kNoMemory}};
  }
  if (parsed.refusal) parsed.text = {};
  return parsed;
}

Loaded LoadOrRefuse(std::string_view bytes, const ScanBudget& budget) {
  try {
    InitLibxml();
    // libxml2 makes no parser for nothing at all, which would read as a lack
    // of memory.
    if (bytes.empty()) return {nullptr, Refused{Refusal::kEmpty}};
    Prepared p;
    Prepare(bytes, budget, p);
    if (p.parsed.refusal) return {nullptr, std::move(p.parsed.refusal)};
    return Parse(p.parsed);
  } catch (const std::bad_alloc&) {
    return {nullptr, Refused{Refusal::kNoMemory}};
  }
}

std::string RefusalBeforeParse(std::string_view bytes, const ScanBudget& budget) {
  Prepared p;
  Prepare(bytes, budget, p);
  return p.parsed.refusal ? LoadErrorText(*p.parsed.refusal, budget.purpose) : std::string();
}

DocumentFile ReadDocumentFile(const std::string& fileName) {
  DocumentFile file;
  file.error = cte::ReadRegularFile(fileName, file.bytes, cte::kDocumentSizeLimit, file.told);
  if (file.error != 0) {
    file.bytes.clear();
    file.refusal = cte::ReadFailureText(fileName, file.error);
  }
  return file;
}

}  // namespace cte::load
