#include "common/load/document_scan.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include <libxml/tree.h>
#include <libxml/uri.h>

#include "common/text/quoted_text.h"
#include "common/text/utf8.h"
#include "common/xml/parse_failure.h"
#include "common/xml/refusals.h"
#include "common/xml/xml_blank.h"
#include "common/load/refusal_texts.h"
#include "common/load/refusals.h"
#include "common/load/scan_work.h"

namespace cte::load {

namespace {

using cte::xml::IsXmlBlank;
using xmlb::detail::XmlRefusal;
using xmlb::detail::XmlRefusalText;

// Name characters of ASCII; those beyond it are decoded (NameCharAt).
struct AsciiNames {
  bool start[128] = {}, rest[128] = {};
  AsciiNames() {
    for (int c = 0; c < 128; ++c) {
      start[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
      rest[c] = start[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
  }
};
const AsciiNames kAscii;

bool IsNameStart(uint32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool IsNameRest(uint32_t c) {
  return IsNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A character XML allows, by its code.
bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

size_t Utf8Bytes(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void AppendUtf8(std::string& out, uint32_t c) {
  const size_t length = Utf8Bytes(c);
  if (length == 1) {
    out += static_cast<char>(c);
    return;
  }
  static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(kLead[length] | (c >> (6 * (length - 1))));
  for (size_t k = length - 1; k > 0; --k) out += static_cast<char>(0x80 | ((c >> (6 * (k - 1))) & 0x3F));
}

// The bytes a character is written at, in the saved file or in the
// canonical form, whichever is longer: text escapes <, >, & and CR (a CR
// read as such only comes from a reference); attribute values also ", tab
// and line feed.
uint64_t WrittenInText(uint32_t c) { return c == '<' || c == '>' ? 4 : c == '&' || c == '\r' ? 5 : Utf8Bytes(c); }
uint64_t WrittenInValue(uint32_t c) {
  return c == '"' ? 6 : c == '\t' || c == '\n' ? 5 : WrittenInText(c);
}

// The bytes of a character that must be looked at to know that XML allows
// it: controls and those beyond ASCII (a CR, which a line end folds, too).
bool NeedsLook(unsigned char c) { return c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n'); }

// The bytes that end a run of characters or weigh otherwise in it (raw line
// ends and tabs of a value are read as blanks, and weigh one), and those to
// be looked at.
struct Special {
  bool table[256] = {};
  bool looked[256] = {};
  Special() {
    for (int c = 0; c < 256; ++c) table[c] = looked[c] = NeedsLook(static_cast<unsigned char>(c));
    for (unsigned char c : std::string_view("<&>\"'\r")) table[c] = true;
  }
};
const Special kSpecial;

// The namespaces XML reserves.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// The XML declaration and the line breaks the saved file adds.
constexpr uint64_t kWrittenDeclaration = 64;

// libxml2's look-ahead (ScanBudget::lookAheadBytes): it holds what it reads
// until it lets go of it between pieces, which it does surely only within a
// text, comment, instruction or CDATA section of kLetGo bytes or more, or
// once it has read kLetGo bytes of texts and short pieces in a row (a piece
// of kShortPiece bytes or less cannot step past the point where it lets go;
// longer tags in a row, or blanks around the root, can, time after time).
constexpr uint64_t kLetGo = 64 << 10, kShortPiece = 200;
// The most bytes a byte of the text is written at (a quote as &quot;).
constexpr uint64_t kMostWrittenPerByte = 6;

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

class Reader {
 public:
  Reader(std::string_view s, ScanTally& tally, const ScanBudget& budget)
      : s_(s), n_(s.size()), t_(tally), heldWhole_(kMostWrittenPerByte * n_ <= budget.lookAheadBytes) {
    open_.reserve(32);  // a CT-e nests some ten deep
  }

  void Document() {
    t_.Written(kWrittenDeclaration);
    if (At("\xEF\xBB\xBF"))
      Unsupported(Refusal::kScanSecondMark);
    if (At("<?xml") && n_ > 5 && IsXmlBlank(s_[5])) XmlDeclaration();
    Miscellany();
    if (At("<!DOCTYPE")) {
      DocumentType();
      Miscellany();
    }
    if (i_ >= n_) Fail(Refusal::kScanNoRoot);
    if (s_[i_] != '<' || i_ + 1 >= n_ || !NameStartsAt(i_ + 1))
      Fail(s_[i_] == '<' ? Refusal::kScanMarkupBeforeRoot : Refusal::kScanTextBeforeRoot);
    Element();
    Miscellany();
    if (i_ < n_) Fail(Refusal::kScanAfterRoot);
  }

 private:
  // ---- primitives

  bool At(std::string_view w) const { return n_ - i_ >= w.size() && std::memcmp(s_.data() + i_, w.data(), w.size()) == 0; }

  uint64_t LineAt(size_t at) const {
    return 1 + static_cast<uint64_t>(std::count(s_.begin(), s_.begin() + std::min(at, n_), '\n'));
  }
  // Not XML as it must be written, or not what the scan reads, at i_.
  [[noreturn]] void Fail(Refusal what, std::initializer_list<RefusalValue> values = {}) const {
    throw ScanRefused{xmlb::detail::NotWellFormedText(RefusalWords(what, values)), LineAt(i_)};
  }
  [[noreturn]] void Unsupported(Refusal what, std::initializer_list<RefusalValue> values = {}) const {
    throw ScanRefused{NotReadText(RefusalWords(what, values), t_.Budget().purpose), LineAt(i_)};
  }

  bool Blanks() {
    const size_t from = i_;
    size_t at = from;
    while (at < n_ && IsXmlBlank(s_[at])) ++at;
    i_ = at;
    return at > from;
  }

  void RequireBlanks(Refusal what) {
    if (!Blanks()) Fail(what);
  }

  void Expect(std::string_view w, Refusal what) {
    if (!At(w)) Fail(what);
    i_ += w.size();
  }

  // The character at `at` decoded from UTF-8; its bytes in `length` (0 when
  // the bytes are no character).
  uint32_t CharacterAt(size_t at, size_t& length) const {
    const cte::Utf8Char c = cte::Utf8CharAt(s_, at);
    length = c.length;
    return c.code;
  }

  // A character XML does not allow, or bytes that are no UTF-8 character,
  // at `at`: in the parser's words.
  [[noreturn]] void NotAllowed(size_t at) const {
    throw ScanRefused{XmlRefusalText(XmlRefusal::kCharacterNotAllowed), LineAt(at)};
  }
  // The bytes of the character at p, when XML allows it; refused otherwise.
  size_t AllowedCharacterAt(const char* p) const {
    const size_t at = static_cast<size_t>(p - s_.data());
    size_t length = 0;
    const uint32_t c = CharacterAt(at, length);
    if (length == 0 || !IsXmlChar(c)) NotAllowed(at);
    return length;
  }
  // Every character of s_[from, to) allowed.
  void Allowed(size_t from, size_t to) const {
    for (const char* p = s_.data() + from; p < s_.data() + to; ++p)
      if (kSpecial.looked[static_cast<unsigned char>(*p)] && *p != '\r') p += AllowedCharacterAt(p) - 1;
  }

  // The bytes of the name character at `at`, 0 when none is there.
  size_t NameCharAt(size_t at, bool first) const {
    if (at >= n_) return 0;
    const auto b = static_cast<unsigned char>(s_[at]);
    if (b < 0x80) return (first ? kAscii.start : kAscii.rest)[b] ? 1 : 0;
    return DecodedNameCharAt(at, first);
  }
  size_t DecodedNameCharAt(size_t at, bool first) const {
    size_t length = 0;
    const uint32_t c = CharacterAt(at, length);
    return length > 0 && (first ? IsNameStart(c) : IsNameRest(c)) ? length : 0;
  }
  bool NameStartsAt(size_t at) const { return NameCharAt(at, true) > 0; }

  // A name; `qualified`, a prefix and a local part around at most one ":",
  // each within the parser's limit (else the whole name).
  std::string_view Name(bool qualified, Refusal what) {
    const size_t from = i_;
    // Most names are ASCII: the other characters are decoded. Read through
    // a local position: the text's bytes could otherwise alias the member.
    const auto* text = reinterpret_cast<const unsigned char*>(s_.data());
    size_t at = i_;
    unsigned char b = at < n_ ? text[at] : 0;
    bool colons = b == ':';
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
      at += length;
    }
    i_ = at;
    const std::string_view name = s_.substr(from, i_ - from);
    if (name.empty()) Fail(what);
    t_.NameBytes(name.size());
    const size_t colon = qualified && colons ? name.find(':') : std::string_view::npos;
    if (colon != std::string_view::npos) {
      if (colon == 0 || colon + 1 == name.size() || name.find(':', colon + 1) != std::string_view::npos ||
          NameCharAt(from + colon + 1, true) == 0)
        Fail(Refusal::kScanPrefixColon, {Quoted("nome", name)});
    }
    return name;
  }

  // A run of name characters, any first (an enumeration's values).
  std::string_view NameToken(Refusal what) {
    const size_t from = i_;
    for (size_t length = NameCharAt(i_, false); length > 0; length = NameCharAt(i_, false)) i_ += length;
    if (i_ == from) Fail(what);
    t_.NameBytes(i_ - from);
    return s_.substr(from, i_ - from);
  }

  // A quoted literal of the declarations (no references in it).
  std::string_view Literal(Refusal what) {
    if (i_ >= n_ || (s_[i_] != '"' && s_[i_] != '\'')) Fail(what);
    const size_t end = s_.find(s_[i_], i_ + 1);
    if (end == std::string_view::npos) Fail(what);
    Allowed(i_ + 1, end);
    const std::string_view value = s_.substr(i_ + 1, end - i_ - 1);
    i_ = end + 1;
    return value;
  }

  void Equals(Refusal what) {
    Blanks();
    Expect("=", what);
    Blanks();
  }

  // A piece read, of its bytes (as read or as written, the more): what
  // libxml2 holds of it (see kLetGo). `text`, a text, comment, instruction
  // or CDATA section.
  void Piece(uint64_t bytes, bool text) {
    if (heldWhole_) return;
    if (text && bytes >= kLetGo) {
      t_.LookAhead(ahead_ + kLetGo);
      ahead_ = shortRun_ = 0;
      return;
    }
    t_.LookAhead(ahead_ += bytes);
    if (text || bytes <= kShortPiece) {
      if ((shortRun_ += bytes) >= kLetGo) ahead_ = shortRun_ = 0;
    } else {
      shortRun_ = 0;
    }
  }

  std::string& DeclaredKey(std::string_view element, std::string_view attribute) {
    return declaredKey_.assign(element).append("\xFF").append(attribute);
  }
  bool IsDeclaredId(std::string_view element, std::string_view attribute) {
    auto it = declaredAttributes_.find(DeclaredKey(element, attribute));
    return it != declaredAttributes_.end() && it->second;
  }

  // The value of an xml:id, or of an attribute the document type declares
  // of type ID, ending at i_ (past its quote): a name, for xml:id, and once
  // in the document, as the parse keeps them (references resolved, raw
  // blanks as spaces; of a declared one, spaces folded and trimmed).
  void Id(bool xmlId, size_t valueFrom) {
    std::string_view value = NamespaceName(valueFrom, i_ - 1);
    if (xmlId) {
      if (xmlValidateNCName(BAD_CAST std::string(value).c_str(), 1) != 0)
        Fail(Refusal::kScanXmlIdNotName, {Quoted("id", value)});
    } else if (value.find("  ") != std::string_view::npos || value.starts_with(' ') || value.ends_with(' ')) {
      std::string& folded = readNames_.emplace_back();
      for (char c : value)
        if (c != ' ' || (!folded.empty() && folded.back() != ' ')) folded += c;
      if (!folded.empty() && folded.back() == ' ') folded.pop_back();
      value = folded;
    }
    if (value.empty()) return;
    if (!ids_.Insert(value)) Fail(Refusal::kScanIdTwice, {Quoted("id", value)});
    t_.IdValue(value);
  }

  // ---- the prolog

  void XmlDeclaration() {
    constexpr Refusal kWhat = Refusal::kScanDeclaration;
    i_ = 5;
    Blanks();
    Expect("version", kWhat);
    Equals(kWhat);
    const std::string_view version = Literal(kWhat);
    if (version.size() < 3 || version.substr(0, 2) != "1." ||
        version.find_first_not_of("0123456789", 2) != std::string_view::npos)
      Unsupported(Refusal::kScanVersion, {Quoted("versao", version)});
    bool blanks = Blanks();
    if (blanks && At("encoding")) {
      i_ += 8;
      Equals(kWhat);
      const std::string_view name = Literal(kWhat);
      if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])) ||
          name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") !=
              std::string_view::npos)
        Fail(kWhat);
      blanks = Blanks();
    }
    if (blanks && At("standalone")) {
      i_ += 10;
      Equals(kWhat);
      const std::string_view value = Literal(kWhat);
      if (value != "yes" && value != "no") Fail(kWhat);
      Blanks();
    }
    Expect("?>", kWhat);
    Piece(i_, false);
  }

  // Blanks, comments and instructions, outside the root.
  void Miscellany() {
    for (;;) {
      const size_t from = i_;
      if (Blanks()) Piece(i_ - from, false);
      if (At("<!--")) {
        Comment();
      } else if (At("<?")) {
        Instruction();
      } else {
        return;
      }
      t_.Written(1);
    }
  }

  void DocumentType() {
    constexpr Refusal kWhat = Refusal::kScanDocumentType;
    const size_t from = i_;
    i_ += 9;
    RequireBlanks(kWhat);
    t_.KeepName(Name(false, kWhat));
    t_.Node();
    Blanks();
    if (At("SYSTEM") || At("PUBLIC")) {
      const bool system = At("SYSTEM");
      i_ += 6;
      RequireBlanks(kWhat);
      std::string_view id = Literal(kWhat);
      if (!system && Blanks() && i_ < n_ && (s_[i_] == '"' || s_[i_] == '\'')) id = Literal(kWhat);
      throw ScanRefused{ExternalDtdText(id, t_.Budget().purpose)};
    }
    if (At("[")) {
      ++i_;
      InternalSubset(from);
      Blanks();
    }
    Expect(">", kWhat);
    t_.DocumentTypeBytes(i_ - from);
    // Written back with blanks around each "|" and "," of its models.
    t_.Written(3 * (i_ - from));
    Piece(3 * (i_ - from), false);
    hasDocumentType_ = true;
  }

  void InternalSubset(size_t from) {
    for (;;) {
      Blanks();
      t_.DocumentTypeBytes(i_ - from);
      if (i_ >= n_) Fail(Refusal::kScanDocumentTypeUnended);
      if (s_[i_] == ']') {
        ++i_;
        return;
      }
      if (At("<!--")) {
        Comment();
      } else if (At("<?")) {
        Instruction();
      } else if (At("<!ELEMENT")) {
        ElementDeclaration();
      } else if (At("<!ATTLIST")) {
        AttributeListDeclaration();
      } else if (At("<!NOTATION")) {
        NotationDeclaration();
      } else if (At("<!ENTITY")) {
        i_ += 8;
        Blanks();
        const bool parameter = At("%");
        if (parameter) ++i_;
        Blanks();
        throw ScanRefused{EntityDeclaredText(Name(false, Refusal::kScanEntityWithoutName), parameter,
                                                    t_.Budget().purpose)};
      } else if (s_[i_] == '%') {
        Unsupported(Refusal::kScanParameterEntityReference);
      } else if (At("<![")) {
        Fail(Refusal::kScanConditionalSection);
      } else {
        Fail(Refusal::kScanNoDeclaration);
      }
    }
  }

  // '<!ELEMENT' S Name S contentspec S? '>'
  void ElementDeclaration() {
    constexpr Refusal kWhat = Refusal::kScanElementDeclaration;
    i_ += 9;
    RequireBlanks(kWhat);
    t_.KeepName(Name(false, kWhat));
    RequireBlanks(kWhat);
    if (At("EMPTY")) {
      i_ += 5;
    } else if (At("ANY")) {
      i_ += 3;
    } else {
      Expect("(", kWhat);
      size_t tokens = 0;
      Blanks();
      if (At("#PCDATA"))
        MixedContent(tokens);
      else
        ContentGroup(tokens, 1);
    }
    Blanks();
    Expect(">", kWhat);
    t_.Declaration();
  }

  void ContentToken(size_t& tokens, size_t depth) {
    t_.ContentModel(++tokens, depth);
    t_.Node();
  }

  // Past '(' S? '#PCDATA': (S? '|' S? Name)* S? ')*' | S? ')'
  void MixedContent(size_t& tokens) {
    constexpr Refusal kWhat = Refusal::kScanMixedContent;
    i_ += 7;
    bool names = false;
    for (;;) {
      Blanks();
      if (At(")")) break;
      Expect("|", kWhat);
      Blanks();
      t_.KeepName(Name(false, kWhat));
      ContentToken(tokens, 1);
      names = true;
    }
    ++i_;
    if (At("*"))
      ++i_;
    else if (names)
      Fail(kWhat);
  }

  // Past '(': cp (S? sep S? cp)* S? ')' ('?'|'*'|'+')?, one separator
  // throughout ('|' a choice, ',' a sequence).
  void ContentGroup(size_t& tokens, size_t depth) {
    constexpr Refusal kWhat = Refusal::kScanContentModel;
    t_.ContentModel(tokens, depth);
    char separator = 0;
    for (;;) {
      Blanks();
      if (At("(")) {
        ++i_;
        ContentToken(tokens, depth);
        ContentGroup(tokens, depth + 1);
      } else {
        t_.KeepName(Name(false, kWhat));
        ContentToken(tokens, depth);
        Occurrence();
      }
      Blanks();
      if (At(")")) break;
      if (i_ >= n_ || (s_[i_] != '|' && s_[i_] != ',') || (separator != 0 && s_[i_] != separator)) Fail(kWhat);
      separator = s_[i_++];
    }
    ++i_;
    Occurrence();
  }

  void Occurrence() {
    if (i_ < n_ && (s_[i_] == '?' || s_[i_] == '*' || s_[i_] == '+')) ++i_;
  }

  // '<!ATTLIST' S Name (S Name S AttType S DefaultDecl)* S? '>'
  void AttributeListDeclaration() {
    constexpr Refusal kWhat = Refusal::kScanAttributeListDeclaration;
    i_ += 9;
    RequireBlanks(kWhat);
    const std::string_view element = Name(false, kWhat);
    t_.KeepName(element);
    for (;;) {
      const bool blanks = Blanks();
      if (At(">")) {
        ++i_;
        return;
      }
      if (!blanks) Fail(kWhat);
      const std::string_view attribute = Name(false, kWhat);
      RequireBlanks(kWhat);
      const bool id = AttributeType(attribute, kWhat);
      RequireBlanks(kWhat);
      if (At("#REQUIRED")) {
        i_ += 9;
      } else if (At("#IMPLIED")) {
        i_ += 8;
      } else {
        if (At("#FIXED")) {
          i_ += 6;
          RequireBlanks(kWhat);
        }
        throw ScanRefused{AttributeDefaultText(attribute, element, Literal(kWhat), t_.Budget().purpose)};
      }
      t_.KeepName(attribute);
      t_.Declaration();
      // The first declaration of an attribute is the one that holds.
      if (declaredAttributes_.try_emplace(DeclaredKey(element, attribute), id).first->second) anyDeclaredId_ = true;
    }
  }

  // Whether the type is ID.
  bool AttributeType(std::string_view attribute, Refusal what) {
    for (std::string_view type : {"CDATA", "IDREFS", "IDREF", "ID", "ENTITIES", "ENTITY", "NMTOKENS", "NMTOKEN"}) {
      if (At(type)) {
        i_ += type.size();
        return type == "ID";
      }
    }
    const bool notation = At("NOTATION");
    if (notation) {
      i_ += 8;
      RequireBlanks(what);
    }
    Expect("(", what);
    enumerated_.clear();
    for (;;) {
      Blanks();
      const std::string_view value = notation ? Name(false, what) : NameToken(what);
      if (notation) t_.KeepName(value);
      // Compared with those before it, as the parse does.
      if (std::find(enumerated_.begin(), enumerated_.end(), value) != enumerated_.end()) {
        i_ -= value.size();
        Fail(Refusal::kScanEnumerationTwice, {Quoted("atributo", attribute), Quoted("valor", value)});
      }
      enumerated_.push_back(value);
      t_.EnumerationValues(enumerated_.size());
      t_.Node();
      Blanks();
      if (At(")")) break;
      Expect("|", what);
    }
    ++i_;
    return false;
  }

  // '<!NOTATION' S Name S ('SYSTEM' S Literal | 'PUBLIC' S Literal (S Literal)?) S? '>'
  void NotationDeclaration() {
    constexpr Refusal kWhat = Refusal::kScanNotationDeclaration;
    i_ += 10;
    RequireBlanks(kWhat);
    const std::string_view notation = Name(false, kWhat);
    if (notation.find(':') != std::string_view::npos) {
      i_ -= notation.size();
      Fail(Refusal::kScanColonInName, {Quoted("nome", notation)});
    }
    t_.KeepName(notation);
    RequireBlanks(kWhat);
    if (At("SYSTEM")) {
      i_ += 6;
      RequireBlanks(kWhat);
      Literal(kWhat);
    } else {
      Expect("PUBLIC", kWhat);
      RequireBlanks(kWhat);
      const std::string_view id = Literal(kWhat);
      if (id.find_first_not_of(" \r\nabcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-'()+,./:=?;!*#@$_%") !=
          std::string_view::npos)
        Fail(kWhat);
      if (Blanks() && i_ < n_ && (s_[i_] == '"' || s_[i_] == '\'')) Literal(kWhat);
    }
    Blanks();
    Expect(">", kWhat);
    t_.Declaration();
  }

  // ---- nodes anywhere

  // From `open` (past the opening) to the closing, as one node, each
  // character looked at on the way.
  std::string_view Delimited(size_t open, std::string_view close, ParserLimit limit, Refusal what) {
    const char* p = s_.data() + open;
    const char* const end = s_.data() + n_;
    const char first = close[0];
    uint64_t lineEnds = 0;  // CR LF, kept as one byte
    for (;; ++p) {
      while (p < end && *p != first && !kSpecial.looked[static_cast<unsigned char>(*p)]) ++p;
      if (p == end) Fail(what);
      if (*p == first) {
        if (static_cast<size_t>(end - p) >= close.size() && std::memcmp(p, close.data(), close.size()) == 0) break;
      } else if (*p == '\r') {
        lineEnds += p + 1 < end && p[1] == '\n';
      } else {
        p += AllowedCharacterAt(p) - 1;
      }
    }
    const size_t at = static_cast<size_t>(p - s_.data());
    if (at - open - lineEnds > t_.Budget().valueBytes) throw ScanRefused{PastParserLimitText(limit, t_.Budget())};
    t_.Node(2);
    i_ = at + close.size();
    return s_.substr(open, at - open);
  }

  void Comment() {
    constexpr Refusal kWhat = Refusal::kScanComment;
    const size_t from = i_;
    const size_t dashes = s_.find("--", i_ + 4);
    if (dashes == std::string_view::npos || dashes + 2 >= n_ || s_[dashes + 2] != '>') {
      i_ = dashes == std::string_view::npos ? n_ : dashes;
      Fail(kWhat);
    }
    Delimited(i_ + 4, "-->", ParserLimit::Comment, kWhat);
    t_.Written(i_ - from);
    Piece(i_ - from, true);
  }

  void CData() {
    const size_t from = i_;
    const std::string_view text =
        Delimited(i_ + 9, "]]>", ParserLimit::CData, Refusal::kScanCData);
    // The canonical form writes it as a text.
    t_.Written(i_ - from + 3 * static_cast<uint64_t>(std::count_if(text.begin(), text.end(), [](char c) {
                 return c == '<' || c == '>';
               })) + 4 * static_cast<uint64_t>(std::count(text.begin(), text.end(), '&')));
    Piece(i_ - from, true);
  }

  void Instruction() {
    constexpr Refusal kWhat = Refusal::kScanInstruction;
    const size_t from = i_;
    i_ += 2;
    const std::string_view target = Name(false, kWhat);
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
      Fail(Refusal::kScanMisplacedDeclaration);
    if (target.find(':') != std::string_view::npos) {
      i_ -= target.size();
      Fail(Refusal::kScanColonInName, {Quoted("nome", target)});
    }
    t_.Keep(target);
    if (!Blanks() && !At("?>")) Fail(kWhat);
    Delimited(i_, "?>", ParserLimit::Instruction, kWhat);
    t_.Written(i_ - from);
    Piece(i_ - from, true);
  }

  // A reference at '&': the character it stands for (a predefined entity's
  // or a character's).
  uint32_t Reference() {
    ++i_;
    if (At("#")) {
      constexpr Refusal kWhat = Refusal::kScanCharacterReference;
      const bool hex = i_ + 1 < n_ && s_[i_ + 1] == 'x';
      i_ += hex ? 2 : 1;
      uint32_t value = 0;
      const size_t from = i_;
      for (; i_ < n_ && s_[i_] != ';'; ++i_) {
        const char c = s_[i_];
        const int d = c >= '0' && c <= '9'            ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                    : -1;
        if (d < 0) Fail(kWhat);
        value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x110000);
      }
      if (i_ == from || i_ >= n_ || !IsXmlChar(value)) Fail(kWhat);
      ++i_;
      return value;
    }
    const std::string_view name = Name(false, Refusal::kScanLoneAmpersand);
    if (!At(";")) Fail(Refusal::kScanUnendedReference);
    ++i_;
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "apos") return '\'';
    if (name == "quot") return '"';
    i_ -= name.size() + 2;
    Fail(Refusal::kScanUndeclaredEntity, {Quoted("entidade", name)});
  }

