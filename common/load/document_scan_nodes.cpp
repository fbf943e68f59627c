// The nodes the scan reads anywhere in a document: texts with their
// references, comments, instructions and CDATA sections, each character
// looked at and each counted as the parse keeps it and as it is written.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/load/document_scan_reader.h"
#include "common/text/quoted_text.h"
#include "common/text/xml_blank.h"

namespace cte::load::scan {

// From `open` (past the opening) to the closing, as one node, each
// character looked at on the way.
std::string_view Reader::Delimited(size_t open, std::string_view close, Refusal limit, Refusal what) {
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
  if (at - open - lineEnds > t_.Budget().valueBytes) throw Refused{limit, {Counted("limite", t_.Budget().valueBytes)}};
  t_.Node(2);
  i_ = at + close.size();
  return s_.substr(open, at - open);
}

// [15] Comment ::= '<!--' ((Char - '-') | ('-' (Char - '-')))* '-->'
void Reader::Comment() {
  constexpr Refusal kWhat = Refusal::kScanComment;
  const size_t from = i_;
  const size_t dashes = s_.find("--", i_ + 4);
  if (dashes == std::string_view::npos || dashes + 2 >= n_ || s_[dashes + 2] != '>') {
    i_ = dashes == std::string_view::npos ? n_ : dashes;
    Fail(kWhat);
  }
  Delimited(i_ + 4, "-->", Refusal::kPastCommentLimit, kWhat);
  t_.Written(i_ - from);
  Piece(i_ - from, true);
}

// [18] CDSect ::= CDStart CData CDEnd
// [20] CData ::= (Char* - (Char* ']]>' Char*))
void Reader::CData() {
  const size_t from = i_;
  const std::string_view text =
      Delimited(i_ + 9, "]]>", Refusal::kPastCDataLimit, Refusal::kScanCData);
  // The canonical form writes it as a text.
  t_.Written(i_ - from + 3 * static_cast<uint64_t>(std::count_if(text.begin(), text.end(), [](char c) {
               return c == '<' || c == '>';
             })) + 4 * static_cast<uint64_t>(std::count(text.begin(), text.end(), '&')));
  Piece(i_ - from, true);
}

// [16] PI ::= '<?' PITarget (S (Char* - (Char* '?>' Char*)))? '?>'
// [17] PITarget ::= Name - (('X' | 'x') ('M' | 'm') ('L' | 'l'))
void Reader::Instruction() {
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
  Delimited(i_, "?>", Refusal::kPastInstructionLimit, kWhat);
  t_.Written(i_ - from);
  Piece(i_ - from, true);
}

// [67] Reference ::= EntityRef | CharRef
// [66] CharRef ::= '&#' [0-9]+ ';' | '&#x' [0-9a-fA-F]+ ';'
// [68] EntityRef ::= '&' Name ';' (the five predefined entities only)
// At '&': the character the reference stands for.
uint32_t Reader::Reference() {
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

void Reader::CDataEndInText(const char* at) {
  i_ = static_cast<size_t>(at - s_.data());
  Fail(Refusal::kScanCDataEndInText);
}

// [43] content ::= CharData? ((element | Reference | CDSect | PI | Comment) CharData?)*
// A run of CharData and references up to the next markup: one text.
// Before a tag, a text of three bytes or less, or of blanks under sixty,
// is kept in the dictionary.
void Reader::Text() {
  const size_t from = i_;
  uint64_t bytes = 0, written = 0;
  while (i_ < n_ && s_[i_] != '<') {
    Characters(0, bytes, written);
    if (i_ < n_ && s_[i_] == '&') {
      const uint32_t c = Reference();
      bytes += cte::Utf8Length(c);
      written += WrittenInText(c);
    }
  }
  if (bytes > t_.Budget().valueBytes) throw Refused{Refusal::kPastTextLimit, {Counted("limite", t_.Budget().valueBytes)}};
  t_.Node();
  t_.Written(written);
  Piece(std::max<uint64_t>(written, i_ - from), true);
  const std::string_view text = s_.substr(from, i_ - from);
  if (t_.Keeps() && i_ + 1 < n_ && s_[i_ + 1] != '!' &&
      (text.size() <= 3 ||
       (text.size() < 60 && std::all_of(text.begin(), text.end(), [](char c) { return cte::xml::IsXmlBlank(c); }))))
    t_.Keep(text);
}

}  // namespace cte::load::scan
