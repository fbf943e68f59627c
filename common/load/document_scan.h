// The scan before the parse: it reads the text the parser will read (UTF-8,
// decoded by common/load/document_load.h) to its end, token by token, and
// accepts only this small language:
//
//   document  ::= XMLDecl? Misc* (doctype Misc*)? element Misc*
//   XMLDecl   ::= '<?xml' S 'version' Eq '1.'[0-9]+ (S 'encoding' Eq EncName)?
//                 (S 'standalone' Eq ('yes'|'no'))? S? '?>'
//   Misc      ::= Comment | PI | S
//   doctype   ::= '<!DOCTYPE' S Name S? ('[' (markupdecl | S)* ']' S?)? '>'
//   markupdecl::= elementdecl | AttlistDecl (no default) | NotationDecl | PI | Comment
//                 (each element and notation declared once, one attribute
//                 declared ID for an element, xml:id declared ID only)
//   element   ::= '<' QName (S Attribute)* S? ('/>' | '>' content '</' QName S? '>')
//   content   ::= (CharData | element | Reference | CDSect | PI | Comment)*
//   Reference ::= '&#' [0-9]+ ';' | '&#x' [0-9a-fA-F]+ ';' | '&' (lt|gt|amp|apos|quot) ';'
//
// Everything else is refused in Portuguese before the parse: an external
// DTD, entities and their references, attribute defaults, parameter entity
// references and conditional sections, anything the scan would have to
// stop or skip at. So the parse meets nothing the scan did not read.
//
// The counting is apart from the reading (common/load/scan_budget.h): every
// node, every distinct name, the namespace look-ups and the ordering of
// attributes (common/load/scan_work.h), the document type's tokens, every
// value kept as an ID or a reference, and the size the signed file is
// written at: what libxml2 keeps, as tests/load/load_tables_test.cpp holds
// it against the parser's own tables.
#pragma once

#include <optional>
#include <string_view>

#include "common/load/refusals.h"
#include "common/load/scan_budget.h"
#include "common/load/xml_declaration.h"

namespace cte::load {

// Why the text is refused before the parse, and the line it is not read at
// (0 for a bound passed); none when the parse may go on. `declaration`, the
// text's own as the load read it (ReadXmlDeclaration).
std::optional<Refused> ScanDocument(std::string_view text, const XmlDeclaration& declaration,
                                    const ScanBudget& budget = kReadBudget);

// The same scan, keeping every string however short the text, and what it
// charged: for the tests that hold the charges against the tables libxml2
// keeps after the parse of a text the scan let through.
std::optional<Refused> ScanDocument(std::string_view text, const XmlDeclaration& declaration, const ScanBudget& budget,
                                    ScanTally::Charges& charged);

}  // namespace cte::load
