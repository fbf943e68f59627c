#include "platform/http/soap_envelope.h"

#include <utility>

#include "common/text/xml_blank.h"

namespace cte::http {

namespace {

constexpr auto npos = std::string_view::npos;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDeclarationOpen = "<?xml";

// Markup whose content holds no tags: from its opening to its closing text.
constexpr std::pair<std::string_view, std::string_view> kOpaque[] = {
    {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};

using cte::xml::IsXmlBlank;

bool AllBlank(std::string_view text) {
  for (char c : text)
    if (!IsXmlBlank(c)) return false;
  return true;
}

bool EndsName(char c) { return IsXmlBlank(c) || c == '/' || c == '>'; }

// Whether c may begin an element's name (any byte of a UTF-8 sequence
// beyond ASCII is let through).
bool StartsName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string_view LocalName(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == npos ? name : name.substr(colon + 1);
}

// The '>' that ends the tag whose attributes start at from; npos when the
// body ends first. A '>' inside a quoted value does not end it.
size_t TagEnd(std::string_view body, size_t from) {
  char quote = 0;
  for (size_t i = from; i < body.size(); ++i) {
    const char c = body[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return npos;
}

}  // namespace

bool EnvelopeCutShort(std::string_view body) {
  size_t pos = body.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (pos < body.size() && IsXmlBlank(body[pos])) ++pos;
  // Plain text ("Limite de consultas < 10 por minuto"), or nothing at all,
  // is no XML answer: it comes back as it arrived.
  if (pos == body.size() || body[pos] != '<') return false;

  // Ending inside the declaration, or inside "<?xml" itself, is ending in
  // the answer's first line.
  const std::string_view first = body.substr(pos);
  if (kDeclarationOpen.starts_with(first)) return true;
  bool declared = false;  // a declaration promised an element, none begun yet
  if (first.starts_with(kDeclarationOpen) && IsXmlBlank(first[kDeclarationOpen.size()])) {
    const size_t close = body.find("?>", pos);
    if (close == npos) return true;
    pos = close + 2;
    declared = true;
  }

  std::string_view envelope;  // its name as written, once opened
  int depth = 0;              // open elements of that name
  bool elementSeen = false;   // a whole start tag has been read
  size_t textFrom = pos;      // where the text since the last markup starts
  // Text before the first element makes the body no XML document, whatever
  // its declaration promised.
  const auto textUpTo = [&](size_t textEnd) {
    if (declared && !elementSeen && !AllBlank(body.substr(textFrom, textEnd - textFrom))) declared = false;
  };
  const auto endsTooSoon = [&] { return depth > 0 || (declared && !elementSeen); };
  while ((pos = body.find('<', pos)) != npos) {
    const std::string_view rest = body.substr(pos);
    // A "<" that no name, "/", "!" or "?" follows is text, not a tag; one
    // that ends the body may have been cut before its name.
    if (rest.size() > 1 && rest[1] != '/' && rest[1] != '!' && rest[1] != '?' && !StartsName(rest[1])) {
      ++pos;
      continue;
    }
    bool skipped = false;
    for (const auto& [open, close] : kOpaque) {
      if (!rest.starts_with(open)) continue;
      const size_t end = body.find(close, pos + open.size());
      textUpTo(pos);
      if (end == npos) return endsTooSoon();
      pos = textFrom = end + close.size();
      skipped = true;
      break;
    }
    if (skipped) continue;

    const bool isEndTag = rest.starts_with("</");
    const bool startTag = !isEndTag && !rest.starts_with("<!");
    const size_t nameStart = pos + (isEndTag ? 2 : 1);
    size_t nameEnd = nameStart;
    while (nameEnd < body.size() && !EndsName(body[nameEnd])) ++nameEnd;
    const std::string_view name = body.substr(nameStart, nameEnd - nameStart);
    const size_t end = TagEnd(body, nameEnd);
    textUpTo(pos);
    // Ending inside the first start tag cuts the answer as well, whatever
    // part of its name arrived: an envelope's may have been cut anywhere.
    if (end == npos) return endsTooSoon() || (startTag && !elementSeen);
    if (startTag) elementSeen = true;

    const bool selfClosing = startTag && body[end - 1] == '/';
    if (isEndTag) {
      if (depth > 0 && name == envelope && --depth == 0) return false;
    } else if (!startTag) {
      // a document type holds no element
    } else if (depth == 0) {
      if (LocalName(name) == "Envelope") {
        if (selfClosing) return false;
        envelope = name;
        depth = 1;
      }
    } else if (name == envelope && !selfClosing) {
      ++depth;
    }
    pos = textFrom = end + 1;
  }
  textUpTo(body.size());
  return endsTooSoon();
}

}  // namespace cte::http
