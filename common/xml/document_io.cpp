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