  // Characters from i_ up to the next "<", "&", the `quote` of a value (0
  // in a text) or the end: their bytes as the parser keeps them (a CR LF is
  // one line end) and as written.
  [[gnu::always_inline]] void Characters(char quote, uint64_t& bytes, uint64_t& written) {
    const char* p = s_.data() + i_;
    const char* const from = p;
    const char* const end = s_.data() + n_;
    for (;; ++p) {
      while (p < end && !kSpecial.table[static_cast<unsigned char>(*p)]) ++p;
      if (p == end) break;
      const char c = *p;
      if (c == '<' || c == '&' || c == quote) break;
      if (c == '>') {
        written += 3;
        // Only a CDATA section ends so; in a text the parser refuses it.
        if (quote == 0 && p - from >= 2 && p[-1] == ']' && p[-2] == ']') CDataEndInText(p);
      }
      else if (c == '"' && quote != 0)
        written += 5;
      else if (c == '\r')
        bytes -= p + 1 < end && p[1] == '\n';
      else if (kSpecial.looked[static_cast<unsigned char>(c)])
        p += AllowedCharacterAt(p) - 1;
    }
    bytes += static_cast<uint64_t>(p - from);
    written += static_cast<uint64_t>(p - from);
    i_ = static_cast<size_t>(p - s_.data());
  }

