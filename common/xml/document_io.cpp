#include "common/xml/document_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include "common/files/file_replace.h"
#include "common/files/regular_file.h"
#include "common/text/quoted_text.h"
#include "common/text/utf8.h"
#include "common/xml/error_scope.h"
#include "common/xml/node.h"
#include "common/xml/parse_failure.h"
#include "common/xml/refusals.h"

namespace xmlb::detail {

namespace {

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// The first `maxChars` characters of the text, as UTF-8: a byte that is not
// part of a UTF-8 character is taken as a Latin-1 character, so the line
// shows in a box as it is.
std::string FirstCharsAsUtf8(std::string_view s, size_t maxChars) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < s.size() && chars < maxChars; ++chars) {
    if (const size_t n = cte::Utf8CharLength(s, i, cte::Utf8Rule::kStrict)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      cte::AppendUtf8(out, static_cast<unsigned char>(s[i++]));
    }
  }
  return out;
}

std::string PastLimitText(const std::string& what, const std::string& limit) {
  return XmlRefusalText(XmlRefusal::kPastParserLimit, {cte::Words("o-que", what), cte::Words("limite", limit)});
}

// Our text for an error that only says the parser's limit was passed by a
// document that may well be well-formed; "" for any other error. libxml2 2.9
// reports a value past its length limit under the code of an unfinished
// one, told apart by its own text, and the depth limit as an internal error.
// The limits count the bytes of the text as read, in UTF-8: the words say so.
std::string BytesText(size_t limit) { return "com mais de " + cte::Thousands(limit) + " bytes (contados em UTF-8)"; }

// A text node past the length a value may have: refused alike whether the
// parser met it in one piece or in several (around character and entity
// references, where it refuses it itself).
const char* const kText = "um texto";

static_assert(kMaxNameBytes == XML_MAX_NAME_LENGTH && kMaxValueBytes == XML_MAX_TEXT_LENGTH);

std::string ParserLimitText(xmlParserCtxtPtr ctxt, const xmlError& error) {
  if (error.code == XML_ERR_NAME_TOO_LONG) return PastParserLimitText(ParserLimit::Name);
  // The parser's look-up limit: one construct read past it (an attribute
  // value of multi-byte characters meets it before its own limit), or, past
  // that size, start tags long enough (hundreds of attributes) that the
  // parser keeps all it read before them.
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
    case XML_ERR_ENTITY_NOT_FINISHED:
      return PastLimitText("o valor de uma entidade", BytesText(XML_MAX_TEXT_LENGTH));
    default: return {};
  }
  const std::string_view message = error.message != nullptr ? error.message : "";
  if (message.find("too long") == std::string_view::npos && message.find("too big") == std::string_view::npos)
    return {};
  return PastParserLimitText(limit);
}

// The first node past a limit the parser applies only in part: a text node
// longer than it lets a pieced one be, an element one level deeper than it
// lets through; null when none.
std::pair<xmlNodePtr, ParserLimit> PastLimitNode(xmlDocPtr doc) {
  size_t depth = 0;  // of n: 1 for the root
  for (xmlNodePtr n = doc->children; n;) {
    if (n->type == XML_TEXT_NODE && n->content && xmlStrlen(n->content) > XML_MAX_TEXT_LENGTH)
      return {n, ParserLimit::Text};
    if (n->type == XML_ELEMENT_NODE && ++depth > kMaxDepth) return {n, ParserLimit::Depth};
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    if (n->type == XML_ELEMENT_NODE) --depth;
    while (n && !n->next) {
      n = n->parent && n->parent->type != XML_DOCUMENT_NODE ? n->parent : nullptr;
      if (n) --depth;
    }
    if (n) n = n->next;
  }
  return {nullptr, ParserLimit::Text};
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
  // its start tags, past what any check before it could follow.
  ctxt->instate = XML_PARSER_EOF;
  first->seen = true;
  first->message = ParseFailureText(*error);
  first->line = error->line;
  first->pastLimit = ParserLimitText(ctxt, *error);
}

}  // namespace

ELoadRefused::ELoadRefused(const std::string& reason, int line, std::string_view sourceLine)
    : EXMLDocError(ParseErrorText(reason, line, sourceLine)), reason_(reason) {}

std::string ParseErrorText(std::string_view reason, int line, std::string_view sourceLine) {
  constexpr const char* kLineBreak = "\n";
  std::string text(reason);
  text += kLineBreak;
  text += "Line";
  text += ": ";
  text += std::to_string(line);
  text += kLineBreak;
  text += FirstCharsAsUtf8(sourceLine, 40);
  return text;
}

