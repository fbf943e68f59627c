// The reader of the scan before the parse (common/load/document_scan.h): one
// pass over the text, one member function a production of XML's grammar,
// each counting what it reads on the tally. The productions live apart, by
// where they stand in a document:
//   document_scan_primitives.cpp    names, literals, the look-ahead, IDs
//   document_scan_prolog.cpp        the XML declaration, the document type
//   document_scan_declarations.cpp  the declarations of the internal subset
//   document_scan_nodes.cpp         texts, references, comments, instructions
//   document_scan_elements.cpp      tags, attributes and their namespaces
// What every production calls at each byte is here, inline.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/load/document_scan_characters.h"
#include "common/load/refusals.h"
#include "common/load/scan_budget.h"
#include "common/load/scan_work.h"
#include "common/load/xml_declaration.h"
#include "common/text/utf8.h"
#include "common/text/xml_blank.h"

namespace cte::load::scan {

class Reader {
 public:
  Reader(std::string_view s, const cte::load::XmlDeclaration& declaration, ScanTally& tally, const ScanBudget& budget)
      : s_(s), n_(s.size()), declaration_(declaration), t_(tally),
        heldWhole_(kMostWrittenPerByte * n_ <= budget.lookAheadBytes) {
    open_.reserve(32);  // a CT-e nests some ten deep
  }

  // [1] document ::= prolog element Misc*
  void Document();

 private:
  // ---- primitives (inline: each is called at every token or byte)

  bool At(std::string_view w) const { return n_ - i_ >= w.size() && std::memcmp(s_.data() + i_, w.data(), w.size()) == 0; }

  uint64_t LineAt(size_t at) const;
  // Not XML as it must be written, or not what the scan reads (the row
  // says which), at i_.
  [[noreturn]] void Fail(Refusal what, std::initializer_list<RefusalValue> values = {}) const;

  // [3] S ::= (#x20 | #x9 | #xD | #xA)+
  bool Blanks() {
    const size_t from = i_;
    size_t at = from;
    while (at < n_ && cte::xml::IsXmlBlank(s_[at])) ++at;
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
  [[noreturn]] void NotAllowed(size_t at) const;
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

  // [5] Name: a name the current rules allow, and that the readers keeping
  // XML's older rules of names (document_scan_older_names.h) take too.
  std::string_view Name(bool qualified, Refusal what);
  [[noreturn]] void OlderReadersRefuse(std::string_view name) const;
  std::string_view NameToken(Refusal what);
  std::string_view Literal(Refusal what);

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
  // An attribute's type by its first declaration, as the parse uses it: a
  // value of CDATA is handed on as read, one of any other type normalized
  // (blanks folded and trimmed); libxml2 keeps a value of an ID in its
  // table of IDs, and of an IDREF or IDREFS in its table of references.
  enum class Declared : unsigned char { kNone, kCData, kToken, kId, kReference };
  Declared DeclaredType(std::string_view element, std::string_view attribute) {
    auto it = declaredAttributes_.find(DeclaredKey(element, attribute));
    return it == declaredAttributes_.end() ? Declared::kNone : it->second;
  }
  static std::string_view LocalOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
  }
  void KeptByDeclaration(std::string_view element, std::string_view attribute, size_t valueFrom);
  std::string_view KeptValue(size_t valueFrom, bool normalized);
  void Id(bool xmlId, bool normalized, size_t valueFrom);
  void IdReference(bool normalized, size_t valueFrom);

  // ---- the prolog (document_scan_prolog.cpp)

  void XmlDeclaration();
  void DeclarationLiteral(std::string_view literal);
  void Miscellany();
  void DocumentType();
  void InternalSubset(size_t from);

  // ---- the declarations (document_scan_declarations.cpp)

  void ElementDeclaration();
  void ContentToken(size_t& tokens, size_t depth, bool name);
  void MixedContent(size_t& tokens);
  void ContentGroup(size_t& tokens, size_t depth);
  void Occurrence();
  void AttributeListDeclaration();
  Declared AttributeType(std::string_view attribute, Refusal what);
  void NotationDeclaration();

  // ---- nodes anywhere (document_scan_nodes.cpp)

  std::string_view Delimited(size_t open, std::string_view close, Refusal limit, Refusal what);
  void Comment();
  void CData();
  void Instruction();
  uint32_t Reference();
  void Text();

  // [14] CharData ::= [^<&]* - ([^<&]* ']]>' [^<&]*), and an attribute
  // value's run of [^<&"] or [^<&']:
  // characters from i_ up to the next "<", "&", the `quote` of a value (0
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

  [[noreturn, gnu::noinline, gnu::cold]] void CDataEndInText(const char* at);

  // ---- elements (document_scan_elements.cpp)

  void Element();
  void EndTag();
  static std::string_view PrefixOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  }
  uint64_t Value(uint64_t& written);
  void Attribute(std::string_view element, size_t& attributes);
  [[noreturn]] void AttributeTwice(std::string_view attribute) const;
  std::string_view NamespaceName(size_t from, size_t to);
  const NamespaceWork::Declaration* Bound(std::string_view prefix, std::string_view element) const;
  void CountTagWork(std::string_view name);
  void StartTag();

  const std::string_view s_;
  const size_t n_;
  const cte::load::XmlDeclaration& declaration_;  // read by the load, checked here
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
  // attribute's, as written, apart by a byte no UTF-8 text holds), each
  // with the type of its first declaration, which is the one that holds;
  // whether any is of a type whose values libxml2 keeps; the values kept
  // as IDs, each once in the document, and the distinct values of
  // references.
  std::unordered_map<std::string, Declared, KeyedStringHash, std::equal_to<>> declaredAttributes_;
  std::unordered_set<std::string, KeyedStringHash, std::equal_to<>> elementsWithId_;
  // The elements ("<" and the name) and notations ("!" and the name) the
  // document type declares.
  std::unordered_set<std::string, KeyedStringHash, std::equal_to<>> declaredNames_;
  // The elements an ATTLIST names.
  std::unordered_set<std::string, KeyedStringHash, std::equal_to<>> listedElements_;
  bool anyDeclaredKept_ = false;
  std::string declaredKey_;
  StringSet ids_, references_;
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

}  // namespace cte::load::scan
