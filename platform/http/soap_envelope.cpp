#include "platform/http/soap_envelope.h"

#include <utility>

namespace cte::http {

namespace {

constexpr auto npos = std::string_view::npos;

// Markup whose content holds no tags: from its opening to its closing text.
constexpr std::pair<std::string_view, std::string_view> kOpaque[] = {
    {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};

bool EndsName(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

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
  std::string_view envelope;  // its name as written, once opened
  int depth = 0;              // open elements of that name
  bool elementSeen = false;   // a whole start tag has been read
  size_t pos = 0;
  while ((pos = body.find('<', pos)) != npos) {
    const std::string_view rest = body.substr(pos);
    bool skipped = false;
    for (const auto& [open, close] : kOpaque) {
      if (!rest.starts_with(open)) continue;
      const size_t end = body.find(close, pos + open.size());
      if (end == npos) return depth > 0;
      pos = end + close.size();
      skipped = true;
      break;
    }
    if (skipped) continue;

    const bool isEndTag = rest.starts_with("</");
    const size_t nameStart = pos + (isEndTag ? 2 : 1);
    size_t nameEnd = nameStart;
    while (nameEnd < body.size() && !EndsName(body[nameEnd])) ++nameEnd;
    const std::string_view name = body.substr(nameStart, nameEnd - nameStart);
    const size_t end = TagEnd(body, nameEnd);
    // Ending inside the first start tag cuts the answer as well, whatever
    // part of its name arrived: an envelope's may have been cut anywhere.
    if (end == npos) {
      const bool startTag = !isEndTag && (name.empty() || (name[0] != '!' && name[0] != '?'));
      return depth > 0 || (startTag && !elementSeen);
    }
    if (!isEndTag) elementSeen = true;

    const bool selfClosing = !isEndTag && body[end - 1] == '/';
    if (isEndTag) {
      if (depth > 0 && name == envelope && --depth == 0) return false;
    } else if (depth == 0) {
      if (LocalName(name) == "Envelope") {
        if (selfClosing) return false;
        envelope = name;
        depth = 1;
      }
    } else if (name == envelope && !selfClosing) {
      ++depth;
    }
    pos = end + 1;
  }
  return depth > 0;
}

}  // namespace cte::http