std::string_view SourceLine(std::string_view bytes, int line) {
  if (line < 1) return {};
  size_t start = 0;
  for (int l = 1; l < line; ++l) {
    size_t nl = bytes.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  size_t end = bytes.find_first_of("\r\n", start);
  return bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string PastParserLimitText(ParserLimit limit) {
  switch (limit) {
    case ParserLimit::Name:
      return PastLimitText("um nome de elemento, de atributo ou de prefixo", BytesText(kMaxNameBytes));
    case ParserLimit::AttributeValue: return PastLimitText("um valor de atributo", BytesText(kMaxValueBytes));
    case ParserLimit::Text: return PastLimitText(kText, BytesText(kMaxValueBytes));
    case ParserLimit::Comment: return PastLimitText("um comentário", BytesText(kMaxValueBytes));
    case ParserLimit::CData: return PastLimitText("uma seção CDATA", BytesText(kMaxValueBytes));
    case ParserLimit::Instruction:
      return PastLimitText("uma instrução de processamento", BytesText(kMaxValueBytes));
    case ParserLimit::Depth:
      return PastLimitText("elementos aninhados", "em mais de " + std::to_string(kMaxDepth) + " níveis");
  }
  return {};
}

xmlDocPtr ParseDocument(std::string_view bytes, Scanned scanned) {
  InitLibxml();
  // libxml2 makes no parser for nothing at all, which would read as a lack
  // of memory.
  if (bytes.empty())
    throw ELoadRefused(XmlRefusalText(XmlRefusal::kEmpty));
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw ELoadRefused(XmlRefusalText(XmlRefusal::kTooLargeToParse));
  // A memory parser copies the bytes whole. Text the scan decoded is
  // already a copy of ours, so the parser reads it piece by piece instead,
  // and holds no second copy of a large file.
  std::string_view unread = bytes;
  auto readPiece = [](void* context, char* buffer, int length) -> int {
    auto* rest = static_cast<std::string_view*>(context);
    const size_t n = std::min(rest->size(), static_cast<size_t>(length));
    std::memcpy(buffer, rest->data(), n);
    rest->remove_prefix(n);
    return static_cast<int>(n);
  };
  xmlParserCtxtPtr ctxt =
      scanned == Scanned::kLimitsAndDecoded
          ? xmlCreateIOParserCtxt(nullptr, nullptr, readPiece, nullptr, &unread, XML_CHAR_ENCODING_NONE)
          : xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
  if (ctxt == nullptr) throw ELoadRefused(XmlRefusalText(XmlRefusal::kNoMemory));
  FirstError first;
  ctxt->_private = &first;
  ctxt->sax->serror = CollectError;
  // Only network refusal is asked for; the rest is pinned explicitly so that
  // parser defaults changed elsewhere in the process (entity substitution,
  // DTD loading) cannot reach our documents.
  int options = XML_PARSE_NONET;
  // Short texts are kept inside their nodes, without an allocation each
  // (libxml2's tree calls all know them); only the signing's load, whose
  // tree is otherwise changed only by adding nodes.
  if (scanned != Scanned::kNothing) options |= XML_PARSE_HUGE | XML_PARSE_COMPACT;
  if (scanned == Scanned::kLimitsAndDecoded) options |= XML_PARSE_IGNORE_ENC;
  xmlCtxtUseOptions(ctxt, options);
  ctxt->replaceEntities = 0;
  ctxt->loadsubset = 0;
  ctxt->validate = 0;
  ctxt->keepBlanks = 1;

  {
    // Errors without a parser context (a failed conversion of the input's
    // encoding) reach the same first-error record.
    ErrorScope errors(CollectError, ctxt);
    xmlParseDocument(ctxt);
  }
  xmlDocPtr doc = ctxt->myDoc;
  bool ok = doc != nullptr && ctxt->wellFormed && ctxt->nsWellFormed && !first.seen;
  ctxt->myDoc = nullptr;
  xmlFreeParserCtxt(ctxt);
  // A scan before the parse applied these limits exactly already.
  if (ok && scanned != Scanned::kNothing) return doc;
  if (ok) {
    const auto [past, limit] = PastLimitNode(doc);
    if (past == nullptr) return doc;
    const int line = static_cast<int>(xmlGetLineNo(limit == ParserLimit::Text ? past->parent : past));
    xmlFreeDoc(doc);
    throw ELoadRefused(PastParserLimitText(limit), line, SourceLine(bytes, line));
  }
  xmlFreeDoc(doc);
  if (!first.seen) first.message = NotWellFormedText();
  if (!first.pastLimit.empty()) throw ELoadRefused(first.pastLimit, first.line, SourceLine(bytes, first.line));
  throw EXMLDocError(ParseErrorText(first.message, first.line, SourceLine(bytes, first.line)));
}

std::string SerializeDocument(xmlDocPtr doc) {
  xmlBufferPtr buffer = xmlBufferCreate();
  if (buffer == nullptr) throw EXMLDocError(XmlRefusalText(XmlRefusal::kNoMemory));
  const char* encoding = doc->encoding != nullptr ? reinterpret_cast<const char*>(doc->encoding) : nullptr;
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding, 0);
  long written = save != nullptr ? xmlSaveDoc(save, doc) : -1;
  if (save != nullptr) written = xmlSaveClose(save) < 0 ? -1 : written;
  std::string out;
  if (written >= 0) out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  if (written < 0) throw EXMLDocError(XmlRefusalText(XmlRefusal::kNotRepresentable));
  return out;
}

std::string ReadFileBytes(const std::string& fileName, std::string* told) {
  std::string bytes;
  std::string notice;
  const int err = cte::ReadRegularFile(fileName, bytes, cte::kDocumentSizeLimit, notice);
  if (told) *told = std::move(notice);
  if (err == EFBIG) throw EFileTooLarge(cte::ReadFailureText(fileName, err));
  if (err != 0) throw ELoadRefused(cte::ReadFailureText(fileName, err));
  return bytes;
}

std::string WriteFileBytes(const std::string& fileName, std::string_view bytes) {
  std::string told;
  if (int err = cte::ReplaceFileContents(fileName, bytes, told))
    throw EXMLDocError(cte::WriteFailureText(fileName, err));
  return told;
}

}  // namespace xmlb::detail
