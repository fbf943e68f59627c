#include "common/load/xml_declaration.h"

#include "common/text/xml_blank.h"

namespace cte::load {

XmlDeclaration ReadXmlDeclaration(std::string_view s) {
  XmlDeclaration d;
  if (s.substr(0, 5) != "<?xml" || s.size() <= 5 || !cte::xml::IsXmlBlank(s[5])) return d;
  d.present = true;
  size_t at = 5;
  auto blanks = [&] {
    const size_t from = at;
    while (at < s.size() && cte::xml::IsXmlBlank(s[at])) ++at;
    return at > from;
  };
  auto word = [&](std::string_view w) {
    if (s.compare(at, w.size(), w) != 0) return false;
    at += w.size();
    return true;
  };
  // [25] Eq ::= S? '=' S?, then a quoted literal (no quote of its kind in it).
  auto literal = [&](std::string_view& value) {
    blanks();
    if (!word("=")) return false;
    blanks();
    if (at >= s.size() || (s[at] != '"' && s[at] != '\'')) return false;
    const size_t close = s.find(s[at], at + 1);
    if (close == std::string_view::npos) return false;
    value = s.substr(at + 1, close - at - 1);
    at = close + 1;
    return true;
  };
  auto fault = [&] {
    d.faultAt = at;
    return d;
  };
  blanks();
  // [24] VersionInfo ::= S 'version' Eq ("'" VersionNum "'" | '"' VersionNum '"')
  if (!word("version") || !literal(d.version)) return fault();
  bool separated = blanks();
  // [80] EncodingDecl ::= S 'encoding' Eq ('"' EncName '"' | "'" EncName "'" )
  if (separated && word("encoding")) {
    if (!literal(d.encoding)) return fault();
    d.encodingEnd = at;
    separated = blanks();
  }
  // [32] SDDecl ::= S 'standalone' Eq (("'" ('yes' | 'no') "'") | ('"' ('yes' | 'no') '"'))
  if (separated && word("standalone")) {
    if (!literal(d.standalone)) return fault();
    blanks();
  }
  if (!word("?>")) return fault();
  d.end = at;
  return d;
}

}  // namespace cte::load