  [[noreturn, gnu::noinline, gnu::cold]] void CDataEndInText(const char* at) {
    i_ = static_cast<size_t>(at - s_.data());
    Fail(Refusal::kScanCDataEndInText);
  }

  // A run of characters and references up to the next markup: one text.
  // Before a tag, a text of three bytes or less, or of blanks under sixty,
  // is kept in the dictionary.
  void Text() {
    const size_t from = i_;
    uint64_t bytes = 0, written = 0;
    while (i_ < n_ && s_[i_] != '<') {
      Characters(0, bytes, written);
      if (i_ < n_ && s_[i_] == '&') {
        const uint32_t c = Reference();
        bytes += Utf8Bytes(c);
        written += WrittenInText(c);
      }
    }
    if (bytes > t_.Budget().valueBytes) throw ScanRefused{PastParserLimitText(ParserLimit::Text, t_.Budget())};
    t_.Node();
    t_.Written(written);
    Piece(std::max<uint64_t>(written, i_ - from), true);
    const std::string_view text = s_.substr(from, i_ - from);
    if (t_.Keeps() && i_ + 1 < n_ && s_[i_ + 1] != '!' &&
        (text.size() <= 3 ||
         (text.size() < 60 && std::all_of(text.begin(), text.end(), [](char c) { return IsXmlBlank(c); }))))
      t_.Keep(text);
  }

