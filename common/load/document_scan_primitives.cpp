// The scan's primitives that are not inline: where a refusal is raised and
// at which line, and the names, tokens, literals and IDs every part of a
// document is made of.
#include <algorithm>
#include <string>

#include <libxml/tree.h>

#include "common/load/document_scan_older_names.h"
#include "common/load/document_scan_reader.h"
#include "common/text/quoted_text.h"
#include "common/text/utf8.h"
#include "common/text/xml_blank.h"

namespace cte::load::scan {


uint64_t Reader::LineAt(size_t at) const {
  return 1 + static_cast<uint64_t>(std::count(s_.begin(), s_.begin() + std::min(at, n_), '\n'));
}

void Reader::Fail(Refusal what, std::initializer_list<RefusalValue> values) const {
  throw Refused{what, values, LineAt(i_)};
}

void Reader::NotAllowed(size_t at) const {
  throw Refused{Refusal::kCharacterNotAllowed, {}, LineAt(at)};
}

// [5] Name ::= NameStartChar (NameChar)*
// [NS 7] QName ::= PrefixedName | UnprefixedName
// `qualified`, a prefix and a local part around at most one ":", each
// within the parser's limit (else the whole name).
std::string_view Reader::Name(bool qualified, Refusal what) {
  const size_t from = i_;
  // Most names are ASCII: the other characters are decoded. Read through
  // a local position: the text's bytes could otherwise alias the member.
  const auto* text = reinterpret_cast<const unsigned char*>(s_.data());
  size_t at = i_;
  unsigned char b = at < n_ ? text[at] : 0;
  bool colons = b == ':', beyondAscii = false;
  if (b < 0x80) {
    if (!kAscii.start[b]) Fail(what);
    ++at;
  }
  for (;;) {
    while (at < n_ && (b = text[at]) < 0x80 && kAscii.rest[b]) {
      colons |= b == ':';
      ++at;
    }
    if (at >= n_ || b < 0x80) break;
    const size_t length = NameCharAt(at, at == from);
    if (length == 0) break;
    beyondAscii = true;
    at += length;
  }
  i_ = at;
  const std::string_view name = s_.substr(from, i_ - from);
  if (name.empty()) Fail(what);
  t_.NameBytes(name.size());
  if (beyondAscii && !OlderReadersTakeName(name, false)) OlderReadersRefuse(name);
  const size_t colon = qualified && colons ? name.find(':') : std::string_view::npos;
  if (colon != std::string_view::npos) {
    if (colon == 0 || colon + 1 == name.size() || name.find(':', colon + 1) != std::string_view::npos ||
        NameCharAt(from + colon + 1, true) == 0)
      Fail(Refusal::kScanPrefixColon, {Quoted("nome", name)});
  }
  return name;
}

// [7] Nmtoken ::= (NameChar)+ (an enumeration's values)
std::string_view Reader::NameToken(Refusal what) {
  const size_t from = i_;
  for (size_t length = NameCharAt(i_, false); length > 0; length = NameCharAt(i_, false)) i_ += length;
  if (i_ == from) Fail(what);
  t_.NameBytes(i_ - from);
  const std::string_view token = s_.substr(from, i_ - from);
  if (!OlderReadersTakeName(token, true)) OlderReadersRefuse(token);
  return token;
}

void Reader::OlderReadersRefuse(std::string_view name) const {
  Fail(Refusal::kNameOtherReadersRefuse, {Quoted("nome", name)});
}

// [11] SystemLiteral ::= ('"' [^"]* '"') | ("'" [^']* "'")
// and the other quoted literals of the declarations (no references in them).
std::string_view Reader::Literal(Refusal what) {
  if (i_ >= n_ || (s_[i_] != '"' && s_[i_] != '\'')) Fail(what);
  const size_t end = s_.find(s_[i_], i_ + 1);
  if (end == std::string_view::npos) Fail(what);
  Allowed(i_ + 1, end);
  const std::string_view value = s_.substr(i_ + 1, end - i_ - 1);
  i_ = end + 1;
  return value;
}

// What libxml2 keeps of an attribute's value, the value just read (from
// `valueFrom` up to its quote before i_), as it looks the attribute's
// declaration up: an xml:id, in its table of IDs; by the names of the
// element and the attribute as written, one declared ID there too; else,
// by their local names alone (the prefixes dropped), one declared IDREF or
// IDREFS in its table of references. The value is handed on normalized
// where the declaration by the names as written is of a type other than
// CDATA.
void Reader::KeptByDeclaration(std::string_view element, std::string_view attribute, size_t valueFrom) {
  const Declared asWritten = DeclaredType(element, attribute);
  const bool normalized = asWritten != Declared::kNone && asWritten != Declared::kCData;
  if (attribute == "xml:id") return Id(true, normalized, valueFrom);
  if (asWritten == Declared::kId) return Id(false, normalized, valueFrom);
  const std::string_view localElement = LocalOf(element), localAttribute = LocalOf(attribute);
  const Declared byLocalNames = localElement.size() == element.size() && localAttribute.size() == attribute.size()
                                    ? asWritten
                                    : DeclaredType(localElement, localAttribute);
  if (byLocalNames == Declared::kReference) IdReference(normalized, valueFrom);
}

// The value of an attribute ending at i_ (past its quote) as the parse
// hands it to those tables: references resolved, but "&" as "&#38;" (the
// parse leaves it so, for the tree to read it again), raw blanks as spaces
// (a CR LF as one); normalized, runs of spaces folded into one and those at
// either end dropped.
std::string_view Reader::KeptValue(size_t valueFrom, bool normalized) {
  const size_t to = i_ - 1;
  std::string_view value = s_.substr(valueFrom, to - valueFrom);
  if (value.find_first_of("&\t\n\r") != std::string_view::npos) {
    std::string& read = readNames_.emplace_back();
    const size_t after = i_;
    for (i_ = valueFrom; i_ < to;) {
      if (s_[i_] == '&') {
        const uint32_t c = Reference();
        if (c == '&')
          read += "&#38;";
        else
          cte::AppendUtf8(read, c);
        continue;
      }
      if (s_[i_] == '\r' && i_ + 1 < to && s_[i_ + 1] == '\n') ++i_;
      read += cte::xml::IsXmlBlank(s_[i_]) ? ' ' : s_[i_];
      ++i_;
    }
    i_ = after;
    value = read;
  }
  if (normalized && (value.find("  ") != std::string_view::npos || value.starts_with(' ') || value.ends_with(' '))) {
    std::string& folded = readNames_.emplace_back();
    for (char c : value)
      if (c != ' ' || (!folded.empty() && folded.back() != ' ')) folded += c;
    if (!folded.empty() && folded.back() == ' ') folded.pop_back();
    value = folded;
  }
  return value;
}

// A value kept as an ID: a name, for xml:id, and once in the document.
// libxml2 keeps no empty one.
void Reader::Id(bool xmlId, bool normalized, size_t valueFrom) {
  const std::string_view value = KeptValue(valueFrom, normalized);
  if (xmlId && xmlValidateNCName(BAD_CAST std::string(value).c_str(), 1) != 0)
    Fail(Refusal::kScanXmlIdNotName, {Quoted("id", value)});
  if (value.empty()) return;
  if (!ids_.Insert(value)) Fail(Refusal::kScanIdTwice, {Quoted("id", value)});
  t_.Id(value);
}

// A value kept as a reference, the empty one too: every use a record of
// its own, the first of each value a key.
void Reader::IdReference(bool normalized, size_t valueFrom) {
  const std::string_view value = KeptValue(valueFrom, normalized);
  t_.Reference(value, references_.Insert(value));
}

}  // namespace cte::load::scan
