// Why libxml2 refused a document, in the words a clerk reads: what in the
// text breaks the rules of XML, where the parser says so, and what to do.
// Every reader of documents (the signing, the DACTE, the programs) reports a
// parse failure through the node layer, and so in these words.
#pragma once

#include <string>
#include <string_view>

#include <libxml/xmlerror.h>

namespace xmlb::detail {

// "O arquivo não é um XML bem formado: <what is wrong>. <what to do>", from
// the parser's first error (its code and the names it reports). An error
// without a text of its own here keeps the parser's words, quoted.
std::string ParseFailureText(const xmlError& error);

// The same, where the parser refused the document without saying why; and
// with what is wrong in words of the caller's (a reader before the parse).
std::string NotWellFormedText();
std::string NotWellFormedText(std::string_view what);

}  // namespace xmlb::detail
