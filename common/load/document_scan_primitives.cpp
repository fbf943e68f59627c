// The scan's primitives that are not inline: where a refusal is raised and
// at which line, and the names, tokens, literals and IDs every part of a
// document is made of.
#include <algorithm>
#include <string>

#include <libxml/tree.h>

#include "common/load/document_scan_older_names.h"
#include "common/load/document_scan_reader.h"
#include "common/text/quoted_text.h"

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

// The value of an attribute ending at i_ (past its quote) as the parse
// keeps it in a table: references resolved, raw blanks as spaces; of a
// declared one (not xml:id), spaces folded and trimmed.
std::string_view Reader::KeptValue(bool xmlId, size_t valueFrom) {
  std::string_view value = NamespaceName(valueFrom, i_ - 1);
  if (!xmlId && (value.find("  ") != std::string_view::npos || value.starts_with(' ') || value.ends_with(' '))) {
    std::string& folded = readNames_.emplace_back();
    for (char c : value)
      if (c != ' ' || (!folded.empty() && folded.back() != ' ')) folded += c;
    if (!folded.empty() && folded.back() == ' ') folded.pop_back();
    value = folded;
  }
  return value;
}

// The value of an xml:id, or of an attribute the document type declares
// of type ID: a name, for xml:id, and once in the document.
void Reader::Id(bool xmlId, size_t valueFrom) {
  const std::string_view value = KeptValue(xmlId, valueFrom);
  if (xmlId && xmlValidateNCName(BAD_CAST std::string(value).c_str(), 1) != 0)
    Fail(Refusal::kScanXmlIdNotName, {Quoted("id", value)});
  if (value.empty()) return;
  if (!ids_.Insert(value)) Fail(Refusal::kScanIdTwice, {Quoted("id", value)});
  t_.IdValue(value);
}

// The value of an attribute the document type declares of type IDREF or
// IDREFS: each distinct one a key of libxml2's table of references and a
// string of its dictionary, counted as an ID is; a value repeated only
// lengthens its key's list.
void Reader::IdReference(size_t valueFrom) {
  const std::string_view value = KeptValue(false, valueFrom);
  if (!value.empty() && references_.Insert(value)) t_.IdValue(value);
}

}  // namespace cte::load::scan
