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
  const size_t nameAt = i_;
  const std::string_view element = Name(false, kWhat);
  t_.KeepDeclaredName(element);
  // The parse refuses an element declared twice.
  if (!declaredNames_.insert(std::string("<").append(element)).second) {
    i_ = nameAt;
    Fail(Refusal::kScanElementDeclaredTwice, {Quoted("elemento", element)});
  }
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

// A name or a group of a content model: the parse keeps a particle of each,
// and one that joins each name to the one before it (a choice or a
// sequence), counted with the name.
void Reader::ContentToken(size_t& tokens, size_t depth, bool name) {
  t_.ContentModel(++tokens, depth);
  t_.Node(name ? 2 : 1);
}

// [51] Mixed ::= '(' S? '#PCDATA' (S? '|' S? Name)* S? ')*' | '(' S? '#PCDATA' S? ')'
// Read past '(' S?.
void Reader::MixedContent(size_t& tokens) {
  constexpr Refusal kWhat = Refusal::kScanMixedContent;
  i_ += 7;
  t_.Node();  // the particle of #PCDATA
  bool names = false;
  for (;;) {
    Blanks();
    if (At(")")) break;
    Expect("|", kWhat);
    Blanks();
    t_.KeepDeclaredName(Name(false, kWhat));
    ContentToken(tokens, 1, true);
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
      ContentToken(tokens, depth, false);
      ContentGroup(tokens, depth + 1);
    } else {
      t_.KeepDeclaredName(Name(false, kWhat));
      ContentToken(tokens, depth, true);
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
  t_.KeepDeclaredName(element);
  // The parse keeps a record of each element an ATTLIST names, declared or
  // not.
  if (listedElements_.insert(std::string(element)).second) t_.Node();
  for (;;) {
    const bool blanks = Blanks();
    if (At(">")) {
      ++i_;
      return;
    }
    if (!blanks) Fail(kWhat);
    const size_t attributeAt = i_;
    // The parse splits it at its colon, and refuses a part after it that
    // cannot start a name.
    const std::string_view attribute = Name(true, kWhat);
    RequireBlanks(kWhat);
    const Declared type = AttributeType(attribute, kWhat);
    if (attribute == "xml:id" && type != Declared::kId) {
      i_ = attributeAt;
      Fail(Refusal::kScanXmlIdNotDeclaredId, {Quoted("elemento", element)});
    }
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
    t_.KeepDeclaredName(attribute);
    t_.Declaration();
    // The first declaration of an attribute is the one that holds; the
    // parse refuses a second attribute declared ID for one element.
    const auto [declared, first] = declaredAttributes_.try_emplace(DeclaredKey(element, attribute), type);
    if (first && type == Declared::kId && !elementsWithId_.insert(std::string(element)).second) {
      i_ = attributeAt;
      Fail(Refusal::kScanSecondIdDeclared, {Quoted("elemento", element), Quoted("atributo", attribute)});
    }
    if (declared->second == Declared::kId || declared->second == Declared::kReference) anyDeclaredKept_ = true;
  }
}

// [54] AttType ::= StringType | TokenizedType | EnumeratedType
// [55] StringType ::= 'CDATA'
// [56] TokenizedType ::= 'ID' | 'IDREF' | 'IDREFS' | 'ENTITY' | 'ENTITIES' | 'NMTOKEN' | 'NMTOKENS'
// [57] EnumeratedType ::= NotationType | Enumeration
// [58] NotationType ::= 'NOTATION' S '(' S? Name (S? '|' S? Name)* S? ')'
// [59] Enumeration ::= '(' S? Nmtoken (S? '|' S? Nmtoken)* S? ')'
// (ENTITY, ENTITIES and NOTATION values only a validating parse looks at.)
Reader::Declared Reader::AttributeType(std::string_view attribute, Refusal what) {
  for (std::string_view type : {"CDATA", "IDREFS", "IDREF", "ID", "ENTITIES", "ENTITY", "NMTOKENS", "NMTOKEN"}) {
    if (At(type)) {
      i_ += type.size();
      return type == "CDATA"                ? Declared::kCData
             : type == "ID"                 ? Declared::kId
             : type.starts_with("IDREF")    ? Declared::kReference
                                            : Declared::kToken;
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
    if (notation) t_.KeepDeclaredName(value);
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
  return Declared::kToken;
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
  t_.KeepDeclaredName(notation);
  // The parse refuses a notation declared twice.
  if (!declaredNames_.insert(std::string("!").append(notation)).second) {
    i_ -= notation.size();
    Fail(Refusal::kScanNotationDeclaredTwice, {Quoted("nome", notation)});
  }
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
