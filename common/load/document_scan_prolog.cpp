// The scan's prolog: the XML declaration, what may stand around the root,
// and the document type with its internal subset.
#include <cctype>
#include <string_view>

#include "common/load/document_scan_reader.h"
#include "common/text/quoted_text.h"

namespace cte::load::scan {

// [23] XMLDecl ::= '<?xml' VersionInfo EncodingDecl? SDDecl? S? '?>'
void Reader::XmlDeclaration() {
  constexpr Refusal kWhat = Refusal::kScanDeclaration;
  i_ = 5;
  Blanks();
  // [24] VersionInfo ::= S 'version' Eq ("'" VersionNum "'" | '"' VersionNum '"')
  // [26] VersionNum ::= '1.' [0-9]+
  Expect("version", kWhat);
  Equals(kWhat);
  const std::string_view version = Literal(kWhat);
  if (version.size() < 3 || version.substr(0, 2) != "1." ||
      version.find_first_not_of("0123456789", 2) != std::string_view::npos)
    Fail(Refusal::kScanVersion, {Quoted("versao", version)});
  bool blanks = Blanks();
  // [80] EncodingDecl ::= S 'encoding' Eq ('"' EncName '"' | "'" EncName "'" )
  // [81] EncName ::= [A-Za-z] ([A-Za-z0-9._] | '-')*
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
  // [32] SDDecl ::= S 'standalone' Eq (("'" ('yes' | 'no') "'") | ('"' ('yes' | 'no') '"'))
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

// [27] Misc ::= Comment | PI | S
// Blanks, comments and instructions, outside the root.
void Reader::Miscellany() {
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

// [28] doctypedecl ::= '<!DOCTYPE' S Name (S ExternalID)? S? ('[' intSubset ']' S?)? '>'
// An external ID is refused: nothing is read from outside the text.
void Reader::DocumentType() {
  constexpr Refusal kWhat = Refusal::kScanDocumentType;
  const size_t from = i_;
  i_ += 9;
  RequireBlanks(kWhat);
  t_.KeepName(Name(false, kWhat));
  t_.Node();
  Blanks();
  // [75] ExternalID ::= 'SYSTEM' S SystemLiteral | 'PUBLIC' S PubidLiteral S SystemLiteral
  if (At("SYSTEM") || At("PUBLIC")) {
    const bool system = At("SYSTEM");
    i_ += 6;
    RequireBlanks(kWhat);
    std::string_view id = Literal(kWhat);
    if (!system && Blanks() && i_ < n_ && (s_[i_] == '"' || s_[i_] == '\'')) id = Literal(kWhat);
    throw ScanRefused{Refusal::kExternalDtd, {Quoted("dtd", id)}};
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

// [28b] intSubset ::= (markupdecl | DeclSep)*
// [29] markupdecl ::= elementdecl | AttlistDecl | EntityDecl | NotationDecl | PI | Comment
// Entities, parameter entity references ([28a] DeclSep) and conditional
// sections are refused.
void Reader::InternalSubset(size_t from) {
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
      throw ScanRefused{parameter ? Refusal::kParameterEntityDeclared : Refusal::kEntityDeclared,
                          {Quoted("entidade", Name(false, Refusal::kScanEntityWithoutName))}};
    } else if (s_[i_] == '%') {
      Fail(Refusal::kScanParameterEntityReference);
    } else if (At("<![")) {
      Fail(Refusal::kScanConditionalSection);
    } else {
      Fail(Refusal::kScanNoDeclaration);
    }
  }
}

}  // namespace cte::load::scan
