// The scan's elements: start and end tags, attributes and their values,
// and the namespaces they declare and use, with the look-ups, the ordering
// of attributes and the IDs the parse and the canonical form make of them.
#include <algorithm>
#include <string>
#include <string_view>

#include <libxml/uri.h>

#include "common/load/document_scan_reader.h"
#include "common/text/quoted_text.h"
#include "common/text/xml_blank.h"

namespace cte::load::scan {


namespace {

// Whether libxml2 reads a namespace name as a URI: it refuses the document
// otherwise. Most names are a scheme and letters, digits and "./-_" after
// it, which any URI reader takes: those are not parsed.
bool IsUri(std::string_view name) {
  auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  auto alnum = [&](char c) { return letter(c) || (c >= '0' && c <= '9'); };
  const size_t colon = name.find(':');
  bool plain = colon != std::string_view::npos && colon > 0 && letter(name[0]);
  for (size_t k = 1; plain && k < colon; ++k) plain = alnum(name[k]) || name[k] == '+' || name[k] == '-' || name[k] == '.';
  for (size_t k = colon + 1; plain && k < name.size(); ++k)
    plain = alnum(name[k]) || name[k] == '.' || name[k] == '/' || name[k] == '-' || name[k] == '_';
  if (plain) return true;
  const std::string copy(name);
  xmlURIPtr uri = xmlParseURI(copy.c_str());
  if (uri == nullptr) return false;
  xmlFreeURI(uri);
  return true;
}

}  // namespace

// [39] element ::= EmptyElemTag | STag content ETag
// The root and everything in it, its open elements on a stack.
void Reader::Element() {
  StartTag();
  while (!open_.empty()) {
    if (i_ >= n_)
      Fail(Refusal::kCutBeforeEnd,
           {Quoted("elemento", open_.back().name), Counted("linha", LineAt(open_.back().at))});
    const char next = i_ + 1 < n_ ? s_[i_ + 1] : '\0';
    if (s_[i_] != '<') {
      Text();
    } else if (next == '/') {
      EndTag();
    } else if (next == '?') {
      Instruction();
    } else if (At("<!--")) {
      Comment();
    } else if (At("<![CDATA[")) {
      CData();
    } else if (NameStartsAt(i_ + 1)) {
      StartTag();
    } else {
      Fail(Refusal::kScanLoneLessThan);
    }
  }
}

// [42] ETag ::= '</' Name S? '>'
void Reader::EndTag() {
  const size_t at = i_;
  i_ += 2;
  // Most often the name of the element open, read as such already.
  const std::string_view open = open_.back().name;
  std::string_view name;
  if (At(open) && NameCharAt(i_ + open.size(), false) == 0) {
    name = open;
    i_ += open.size();
  } else {
    name = Name(true, Refusal::kScanEndWithoutName);
  }
  Blanks();
  if (name != open)
    Fail(Refusal::kEndTagMismatch, {Quoted("fim", name), Quoted("elemento", open),
                                       Counted("linha", LineAt(open_.back().at))});
  if (!At(">")) Fail(Refusal::kScanUnendedEnd, {Quoted("fim", name)});
  ++i_;
  t_.Written(name.size() + 3);
  Piece(std::max<uint64_t>(name.size() + 3, i_ - at), false);
  open_.pop_back();
  scope_.Leave();
}

// [10] AttValue ::= '"' ([^<&"] | Reference)* '"' | "'" ([^<&'] | Reference)* "'"
// At its quote: its bytes once read (references resolved, a line end one
// blank) and as written.
uint64_t Reader::Value(uint64_t& written) {
  const char quote = s_[i_++];
  uint64_t bytes = 0;
  for (;;) {
    Characters(quote, bytes, written);
    if (i_ >= n_ || s_[i_] == '<') Fail(Refusal::kScanValue);
    if (s_[i_] == quote) break;
    const uint32_t c = Reference();
    bytes += cte::Utf8Length(c);
    written += WrittenInValue(c);
  }
  ++i_;
  if (bytes > t_.Budget().valueBytes)
    throw Refused{Refusal::kPastValueLimit, {Counted("limite", t_.Budget().valueBytes)}};
  return bytes;
}

// [41] Attribute ::= Name Eq AttValue
// [NS 1] NSAttName ::= PrefixedAttName | DefaultAttName
// One attribute at its name, into the tag's lists.
void Reader::Attribute(std::string_view element, size_t& attributes) {
  const std::string_view attribute = Name(true, Refusal::kScanAttributeWithoutName);
  Blanks();
  const bool equals = At("=");
  if (equals) ++i_;
  Blanks();
  if (!equals || i_ >= n_ || (s_[i_] != '"' && s_[i_] != '\''))
    Fail(Refusal::kScanAttributeForm, {Quoted("atributo", attribute)});
  const size_t valueFrom = i_ + 1;
  uint64_t written = attribute.size() + 4;
  const uint64_t valueBytes = Value(written);
  const std::string_view value = s_.substr(valueFrom, i_ - 1 - valueFrom);
  t_.ElementOrAttribute();
  t_.KeepName(attribute);
  t_.Attributes(++attributes, element);
  if (!names_.Insert({attribute, {}})) AttributeTwice(attribute);
  t_.Written(written);
  tagWritten_ += written;
  if (hasDocumentType_) t_.DeclaredAttributeLookup(element.size() + attribute.size());
  if (attribute == "xmlns" || attribute.substr(0, 6) == "xmlns:") {
    t_.NamespaceDeclaration();
    const std::string_view prefix = attribute.substr(std::min<size_t>(attribute.size(), 6));
    const std::string_view name = NamespaceName(valueFrom, i_ - 1);
    if (prefix == "xml" ? name != kXmlNamespace
                        : prefix == "xmlns" || name == kXmlNamespace || name == kXmlnsNamespace ||
                              (name.empty() && !prefix.empty()))
      Fail(Refusal::kScanReservedNamespace, {Quoted("declaracao", attribute)});
    if (!name.empty() && !IsUri(name))
      Fail(Refusal::kScanNamespaceNotUri, {Quoted("declaracao", attribute), Quoted("namespace", name)});
    declared_.push_back({prefix, valueBytes, name});
    orderBytes_.push_back(attribute.size());
    t_.Keep(value);  // a namespace name
    return;
  }
  t_.Node();  // the value, a text node of its own
  if (value.size() <= 3) t_.Keep(value);  // kept as a short text
  if (anyDeclaredKept_ || attribute == "xml:id") KeptByDeclaration(element, attribute, valueFrom);
  if (attribute.find(':') != std::string_view::npos)
    prefixed_.push_back(attribute);
  else
    orderBytes_.push_back(attribute.size());
}

void Reader::AttributeTwice(std::string_view attribute) const {
  throw Refused{Refusal::kAttributeTwice, {Quoted("atributo", attribute)}, LineAt(i_)};
}

// A namespace declaration's value, s_[from, to), as the parser reads it:
// references resolved and raw blanks read as spaces (rare: kept apart).
std::string_view Reader::NamespaceName(size_t from, size_t to) {
  const std::string_view raw = s_.substr(from, to - from);
  if (raw.find_first_of("&\t\n\r") == std::string_view::npos) return raw;
  std::string& name = readNames_.emplace_back();
  const size_t after = i_;
  for (i_ = from; i_ < to;) {
    if (s_[i_] == '&') {
      cte::AppendUtf8(name, Reference());
      continue;
    }
    if (s_[i_] == '\r' && i_ + 1 < to && s_[i_ + 1] == '\n') ++i_;
    name += cte::xml::IsXmlBlank(s_[i_]) ? ' ' : s_[i_];
    ++i_;
  }
  i_ = after;
  return name;
}

// The declaration the prefix of the element or an attribute is bound by
// (null for "xml", bound once for all); refused when none is.
const NamespaceWork::Declaration* Reader::Bound(std::string_view prefix, std::string_view element) const {
  const NamespaceWork::Declaration* bound = scope_.Bound(prefix);
  if (bound == nullptr && prefix != "xml")
    throw Refused{Refusal::kUndeclaredPrefix, {Quoted("prefixo", prefix), Quoted("elemento", element)},
                        LineAt(i_)};
  return bound;
}

// The namespace look-ups and the ordering of attributes the tag costs;
// each prefix bound, and no two attributes of one namespace name and
// local name.
void Reader::CountTagWork(std::string_view name) {
  const std::string_view elementPrefix = PrefixOf(name);
  if (!elementPrefix.empty()) Bound(elementPrefix, name);
  uint64_t work = scope_.CanonicalSteps() + scope_.LookupSteps(elementPrefix);
  if (prefixed_.size() > 1) names_.Clear();
  for (std::string_view attribute : prefixed_) {
    const std::string_view prefix = PrefixOf(attribute);
    const NamespaceWork::Declaration* bound = Bound(prefix, name);
    if (prefixed_.size() > 1 &&
        !names_.Insert({bound ? bound->name : kXmlNamespace, attribute.substr(prefix.size() + 1)}))
      AttributeTwice(attribute);
    work += scope_.LookupSteps(prefix);
    orderBytes_.push_back(attribute.size() + (bound ? bound->nameBytes : 0));
  }
  t_.NamespaceSteps(work);
  if (orderBytes_.size() > 1) t_.OrderSteps(AttributeOrderSteps(orderBytes_));
}

// [40] STag ::= '<' Name (S Attribute)* S? '>'
// [44] EmptyElemTag ::= '<' Name (S Attribute)* S? '/>'
void Reader::StartTag() {
  const size_t at = i_++;
  const std::string_view name = Name(true, Refusal::kScanElementWithoutName);
  if (open_.size() >= t_.Budget().depth)
    throw Refused{Refusal::kPastDepthLimit, {Counted("limite", t_.Budget().depth)}};
  t_.ElementOrAttribute();
  t_.KeepName(name);
  declared_.clear();
  prefixed_.clear();
  orderBytes_.clear();
  names_.Clear();
  tagWritten_ = 1 + name.size();
  size_t attributes = 0;
  bool empty = false;
  for (;;) {
    const bool blanks = Blanks();
    if (At(">")) {
      ++i_;
      break;
    }
    if (At("/>")) {
      i_ += 2;
      empty = true;
      break;
    }
    if (!blanks || !NameStartsAt(i_))
      Fail(Refusal::kScanUnendedTag, {Quoted("elemento", name)});
    Attribute(name, attributes);
  }
  t_.Written(name.size() + (empty ? 3 : 2));
  Piece(std::max<uint64_t>(tagWritten_ + (empty ? 2 : 1), i_ - at), false);
  scope_.Enter(declared_);
  CountTagWork(name);
  if (empty) {
    scope_.Leave();
  } else {
    open_.push_back({name, at});
  }
}

}  // namespace cte::load::scan