  // ---- elements

  // The root and everything in it.
  void Element() {
    StartTag();
    while (!open_.empty()) {
      if (i_ >= n_)
        Fail(Refusal::kScanUnendedElement,
             {Quoted("elemento", open_.back().name), Words("linha", cte::Thousands(LineAt(open_.back().at)))});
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

  void EndTag() {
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
      Fail(Refusal::kScanMismatchedEnd, {Quoted("fim", name), Quoted("elemento", open),
                                         Words("linha", cte::Thousands(LineAt(open_.back().at)))});
    if (!At(">")) Fail(Refusal::kScanUnendedEnd, {Quoted("fim", name)});
    ++i_;
    t_.Written(name.size() + 3);
    Piece(std::max<uint64_t>(name.size() + 3, i_ - at), false);
    open_.pop_back();
    scope_.Leave();
  }

  static std::string_view PrefixOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  }

  // An attribute value at its quote: its bytes once read (references
  // resolved, a line end one blank) and as written.
  uint64_t Value(uint64_t& written) {
    const char quote = s_[i_++];
    uint64_t bytes = 0;
    for (;;) {
      Characters(quote, bytes, written);
      if (i_ >= n_ || s_[i_] == '<') Fail(Refusal::kScanValue);
      if (s_[i_] == quote) break;
      const uint32_t c = Reference();
      bytes += Utf8Bytes(c);
      written += WrittenInValue(c);
    }
    ++i_;
    if (bytes > t_.Budget().valueBytes)
      throw ScanRefused{PastParserLimitText(ParserLimit::AttributeValue, t_.Budget())};
    return bytes;
  }

  // One attribute at its name, into the tag's lists.
  void Attribute(std::string_view element, size_t& attributes) {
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
    if (value.size() <= 3) t_.Keep(value);  // kept as a short text
    if (attribute == "xml:id" || (anyDeclaredId_ && IsDeclaredId(element, attribute)))
      Id(attribute == "xml:id", valueFrom);
    if (attribute.find(':') != std::string_view::npos)
      prefixed_.push_back(attribute);
    else
      orderBytes_.push_back(attribute.size());
  }

  [[noreturn]] void AttributeTwice(std::string_view attribute) const {
    throw ScanRefused{XmlRefusalText(XmlRefusal::kAttributeTwice, {Quoted("atributo", attribute)}), LineAt(i_)};
  }

  // A namespace declaration's value, s_[from, to), as the parser reads it:
  // references resolved and raw blanks read as spaces (rare: kept apart).
  std::string_view NamespaceName(size_t from, size_t to) {
    const std::string_view raw = s_.substr(from, to - from);
    if (raw.find_first_of("&\t\n\r") == std::string_view::npos) return raw;
    std::string& name = readNames_.emplace_back();
    const size_t after = i_;
    for (i_ = from; i_ < to;) {
      if (s_[i_] == '&') {
        AppendUtf8(name, Reference());
        continue;
      }
      if (s_[i_] == '\r' && i_ + 1 < to && s_[i_ + 1] == '\n') ++i_;
      name += IsXmlBlank(s_[i_]) ? ' ' : s_[i_];
      ++i_;
    }
    i_ = after;
    return name;
  }

  // The declaration the prefix of the element or an attribute is bound by
  // (null for "xml", bound once for all); refused when none is.
  const NamespaceWork::Declaration* Bound(std::string_view prefix, std::string_view element) const {
    const NamespaceWork::Declaration* bound = scope_.Bound(prefix);
    if (bound == nullptr && prefix != "xml")
      throw ScanRefused{
          XmlRefusalText(XmlRefusal::kUndeclaredPrefix, {Quoted("prefixo", prefix), Quoted("elemento", element)}),
          LineAt(i_)};
    return bound;
  }

  // The namespace look-ups and the ordering of attributes the tag costs;
  // each prefix bound, and no two attributes of one namespace name and
  // local name.
  void CountTagWork(std::string_view name) {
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

  void StartTag() {
    const size_t at = i_++;
    const std::string_view name = Name(true, Refusal::kScanElementWithoutName);
    if (open_.size() >= t_.Budget().depth) throw ScanRefused{PastParserLimitText(ParserLimit::Depth, t_.Budget())};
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

  const std::string_view s_;
  const size_t n_;
  ScanTally& t_;
  size_t i_ = 0;
  bool hasDocumentType_ = false;
  // The look-ahead: the bytes libxml2 may hold since it last let go, the
  // texts and short pieces read in a row, and the start tag being read as
  // written.
  uint64_t ahead_ = 0, shortRun_ = 0, tagWritten_ = 0;
  // Whether the whole text, however written, is within the look-ahead:
  // nothing to follow then.
  const bool heldWhole_;
  // The attributes the document type declares (the element's name and the
  // attribute's, as written, apart by a byte no UTF-8 text holds), whether
  // of type ID by the first declaration, as libxml2 takes it; the values of
  // the attributes of type ID and of xml:id, each once in the document.
  std::unordered_map<std::string, bool, KeyedStringHash, std::equal_to<>> declaredAttributes_;
  bool anyDeclaredId_ = false;
  std::string declaredKey_;
  StringSet ids_;
  std::vector<std::string_view> enumerated_;
  NamespaceWork scope_;
  // The elements open, the innermost last, and where each starts.
  struct Open {
    std::string_view name;
    size_t at;
  };
  std::vector<Open> open_;
  // Of the start tag being read: its declarations, its prefixed attributes,
  // and the bytes each of its attributes is ordered by.
  std::vector<NamespaceWork::Declaration> declared_;
  std::vector<std::string_view> prefixed_;
  std::vector<uint64_t> orderBytes_;
  // Of the start tag being read: its attributes' names, then its prefixed
  // attributes' namespace and local names.
  AttributeNames names_;
  // Namespace names that differ from their text (references, raw blanks).
  std::deque<std::string> readNames_;
};

}  // namespace

ScanRefused ScanDocument(std::string_view text, const ScanBudget& budget) {
  ScanTally tally(text.size(), budget);
  try {
    Reader(text, tally, budget).Document();
  } catch (const ScanRefused& refused) {
    return refused;
  }
  return {};
}

}  // namespace cte::load
