// The scan's prolog: the XML declaration, what may stand around the root,
// and the document type with its internal subset.
#include <cctype>
#include <string_view>

#include "common/load/document_scan_reader.h"
#include "common/text/quoted_text.h"

namespace cte::load::scan {

// [23] XMLDecl ::= '<?xml' VersionInfo EncodingDecl? SDDecl? S? '?>'
// As the load read it (common/load/xml_declaration.h): each part read is
// checked in its order, then where the grammar was not followed.
void Reader::XmlDeclaration() {
  constexpr Refusal kWhat = Refusal::kScanDeclaration;
  const cte::load::XmlDeclaration& d = declaration_;
  // [26] VersionNum ::= '1.' [0-9]+
  if (d.version.data() != nullptr) {
    DeclarationLiteral(d.version);
    const std::string_view version = d.version;
    if (version.size() < 3 || version.substr(0, 2) != "1." ||
        version.find_first_not_of("0123456789", 2) != std::string_view::npos)
      Fail(Refusal::kScanVersion, {Quoted("versao", version)});
  }
  // [81] EncName ::= [A-Za-z] ([A-Za-z0-9._] | '-')*
  if (d.encoding.data() != nullptr) {
    DeclarationLiteral(d.encoding);
    const std::string_view name = d.encoding;
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])) ||
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") !=
            std::string_view::npos)
      Fail(kWhat);
  }
  if (d.standalone.data() != nullptr) {
    DeclarationLiteral(d.standalone);
    if (d.standalone != "yes" && d.standalone != "no") Fail(kWhat);
  }
  if (d.end == 0) {
    i_ = d.faultAt;
    Fail(kWhat);
  }
  i_ = d.end;
  Piece(i_, false);
}

// A literal of the declaration, in the text: its characters allowed; i_
// past it, where a refusal of its value is told.
void Reader::DeclarationLiteral(std::string_view literal) {
  const size_t from = static_cast<size_t>(literal.data() - s_.data());
  Allowed(from, from + literal.size());
  i_ = from + literal.size() + 1;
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
  t_.KeepDeclaredName(Name(false, kWhat));
  t_.Node();
  Blanks();
  // [75] ExternalID ::= 'SYSTEM' S SystemLiteral | 'PUBLIC' S PubidLiteral S SystemLiteral
  if (At("SYSTEM") || At("PUBLIC")) {
    const bool system = At("SYSTEM");
    i_ += 6;
    RequireBlanks(kWhat);
    std::string_view id = Literal(kWhat);
    if (!system && Blanks() && i_ < n_ && (s_[i_] == '"' || s_[i_] == '\'')) id = Literal(kWhat);
    throw Refused{Refusal::kExternalDtd, {Quoted("dtd", id)}};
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
      throw Refused{parameter ? Refusal::kParameterEntityDeclared : Refusal::kEntityDeclared,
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
