// The declarations of the internal subset the scan reads: elements with
// their content models, attribute lists without defaults, and notations.
// Each token the parse keeps is counted, and nothing is read twice.
#include <algorithm>
#include <string_view>

#include "common/load/document_scan_reader.h"
#include "common/text/quoted_text.h"

namespace cte::load::scan {

// [45] elementdecl ::= '<!ELEMENT' S Name S contentspec S? '>'
// [46] contentspec ::= 'EMPTY' | 'ANY' | Mixed | children
void Reader::ElementDeclaration() {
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

void Reader::ContentToken(size_t& tokens, size_t depth) {
  t_.ContentModel(++tokens, depth);
  t_.Node();
}

// [51] Mixed ::= '(' S? '#PCDATA' (S? '|' S? Name)* S? ')*' | '(' S? '#PCDATA' S? ')'
// Read past '(' S?.
void Reader::MixedContent(size_t& tokens) {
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

// [49] choice ::= '(' S? cp ( S? '|' S? cp )+ S? ')'
// [50] seq ::= '(' S? cp ( S? ',' S? cp )* S? ')'
// [48] cp ::= (Name | choice | seq) ('?' | '*' | '+')?
// Read past '(': one separator throughout.
void Reader::ContentGroup(size_t& tokens, size_t depth) {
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

// ('?' | '*' | '+')?
void Reader::Occurrence() {
  if (i_ < n_ && (s_[i_] == '?' || s_[i_] == '*' || s_[i_] == '+')) ++i_;
}

// [52] AttlistDecl ::= '<!ATTLIST' S Name AttDef* S? '>'
// [53] AttDef ::= S Name S AttType S DefaultDecl
// [60] DefaultDecl ::= '#REQUIRED' | '#IMPLIED' | (('#FIXED' S)? AttValue)
// A default value is refused: the parse would add it to the document.
void Reader::AttributeListDeclaration() {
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
    const Kept kept = AttributeType(attribute, kWhat);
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
      throw Refused{Refusal::kAttributeDefault,
                          {Quoted("atributo", attribute), Quoted("elemento", element), Quoted("valor", Literal(kWhat))}};
    }
    t_.KeepName(attribute);
    t_.Declaration();
    // The first declaration of an attribute is the one that holds.
    if (declaredAttributes_.try_emplace(DeclaredKey(element, attribute), kept).first->second != Kept::kNothing)
      anyDeclaredKept_ = true;
  }
}

// [54] AttType ::= StringType | TokenizedType | EnumeratedType
// [55] StringType ::= 'CDATA'
// [56] TokenizedType ::= 'ID' | 'IDREF' | 'IDREFS' | 'ENTITY' | 'ENTITIES' | 'NMTOKEN' | 'NMTOKENS'
// [57] EnumeratedType ::= NotationType | Enumeration
// [58] NotationType ::= 'NOTATION' S '(' S? Name (S? '|' S? Name)* S? ')'
// [59] Enumeration ::= '(' S? Nmtoken (S? '|' S? Nmtoken)* S? ')'
// What libxml2 keeps of the values of an attribute of the type (ENTITY,
// ENTITIES and NOTATION values only a validating parse looks at).
Reader::Kept Reader::AttributeType(std::string_view attribute, Refusal what) {
  for (std::string_view type : {"CDATA", "IDREFS", "IDREF", "ID", "ENTITIES", "ENTITY", "NMTOKENS", "NMTOKEN"}) {
    if (At(type)) {
      i_ += type.size();
      return type == "ID" ? Kept::kId : type.starts_with("IDREF") ? Kept::kReference : Kept::kNothing;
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
  return Kept::kNothing;
}

// [82] NotationDecl ::= '<!NOTATION' S Name S (ExternalID | PublicID) S? '>'
// [83] PublicID ::= 'PUBLIC' S PubidLiteral
void Reader::NotationDeclaration() {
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
    // [12] PubidLiteral ::= '"' PubidChar* '"' | "'" (PubidChar - "'")* "'"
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

}  // namespace cte::load::scan
