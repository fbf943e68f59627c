/*
 * Wraps a caller's message in a SOAP 1.2 request and decodes an answer by running ReplaceAll once
 * per kEntities pair, in array order, before narrowing the text. It cuts one element out of an
 * answer, with Cut guarding the bounds, and re-encodes a list's text as UTF-8. ToUtf8WithBom turns
 * a throw from Utf8WithBom into false.
 */
#include "transmission/soap_routines.h"

#include <utility>

#include "common/text/utf8.h"
#include "platform/boundary.h"

namespace gundabel {

namespace {

// Decoding order matters: "&amp;" first, then the rest, each on the result
// of the one before. Replacements are UTF-8; the text is narrowed at the end.
constexpr std::pair<const char*, const char*> kEntities[] = {
    {"&amp;", "&"},         {"&lt;", "<"},          {"&gt;", ">"},          {"&quot;", "\""},
    {"&#39;", "'"},
    {"&aacute;", "\u00E1"}, {"&Aacute;", "\u00C1"}, {"&acirc;", "\u00E2"},  {"&Acirc;", "\u00C2"},
    {"&atilde;", "\u00E3"}, {"&Atilde;", "\u00C3"}, {"&agrave;", "\u00E0"}, {"&Agrave;", "\u00C0"},
    {"&eacute;", "\u00E9"}, {"&Eacute;", "\u00C9"}, {"&ecirc;", "\u00EA"},  {"&Ecirc;", "\u00CA"},
    {"&iacute;", "\u00ED"}, {"&Iacute;", "\u00CD"}, {"&oacute;", "\u00F3"}, {"&Oacute;", "\u00D3"},
    {"&otilde;", "\u00F5"}, {"&Otilde;", "\u00D5"}, {"&ocirc;", "\u00F4"},  {"&Ocirc;", "\u00D4"},
    {"&uacute;", "\u00FA"}, {"&Uacute;", "\u00DA"}, {"&uuml;", "\u00FC"},   {"&Uuml;", "\u00DC"},
    {"&ccedil;", "\u00E7"}, {"&Ccedil;", "\u00C7"},
};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  // Searching resumes past each hit in the original text, so replacements are never rescanned: one
  // call turns "&amp;amp;" into "&amp;", not "&".
  for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out.append(to);
  }
  // A hit at 0 still moves pos past it, so pos stays 0 only when from never occurred; text is then
  // left as it was, without a copy.
  if (pos == 0) return;  // nothing found
  out.append(text, pos);
  text = std::move(out);
}

// text[start..end] when that lies inside text, else "".
std::string Cut(std::string_view text, size_t start, size_t end) {
  // end is inclusive: Cut("abc", 1, 2) gives "bc", while an end of 3 gives "".
  if (end >= text.size() || start > end) return "";
  return std::string(text.substr(start, end - start + 1));
}

}  // namespace

std::string BuildSoapEnvelope(std::string_view serviceNamespace, std::string_view message, int32_t uf,
                              std::string_view dataVersion) {
  std::string ns(serviceNamespace);
  std::string out;
  out.reserve(message.size() + 512);
  out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  out += "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">";
  out += "<soap12:Header>";
  out += "<cteCabecMsg xmlns=\"" + ns + "\">";
  out += "<cUF>" + std::to_string(uf) + "</cUF>";
  out += "<versaoDados>";
  out += dataVersion;
  out += "</versaoDados>";
  out += "</cteCabecMsg></soap12:Header><soap12:Body>";
  out += "<cteDadosMsg xmlns=\"" + ns + "\">";
  out += message;
  out += "</cteDadosMsg></soap12:Body></soap12:Envelope>";
  return out;
}

std::string ConvertXmlEntities(std::string_view text) {
  if (!cte::IsUtf8(text, cte::Utf8Rule::kStrict)) return "";
  std::string decoded(text);
  for (const auto& [entity, character] : kEntities) ReplaceAll(decoded, entity, character);
  return cte::Utf8ToCp1252(decoded);
}

std::string ExtractElement(std::string_view text, std::string_view tag) {
  if (tag.empty()) return "";
  const std::string endTag = "/" + std::string(tag);
  size_t start = text.find(tag);
  size_t end = text.find(endTag);
  if (start != std::string_view::npos && end != std::string_view::npos) {
    if (start == 0) return "";  // no "<" in front of it
    // For "<a>x</a>" and tag "a": start is 1 and end is 4, and 4 + 1 + 1 = 6 is the closing ">",
    // so the whole element is returned.
    return Cut(text, start - 1, end + tag.size() + 1);
  }
  const std::string prefixed = "ns1:" + std::string(tag);
  start = text.find(prefixed);
  end = text.find("/" + prefixed);
  if (start == std::string_view::npos || end == std::string_view::npos || start == 0) return "";
  // Adding 5 steps over "ns1:" and the tag to the ">": in "<ns1:a>x</ns1:a>" end is 8, and the cut
  // ends at 14.
  return Cut(text, start - 1, end + tag.size() + 5);
}

std::string Utf8WithBom(std::string_view listText) { return "\xEF\xBB\xBF" + cte::Cp1252ToUtf8(listText); }

bool ToUtf8WithBom(StringList& list) {
  try {
    // If Utf8WithBom throws, SetText is never reached; on success the mark becomes the start of
    // the first line.
    list.SetText(Utf8WithBom(list.Text()));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace gundabel
