// The scan before the parse on its own: what it reads where the parser reads
// it, and each bound where its words put it (at the bound passes, one more
// is refused). Through the signing exports, the same refusals are shown in
// the error box (signing_test).
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include <string>

#include "common/files/regular_file.h"
#include "common/text/quoted_text.h"
#include "common/xml/document_io.h"
#include "signing/load_for_signing.h"
#include "common/load/refusals.h"
#include "common/load/scan_budget.h"
#include "common/load/scan_work.h"
#include "common/text/keyed_hash.h"
#include "tests/support/encoded.h"
#include "tests/support/other_processes.h"

namespace {

using polvenir::kScanBudget;
using polvenir::RefusalBeforeParse;

std::string N(uint64_t n) { return cte::Thousands(n); }

// The bounds of the document type, by shorter names.
struct ScanBudgetNumbers {
  size_t enumeration = kScanBudget.enumerationValues, tokens = kScanBudget.contentModelTokens,
         depth = kScanBudget.contentModelDepth, declarations = kScanBudget.documentTypeDeclarations,
         bytes = kScanBudget.documentTypeBytes;
};

std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

std::string Attributes(size_t count, const std::string& prefix = "a") {
  std::string attrs;
  for (size_t i = 0; i < count; ++i) attrs += " " + prefix + std::to_string(i) + "=\"\"";
  return attrs;
}

std::string Doc(const std::string& prolog, const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prolog + "<r>" + content + "</r>";
}

// Whether libxml2 alone, with nothing before its parse, reads the bytes as
// well-formed, namespace-well-formed XML.
bool LibxmlReads(const std::string& bytes) {
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlParseDocument(ctxt);
  const bool ok = ctxt->wellFormed && ctxt->nsWellFormed;
  xmlFreeDoc(ctxt->myDoc);
  xmlFreeParserCtxt(ctxt);
  return ok;
}

// The refusal, cut to the length of the start it is compared with; whole
// when that is empty (no refusal wanted).
std::string Refusal(const std::string& xml, const std::string& start) {
  const std::string why = RefusalBeforeParse(xml);
  return start.empty() ? why : why.substr(0, start.size());
}

const std::string kTooManyAttributes = "O elemento <x> do arquivo tem mais de " + N(kScanBudget.attributesPerElement);
const std::string kNotWellFormed = "O arquivo não é um XML bem formado: ";
const std::string kGenerateAgain = " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no "
                                   "sistema emissor e assine o novo arquivo.";

// The node bound counts elements and attributes alike, once each, and every
// other node in a bound of its own; namespace declarations count in theirs,
// the default ones too; markup inside a comment, a CDATA section or an
// instruction is no markup.
TEST(DocumentScan, EachCountRefusesOneMoreThanItsBound) {
  const uint64_t E = kScanBudget.elementsAndAttributes, D = kScanBudget.namespaceDeclarations,
                 Nn = kScanBudget.nodes, S = kScanBudget.distinctStrings, T = kScanBudget.documentTypeDeclarations;
  const int A = static_cast<int>(kScanBudget.attributesPerElement);
  const std::string elements = "O arquivo tem mais de " + N(kScanBudget.elementsAndAttributes) + " elementos e atributos";
  const std::string declarations = "O arquivo tem mais de " + N(kScanBudget.namespaceDeclarations) + " declarações de namespace";
  const std::string nodes = "O arquivo tem mais de " + N(kScanBudget.nodes) + " nós";
  const std::string distinct = "O arquivo tem mais de " + N(kScanBudget.distinctStrings) + " nomes distintos";
  // Pieces around distinct numbers, written in `width` letters when given.
  auto numbered = [](const std::string& before, const std::string& after, int count, size_t width = 0) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      std::string n = std::to_string(i);
      if (width) {
        n.clear();
        for (int v = i, k = 0; k < static_cast<int>(width); ++k, v /= 40) n += static_cast<char>('A' + v % 40);
      }
      out += before + n + after;
    }
    return out;
  };
  const std::string pastBound = "<x" + Attributes(A + 1) + "/>";
  const std::string twoDeclarations = "<e xmlns=\"urn:d\" xmlns:p=\"urn:p\"/>";
  struct Case { const char* why; std::string xml; std::string refusal; } cases[] = {
      // The root and 3,999,999 elements beneath it.
      {"4,000,000 elements", Doc("", Repeat("<a/>", E - 1)), ""},
      {"4,000,001 elements", Doc("", Repeat("<a/>", E)), elements},
      {"4,000,000 elements and one attribute", Doc("", "<a b=\"\"/>" + Repeat("<a/>", E - 2)), elements},
      {"4,000,000 elements and attributes", Doc("", Repeat("<a b=\"\"/>", E / 2 - 1) + "<a/>"), ""},
      {"200,000 declarations, half of them default ones", Doc("", Repeat(twoDeclarations, D / 2)), ""},
      {"one default declaration more", Doc("", Repeat(twoDeclarations, D / 2) + "<e xmlns=\"urn:d\"/>"),
       declarations},
      {"one prefixed declaration more", Doc("", Repeat(twoDeclarations, D / 2) + "<e xmlns:q=\"urn:q\"/>"),
       declarations},
      // The root, 2,166,666 texts each before a comment (which counts
      // twice), and one more text or comment.
      {"6,500,000 nodes", Doc("", Repeat("x<!---->", (Nn - 2) / 3) + "x"), ""},
      {"6,500,001 nodes of comments and texts", Doc("", Repeat("x<!---->", (Nn - 2) / 3) + "<!---->"), nodes},
      {"6,500,000 nodes of instructions and a text", Doc("", Repeat("<?p?>", (Nn - 2) / 2) + "x"), ""},
      {"6,500,001 nodes of instructions", Doc("", Repeat("<?p?>", Nn / 2)), nodes},
      {"6,500,001 nodes of CDATA sections", Doc("", Repeat("<![CDATA[]]>", Nn / 2)), nodes},
      {"6,500,001 nodes, the comments before the root", Repeat("<!---->", Nn / 2) + "<r/>", nodes},
      // The root's name and 24,999 others; short texts and values are kept
      // as names are, longer ones are not.
      {"25,000 distinct names", Doc("", numbered("<e", "/>", S - 1)), ""},
      {"25,001 distinct names", Doc("", numbered("<e", "/>", S)), distinct},
      {"25,001 distinct attribute names", Doc("", "<x/>" + numbered("<x a", "=''/>", S - 1)), distinct},
      {"25,001 distinct short texts", Doc("", numbered("<x>", "</x>", S - 1, 3)), distinct},
      {"25,001 distinct short values", Doc("", numbered("<x a='", "'/>", S - 1, 3)), distinct},
      {"25,001 distinct texts of four bytes", Doc("", numbered("<x>", "</x>", S - 1, 4)), ""},
      {"10,000 declarations in the document type", "<!DOCTYPE r [" + numbered("<!ELEMENT e", " ANY>", T) + "]><r/>",
       ""},
      {"10,001 declarations in the document type",
       "<!DOCTYPE r [" + numbered("<!ELEMENT e", " ANY>", T + 1) + "]><r/>",
       "O DOCTYPE do arquivo tem mais de " + N(kScanBudget.documentTypeDeclarations) + " declarações"},
      {"attributes to the bound", Doc("", "<x" + Attributes(A) + "/>"), ""},
      {"one attribute past the bound", Doc("", "<x" + Attributes(A + 1) + "/>"), kTooManyAttributes},
      {"attributes past the bound in a comment", Doc("", "<!--" + pastBound + "-->"), ""},
      {"attributes past the bound in a CDATA section", Doc("", "<![CDATA[" + pastBound + "]]>"), ""},
      {"attributes past the bound in an instruction", Doc("", "<?p " + pastBound + "?>"), ""},
      {"attributes past the bound in an attribute value", Doc("", "<y v='" + pastBound.substr(1) + "'/>"), ""},
      {"attributes past the bound on their own", Doc("", pastBound), kTooManyAttributes},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.xml, c.refusal), c.refusal) << c.why;
}

// A name from the file is quoted whole up to 60 bytes, else cut at a
// character's start: the clerk's message stays UTF-8.
TEST(DocumentScan, ALongNameIsQuotedCutAtACharactersStart) {
  const std::string ascii(59, 'x');  // then two-byte characters: byte 60 falls inside one
  const std::string want = "O elemento <" + ascii + "...> do arquivo tem mais de " + N(kScanBudget.attributesPerElement);
  EXPECT_EQ(Refusal(Doc("", "<" + ascii + Repeat("ç", 10) + Attributes(kScanBudget.attributesPerElement + 1) + "/>"),
                    want),
            want);
}

// The internal subset as libxml2 reads it: an instruction, comment or
// literal holding quotes, brackets or "]>" hides nothing that follows; what
// the parse would apply and the signing refuses after it (entities,
// attribute defaults, an external DTD) is refused before it.
TEST(DocumentScan, InternalSubsetIsReadAsTheParserReadsIt) {
  const std::string flood = "<x" + Attributes(300) + "/>";
  const std::string again = " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no "
                            "sistema emissor e assine o novo arquivo.";
  struct Case { const char* why; std::string prolog; std::string refusal; } cases[] = {
      {"a quote in an instruction", "<!DOCTYPE r [<?x ' ?>]>", kTooManyAttributes},
      {"a bracket in an instruction", "<!DOCTYPE r [<?x [ ?>]>", kTooManyAttributes},
      {"a double quote and \"]>\" in an instruction", "<!DOCTYPE r [<?x \" ]> ?>]>", kTooManyAttributes},
      {"a quote and \"]>\" in a comment", "<!DOCTYPE r [<!-- ' ]> -->]>", kTooManyAttributes},
      {"a declaration of no default", "<!DOCTYPE r [<!ATTLIST x a CDATA #IMPLIED b ID #REQUIRED>]>",
       kTooManyAttributes},
      {"a notation with \"]>\" in its literal", "<!DOCTYPE r [<!NOTATION n SYSTEM \"]>\">]>", kTooManyAttributes},
      {"an element declaration", "<!DOCTYPE r [<!ELEMENT r ANY>]>", kTooManyAttributes},
      {"an entity", "<!DOCTYPE r [<?x ' ?><!ENTITY e \"x\">]>",
       "O DOCTYPE do arquivo declara a entidade \"e\"; quem conferir a assinatura a expandiria e leria um "
       "conteúdo diferente do que foi assinado." + again},
      {"a parameter entity", "<!DOCTYPE r [<!ENTITY % p \"\">]>",
       "O DOCTYPE do arquivo declara a entidade de parâmetro \"p\"; quem conferir a assinatura a expandiria e leria "
       "um conteúdo diferente do que foi assinado." + again},
      {"a default", "<!DOCTYPE r [<!ATTLIST x a CDATA #IMPLIED xmlns:p CDATA \"urn:p\">]>",
       "O DOCTYPE do arquivo dá ao atributo \"xmlns:p\" do elemento <x> o valor padrão \"urn:p\"; quem conferir a "
       "assinatura acrescentaria esse atributo e leria um conteúdo diferente do que foi assinado." + again},
      {"a fixed default", "<!DOCTYPE r [<!ATTLIST x a (u|v) #FIXED 'u'>]>",
       "O DOCTYPE do arquivo dá ao atributo \"a\" do elemento <x> o valor padrão \"u\"; quem conferir a "
       "assinatura acrescentaria esse atributo e leria um conteúdo diferente do que foi assinado." + again},
      {"an external DTD", "<!DOCTYPE r PUBLIC \"-//P//DTD//PT\" 'r.dtd'>",
       "O arquivo traz um DOCTYPE que aponta para o DTD externo \"r.dtd\"; quem conferir a assinatura pode aplicar "
       "as declarações desse DTD e ler um conteúdo diferente do que foi assinado." + again},
      // What the parser would stop at is refused before it.
      {"a parameter entity reference", "<!DOCTYPE r [%p;]>",
       "O arquivo não pode ser assinado: o DOCTYPE traz uma referência a entidade de parâmetro"},
      {"a conditional section", "<!DOCTYPE r [<![INCLUDE[<!ELEMENT r ANY>]]>]>",
       "O arquivo não é um XML bem formado: o DOCTYPE traz uma seção condicional"},
  };
  for (const Case& c : cases) {
    const std::string xml = Doc(c.prolog, flood);
    EXPECT_EQ(Refusal(xml, c.refusal), c.refusal) << c.why;
  }
}

// The scan's depth, names and lengths are the parser's, in the parser's
// bytes: a reference counts the bytes of its character, a CR LF one byte.
TEST(DocumentScan, ParserLimitsFallAtTheirWords) {
  const size_t D = kScanBudget.depth, V = kScanBudget.valueBytes;
  const std::string deep = "O documento tem elementos aninhados em mais de " + N(D);
  const std::string name = "O arquivo tem um nome (de elemento, de atributo, de prefixo";
  const std::string value = "O documento tem um valor de atributo";
  const std::string text = "O documento tem um texto";
  const std::string lookAhead = "O arquivo tem uma marca de elemento, ou marcas e espaços em seguida";
  // Names to the bound readers of the signed file hold them to, whole.
  const size_t N = kScanBudget.nameBytes;
  const std::string n(N, 'n'), p(N / 2 - 1, 'p'), l(N - p.size() - 1, 'l'), atValue(V, 'v');
  struct Case { const char* why; std::string xml; std::string refusal; } cases[] = {
      {"levels to the depth bound", Doc("", Repeat("<a>", D - 1) + Repeat("</a>", D - 1)), ""},
      {"one level past the depth bound", Doc("", Repeat("<a>", D) + Repeat("</a>", D)), deep},
      {"millions of levels never closed", Doc("", Repeat("<a>", 4'000'000)), deep},
      {"a prefix and local name of 1,000 bytes", Doc("", "<" + p + ":" + l + " xmlns:" + p + "='urn:x'/>"), ""},
      {"a name of 1,000 bytes", Doc("", "<" + n + " " + n + "='1'><?" + n + "?></" + n + ">"), ""},
      {"a prefix and local name of 1,001 bytes", Doc("", "<" + p + ":l" + l + " xmlns:" + p + "='urn:x'/>"), name},
      {"an attribute of 1,001 bytes", Doc("", "<x p" + p + ":" + l + "='1' xmlns:p" + p + "='urn:x'/>"), name},
      {"a declaration of a prefix of 1,001 bytes", Doc("", "<x xmlns:" + n.substr(5) + "='urn:x'/>"), name},
      {"an instruction target of 1,001 bytes", Doc("", "<?n" + n + "?>"), name},
      {"a name of 1,001 bytes in the document type", Doc("<!DOCTYPE r [<!ELEMENT n" + n + " ANY>]>", ""), name},
      {"an enumerated value of 1,001 bytes", Doc("<!DOCTYPE r [<!ATTLIST r a (n" + n + ") #IMPLIED>]>", ""), name},
      // A value that long makes a tag past the look-ahead; what passes the
      // value's own limit is refused by that first.
      {"a value at the value bound", Doc("", "<x a='" + atValue + "'/>"), lookAhead},
      {"a value one byte past the value bound", Doc("", "<x a='v" + atValue + "'/>"), value},
      {"a value one byte past the value bound, one a reference", Doc("", "<x a='&#xE7;" + atValue.substr(1) + "'/>"),
       value},
      {"a value at the value bound with a CR LF", Doc("", "<x a='" + atValue.substr(1) + "\r\n'/>"), lookAhead},
      {"a text at the value bound", Doc("", atValue), ""},
      {"a text one byte past the value bound around a reference", Doc("", atValue.substr(1) + "&amp;v"), text},
      {"two texts at the value bound around a comment", Doc("", atValue + "<!---->" + atValue), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.xml, c.refusal), c.refusal) << c.why;
}

// The text in the encoding the parser reads: UTF-16 and EBCDIC by their code
// page; a byte-order mark the declaration contradicts, and bytes that are no
// character (which the parser would drop with what follows), are refused.
TEST(DocumentScan, CharactersAreThoseTheParserReads) {
  auto utf16 = [](const std::string& ascii, bool mark = true) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  const std::string flood = "<r><x" + Attributes(300) + "/></r>";
  const std::string contradicts = "O arquivo começa com ";
  const std::string words = "<r><!--" + Repeat(" uma palavra!", 300) + " --></r>";
  struct Case { const char* why; std::string bytes; std::string refusal; } cases[] = {
      {"a UTF-16 flood", utf16("<?xml version='1.0' encoding='UTF-16'?>" + flood), kTooManyAttributes},
      {"a UTF-16 flood with no mark", utf16("<?xml version='1.0'?>" + flood, false), kTooManyAttributes},
      {"a UTF-16 mark and a declaration of Latin-1",
       utf16("<?xml version='1.0' encoding='ISO-8859-1'?>").append("<r/>"),
       contradicts + "a marca de ordem de bytes (BOM) de UTF-16, mas a sua declaração XML indica a codificação "
       "\"ISO-8859-1\""},
      {"UTF-16 with no mark and a declaration of UTF-8", utf16("<?xml version='1.0' encoding='UTF-8'?><r/>", false),
       contradicts + "caracteres em UTF-16"},
      {"a UTF-8 mark and a declaration of Latin-1", "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><r/>",
       contradicts + "a marca de ordem de bytes (BOM) de UTF-8"},
      {"a UTF-8 mark and its own declaration", "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><r/>", ""},
      {"a Latin-1 flood", "<?xml version='1.0' encoding='ISO-8859-1'?>" + flood, kTooManyAttributes},
      {"an IBM500 comment of 300 words", cte::testing::Encoded("<?xml version='1.0' encoding='IBM500'?>" + words, "IBM500"), ""},
      // "!" is another byte in the common EBCDIC table: read by it, "<!--"
      // would hide the flood.
      {"an IBM500 flood after a comment",
       cte::testing::Encoded("<?xml version='1.0' encoding='IBM500'?><r><!-- ! --><x" + Attributes(300) + "/></r>", "IBM500"),
       kTooManyAttributes},
      // The mark and 43 characters, then the surrogate at byte 89.
      {"a lone high surrogate after the root",
       utf16("<?xml version='1.0' encoding='UTF-16'?><r/>") + std::string("\x00\xD8\x41\x00", 4) +
           utf16("<!-- -->", false),
       "O arquivo tem, a partir do byte 89, bytes que não formam um caractere em UTF-16"},
      {"a lone low surrogate in a text", utf16("<r>") + std::string("\x00\xDC", 2) + utf16("</r>", false),
       "O arquivo tem, a partir do byte 9, bytes que não formam um caractere em UTF-16"},
      {"a pair of surrogates in a text", utf16("<r>") + std::string("\x3D\xD8\x00\xDE", 4) + utf16("</r>", false),
       ""},
      {"a UTF-16 file cut in a character", utf16("<r/>") + "\x20", "O arquivo tem, a partir do byte 11, bytes"},
      {"a byte windows-1252 has no character for",
       "<?xml version='1.0' encoding='windows-1252'?><r>\x81</r>",
       "O arquivo tem, a partir do byte 49, bytes que não formam um caractere em windows-1252"},
      {"UCS-4", std::string("\0\0\0<\0\0\0r\0\0\0/\0\0\0>", 16), "O arquivo está gravado em UCS-4"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.bytes, c.refusal), c.refusal) << c.why;
}

// UTF-16 (LE unless `bigEndian`), with its byte-order mark unless `mark` is false.
std::string Utf16(const std::string& ascii, bool mark = true, bool bigEndian = false) {
  std::string out = !mark ? "" : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

// Nothing is handed to the parser that the scan did not read to its end:
// where it would stop or skip, it refuses, in the words of a broken file
// with the line where it stopped, or in its own for what is well-formed but
// not read here.
TEST(DocumentScan, WhatItDoesNotReadToTheEndIsRefused) {
  const std::string flood = "<r><x" + Attributes(kScanBudget.attributesPerElement) + "/></r>";
  struct Case { const char* why; std::string bytes; std::string refusal; } cases[] = {
      {"a second mark in UTF-16", Utf16("\xFF\xFE", true).substr(0, 4).replace(2, 2, "\xFF\xFE") +
                                      Utf16("<?xml version='1.0' encoding='UTF-16'?>" + flood, false),
       "O arquivo não pode ser assinado: ele tem uma marca de ordem de bytes (BOM, o caractere U+FEFF) a mais no "
       "começo." + kGenerateAgain + "\nLine: 1\n"},
      {"a second mark in UTF-8", "\xEF\xBB\xBF\xEF\xBB\xBF<r/>", "O arquivo não pode ser assinado: ele tem uma marca"},
      {"an element after the root", "<r/>\n<x" + Attributes(300) + "/>",
       kNotWellFormed + "há conteúdo depois do fim do elemento raiz. Verifique se é o arquivo certo ou gere-o "
       "novamente.\nLine: 2\n<x a0=\"\" a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a"},
      {"text before the root", "x<r/>", kNotWellFormed + "há texto antes do elemento raiz"},
      {"no root", "<!-- -->", kNotWellFormed + "ele não tem um elemento raiz"},
      {"a tag closed out of order", "<r>\n<a></r>",
       kNotWellFormed + "a marca de fim </r> não fecha o elemento <a>, aberto na linha 2"},
      {"a cut file", "<r>\n<a>x", kNotWellFormed + "o texto termina antes do fim do elemento <a>, aberto na linha 2"},
      {"\"--\" in a comment", "<r><!-- a -- b --></r>", kNotWellFormed + "um comentário"},
      {"a \"<\" in a value", "<r a='<'/>", kNotWellFormed + "um valor de atributo"},
      {"a \"<\" not starting a tag", "<r>< a/></r>", kNotWellFormed + "há um sinal <"},
      {"an entity nobody declares", "<r>&e;</r>", kNotWellFormed + "o texto usa a entidade &e;"},
      {"a reference to no character", "<r>&#1;</r>", kNotWellFormed + "uma referência a caractere"},
      {"a second XML declaration", "<r><?xml version='1.0'?></r>", kNotWellFormed + "há uma declaração XML"},
      {"a declaration after a blank", " <?xml version='1.0'?><r/>", kNotWellFormed + "há uma declaração XML"},
      {"a declaration without a version", "<?xml encoding='UTF-8'?><r/>", kNotWellFormed + "a declaração XML"},
      {"a name with two colons", "<a:b:c xmlns:a='urn:a'/>", kNotWellFormed + "o nome <a:b:c>"},
      {"a second document type", "<!DOCTYPE r><!DOCTYPE r><r/>", kNotWellFormed + "há uma marcação"},
      {"an attribute without quotes", "<r a=1/>", kNotWellFormed + "o atributo \"a\" não está na forma"},
      // Read whole, what is XML is not refused.
      {"every kind of node", "<?xml version='1.0' encoding='utf-8' standalone='yes'?>\r\n<!--c--><?p x?>"
                             "<!DOCTYPE r [<!ELEMENT r (#PCDATA|a)*><!ATTLIST r Id ID #IMPLIED>]>"
                             "<r Id='x' b=\"'&quot;&#x10FFFF;\">t&amp;&lt;&gt;&#231;<![CDATA[<&]]><a/><?q?>"
                             "<!----></r >\n<!--after-->", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.bytes, c.refusal), c.refusal) << c.why;
}

// What the parser alone would refuse, the scan refuses first, in the
// parser's words where it has them and with the line: characters XML does
// not allow (decoded from any encoding), bytes that are no UTF-8, an
// attribute given twice (also one namespace and local name through two
// prefixes), a prefix bound to nothing, a declaration XML reserves. What is
// XML around them is read, and parsed.
TEST(DocumentScan, WhatOnlyTheParserRefusedTheScanRefusesFirst) {
  const std::string checkFile = " Verifique se é o arquivo certo ou gere-o novamente.\nLine: ";
  const std::string character = kNotWellFormed + "ele tem um caractere que o XML não admite (um caractere de controle, "
                                "ou bytes que não estão na codificação declarada no arquivo, UTF-8 quando não declara "
                                "nenhuma)." + checkFile;
  auto twice = [&](const std::string& attribute) {
    return kNotWellFormed + "o atributo " + attribute + " aparece duas vezes no mesmo elemento." + checkFile + "1";
  };
  auto unbound = [&](const std::string& prefix, const std::string& element) {
    return kNotWellFormed + "o prefixo " + prefix + ", usado em <" + element + ">, não foi declarado (falta o atributo "
           "xmlns:" + prefix + ")." + checkFile;
  };
  auto reserved = [&](const std::string& declaration) {
    return kNotWellFormed + "a declaração de namespace " + declaration + " não é permitida";
  };
  std::string prefixed = " xmlns:a='urn:x' xmlns:b='urn:x'";
  for (int k = 0; k < 9; ++k) prefixed += " a:p" + std::to_string(k) + "=''";
  struct Case { const char* why; std::string bytes; std::string refusal; } cases[] = {
      {"a control in a text", "<r>\n\x01</r>", character + "2"},
      {"a control in a value", "<r\na='\x1F'/>", character + "2"},
      {"a control in a comment", "<r><!-- \x0B --></r>", character + "1"},
      {"a control in an instruction", "<r><?p \x02?></r>", character + "1"},
      {"a control in a CDATA section", "<r>\n\n<![CDATA[\x0C]]></r>", character + "3"},
      {"a control in a comment after the root", "<r/><!--\x7F\x1B-->", character + "1"},
      {"a control in a literal of the document type", "<!DOCTYPE r [<!NOTATION n SYSTEM 'a\x01'>]><r/>",
       character + "1"},
      {"U+FFFE in a text", "<r>\xEF\xBF\xBE</r>", character + "1"},
      {"U+FFFF in a value", "<r a='\xEF\xBF\xBF'/>", character + "1"},
      {"a surrogate written in UTF-8", "<r>\xED\xA0\x80</r>", character + "1"},
      {"a control decoded from Latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?>\n<r>\x01</r>",
       character + "2"},
      {"a control decoded from UTF-16", Utf16("<r>\x01</r>"), character + "1"},
      {"a stray continuation byte", "<r>\x80</r>", character + "1"},
      {"a character cut before a tag", "<r>\xC3</r>", character + "1"},
      {"an overlong form in a value", "<r a='\xC0\xAF'/>", character + "1"},
      {"a code above U+10FFFF in a comment", "<r><!--\xF4\x90\x80\x80--></r>", character + "1"},
      {"an attribute twice", "<r a='1' a='2'/>", twice("a")},
      {"a prefix declared twice", "<r xmlns:a='urn:x' xmlns:a='urn:y'/>", twice("xmlns:a")},
      {"the default namespace declared twice", "<r xmlns='urn:x' xmlns='urn:x'/>", twice("xmlns")},
      {"xml:lang twice", "<r xml:lang='a' xml:lang='b'/>", twice("xml:lang")},
      {"the tenth attribute as the first", "<r" + Attributes(9) + " a0=''/>", twice("a0")},
      {"one namespace through two prefixes", "<r xmlns:a='urn:x' xmlns:b='urn:x' a:z='' b:z=''/>", twice("b:z")},
      {"one namespace through a reference", "<r xmlns:a='urn:x' xmlns:b='&#117;rn:x' a:z='' b:z=''/>", twice("b:z")},
      {"one namespace, the tenth attribute", "<r" + prefixed + " b:p0=''/>", twice("b:p0")},
      {"an element's prefix bound to nothing", "<r>\n<p:a/></r>", unbound("p", "p:a") + "2"},
      {"an attribute's prefix bound to nothing", "<r p:a=''/>", unbound("p", "r") + "1"},
      {"a prefix bound by a sibling only", "<r><a xmlns:p='urn:p'/><p:b/></r>", unbound("p", "p:b") + "1"},
      {"the prefix xmlns on an element", "<xmlns:r/>", unbound("xmlns", "xmlns:r") + "1"},
      {"a prefix bound to nothing at all", "<r xmlns:p=''/>", reserved("xmlns:p")},
      {"the prefix xml bound elsewhere", "<r xmlns:xml='urn:x'/>", reserved("xmlns:xml")},
      {"the namespace of xml under another prefix", "<r xmlns:p='http://www.w3.org/XML/1998/namespace'/>",
       reserved("xmlns:p")},
      {"the prefix xmlns declared", "<r xmlns:xmlns='urn:x'/>", reserved("xmlns:xmlns")},
      {"the namespace of xmlns as the default", "<r xmlns='http://www.w3.org/2000/xmlns/'/>", reserved("xmlns")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(c.bytes, c.refusal), c.refusal) << c.why;
    EXPECT_FALSE(LibxmlReads(c.bytes)) << c.why << ": XML after all";
  }
  const std::string accepted[] = {
      "<r a='\t\r\n\xC2\x85\xC2\x9F\xEF\xBF\xBD\xF4\x8F\xBF\xBF'>\xF0\x9F\x98\x80<!--\xC3\xA7\r\n-->"
      "<![CDATA[\xE2\x82\xAC]]><?p \xC3\xA3?></r>",
      "<r xmlns:a='urn:x' xmlns:b='urn:y' a:z='' b:z='' z=''" + Attributes(9) + "/>",
      "<r" + prefixed.substr(0, prefixed.find(" xmlns:b")) + " xmlns:b='urn:y'" +
          prefixed.substr(prefixed.find(" a:p0")) + " b:p0=''/>",
      "<r xmlns:xml='http://www.w3.org/XML/1998/namespace' xml:lang='pt' lang=''/>",
      "<p:r xmlns:p='urn:p'><p:a xmlns:p='urn:q' p:z=''/><p:b xmlns=''/></p:r>",
      "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE7\x85</r>",
  };
  for (const std::string& xml : accepted) {
    EXPECT_EQ(RefusalBeforeParse(xml), "") << xml;
    EXPECT_NE(polvenir::LoadForSigning(xml).doc, nullptr) << xml;
  }
}

// The document type read whole: each of its tokens counted, its names among
// the distinct ones, and its own bounds on its size, its declarations, the
// values of one enumeration and the tokens and depth of one content model.
TEST(DocumentScan, DocumentTypeIsReadWholeWithinItsBounds) {
  const ScanBudgetNumbers b;
  auto values = [](size_t n) {
    std::string out = "(v0";
    for (size_t i = 1; i < n; ++i) out += "|v" + std::to_string(i);
    return out + ")";
  };
  auto model = [](size_t n) {
    std::string out = "(a0";
    for (size_t i = 1; i < n; ++i) out += "|a" + std::to_string(i);
    return out + ")";
  };
  auto nested = [](size_t depth) { return std::string(depth, '(') + "a" + std::string(depth, ')'); };
  auto doc = [](const std::string& subset) { return "<!DOCTYPE r [" + subset + "]><r/>"; };
  const std::string dtd = "O DOCTYPE do arquivo tem ";
  // 100 content models of 251 distinct names each, and the root's.
  std::string manyNames;
  for (int e = 0; e < 100; ++e) {
    manyNames += "<!ELEMENT e" + std::to_string(e) + " (n" + std::to_string(e) + "x0";
    for (int i = 1; i < 250; ++i) manyNames += "|n" + std::to_string(e) + "x" + std::to_string(i);
    manyNames += ")>";
  }
  struct Case { const char* why; std::string xml; std::string refusal; } cases[] = {
      {"a bare document type", "<!DOCTYPE CTe><CTe/>", ""},
      {"an ATTLIST declaring an ID", doc("<!ATTLIST r Id ID #IMPLIED>"), ""},
      {"an enumeration at its bound", doc("<!ATTLIST r a " + values(b.enumeration) + " #IMPLIED>"), ""},
      {"an enumeration past its bound", doc("<!ATTLIST r a " + values(b.enumeration + 1) + " #IMPLIED>"),
       dtd + "um atributo declarado com mais de " + N(b.enumeration) + " valores possíveis"},
      {"a content model at its bound", doc("<!ELEMENT r " + model(b.tokens) + ">"), ""},
      {"a content model past its bound", doc("<!ELEMENT r " + model(b.tokens + 1) + ">"),
       dtd + "um elemento declarado com um conteúdo de mais de " + N(b.tokens) + " nomes"},
      {"a content model at its depth", doc("<!ELEMENT r " + nested(b.depth) + ">"), ""},
      {"a content model past its depth", doc("<!ELEMENT r " + nested(b.depth + 1) + ">"), dtd + "um elemento"},
      {"a subset past its size", doc(Repeat("<!--" + std::string(1000, 'c') + "-->", b.bytes / 1000)),
       dtd + "declarações de mais de " + cte::SizeText(b.bytes)},
      // Notations count as declarations, as elements and attributes do.
      {"elements, notations and an ATTLIST past the bound",
       doc([&] {
         std::string declarations;
         for (size_t i = 0; i < b.declarations / 2; ++i)
           declarations += "<!ELEMENT e" + std::to_string(i) + " ANY><!NOTATION n" + std::to_string(i) + " SYSTEM 'n'>";
         return declarations + "<!ATTLIST r a CDATA #IMPLIED>";
       }()),
       dtd + "mais de " + N(b.declarations) + " declarações"},
      {"names of content models among the distinct ones", doc(manyNames),
       "O arquivo tem mais de " + N(kScanBudget.distinctStrings) + " nomes distintos"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.xml, c.refusal), c.refusal) << c.why;
}

// Where the file has a document type, each attribute is looked up in it by
// its element's whole name: those names' bytes are counted then.
TEST(DocumentScan, AttributesAreWeighedByTheirElementsNameUnderADocumentType) {
  const std::string name(kScanBudget.nameBytes, 'e');
  const std::string element = "<" + name + Attributes(kScanBudget.attributesPerElement) + "/>";
  uint64_t perElement = 0;  // the element's name and the attribute's, for each attribute
  for (size_t i = 0; i < kScanBudget.attributesPerElement; ++i) perElement += name.size() + 1 + std::to_string(i).size();
  const size_t past = kScanBudget.declaredAttributeLookups / perElement + 1;
  const std::string body = "<r>" + Repeat(element, past) + "</r>";
  EXPECT_EQ(RefusalBeforeParse(body), "");
  const std::string refusal = "O arquivo traz um DOCTYPE, e então cada atributo é procurado";
  EXPECT_EQ(Refusal("<!DOCTYPE r>" + body, refusal), refusal);
  EXPECT_EQ(Refusal("<!DOCTYPE r>" + body.substr(0, 3 + (past - 1) * element.size()) + "</r>", refusal), "");
}

// Each character counts at the size the signed file (or the canonical form)
// writes it: a file whose signed form would pass the size cap is refused.
TEST(DocumentScan, TheSignedFileIsCountedAtTheSizeItIsWritten) {
  const std::string refusal = "Assinado, o arquivo passaria de " + cte::SizeText(cte::kDocumentSizeLimit);
  const std::string lookAhead = "O arquivo tem uma marca de elemento, ou marcas e espaços em seguida";
  const std::string quotes(6'000'000, '"'), closes(9'000'000, '>');
  // A tag written at most at the look-ahead's bound, its quotes at six
  // bytes each: <r a="...."/>.
  const std::string tagQuotes((kScanBudget.lookAheadBytes - 9) / 6, '"');
  struct Case { const char* why; std::string xml; std::string refusal; } cases[] = {
      {"12,000,000 quotes in values", "<r a='" + quotes + "' b='" + quotes + "'/>", refusal},
      {"18,000,000 \">\" in texts", "<r>" + closes + "<a/>" + closes + "</r>", refusal},
      {"18,000,000 \">\" in CDATA sections", "<r><![CDATA[" + closes + "]]><a/><![CDATA[" + closes + "]]></r>",
       refusal},
      {"quotes in a value, the tag written at the look-ahead's bound", "<r a='" + tagQuotes + "'/>", ""},
      {"one quote more", "<r a='\"" + tagQuotes + "'/>", lookAhead},
      {"6,000,000 quotes in a value", "<r a='" + quotes + "'/>", lookAhead},
      {"18,000,000 quotes in texts", "<r>" + closes.substr(0, 1) + std::string(9'000'000, '"') + "<a/>" +
                                         std::string(9'000'000, '"') + "</r>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.xml, c.refusal), c.refusal) << c.why;
}

// A UTF-16 label that names the byte order found agrees with it; the other
// order does not, nor any UTF-16 label on bytes of one byte a character,
// nor an encoding no reader knows. What is accepted parses to the document.
TEST(DocumentScan, Utf16IsLabelledByItsOwnByteOrder) {
  const std::string contradicts = "O arquivo começa com ";
  struct Case { const char* why; std::string bytes; std::string refusal; } cases[] = {
      {"UTF-16LE on UTF-16LE", Utf16("<?xml version='1.0' encoding='UTF-16LE'?><CTe/>"), ""},
      {"UTF-16LE on UTF-16LE without a mark", Utf16("<?xml version='1.0' encoding='utf-16le'?><CTe/>", false), ""},
      {"UTF-16BE on UTF-16BE", Utf16("<?xml version='1.0' encoding='UTF-16BE'?><CTe/>", true, true), ""},
      {"UTF-16 on UTF-16BE", Utf16("<?xml version='1.0' encoding='UTF-16'?><CTe/>", false, true), ""},
      {"UTF-16BE on UTF-16LE", Utf16("<?xml version='1.0' encoding='UTF-16BE'?><CTe/>"), contradicts},
      {"UTF-16LE on UTF-16BE", Utf16("<?xml version='1.0' encoding='UTF-16LE'?><CTe/>", false, true), contradicts},
      {"UTF-16 on bytes of one byte", "<?xml version='1.0' encoding='UTF-16'?><CTe/>",
       contradicts + "caracteres de um byte, e não de UTF-16, mas a sua declaração"},
      {"UTF-16LE on bytes of one byte", "<?xml version='1.0' encoding='UTF-16LE'?><CTe/>",
       contradicts + "caracteres de um byte, e não de UTF-16, mas a sua declaração"},
      {"UTF-16BE on bytes of one byte", "<?xml version='1.0' encoding='utf-16be'?><CTe/>",
       contradicts + "caracteres de um byte, e não de UTF-16, mas a sua declaração"},
      {"an encoding nobody knows", "<?xml version='1.0' encoding='x-none'?><CTe/>",
       "A declaração XML do arquivo indica a codificação \"x-none\", que o leitor de XML não conhece"},
  };
  for (const Case& c : cases) {
    const polvenir::LoadedForSigning loaded = polvenir::LoadForSigning(c.bytes);
    EXPECT_EQ(loaded.refusal.substr(0, c.refusal.size()), c.refusal) << c.why;
    if (c.refusal.empty()) {
      ASSERT_NE(loaded.doc, nullptr) << c.why;
      EXPECT_STREQ(reinterpret_cast<const char*>(xmlDocGetRootElement(loaded.doc.get())->name), "CTe") << c.why;
    }
  }
}

// What no other test reaches: namespace names are distinct strings; the
// distinct-names text keeps its advice; an EBCDIC declaration read otherwise
// in its own code page; the namespace look-ups weigh a prefix's bytes.
TEST(DocumentScan, CountsNoOtherTestReaches) {
  std::string bindings;
  for (size_t i = 0; i + 1 < kScanBudget.distinctStrings; ++i) bindings += "<e xmlns='urn:" + std::to_string(i) + "'/>";
  EXPECT_EQ(RefusalBeforeParse("<r>" + bindings + "</r>"),
            "O arquivo tem mais de " + N(kScanBudget.distinctStrings) + " nomes distintos (de elementos, atributos, "
            "prefixos, namespaces, instruções e declarações do DOCTYPE, contados também os textos e valores curtos "
            "distintos); um documento do CT-e tem algumas centenas, e com tantos a leitura do arquivo ficaria lenta "
            "demais." + kGenerateAgain);

  // In IBM1026 the byte of EBCDIC's double quote is a letter.
  const std::string ebcdic = cte::testing::Encoded("<?xml version=\"1.0\" encoding=\"IBM1026\"?><r/>", "EBCDIC-US");
  ASSERT_FALSE(ebcdic.empty());
  const std::string page = "O arquivo está gravado em EBCDIC, e a sua declaração XML não se lê do mesmo modo";
  EXPECT_EQ(Refusal(ebcdic, page), page);

  // 64 bindings on the root, one of a prefix of 1,000 bytes, and elements
  // in it: the bound is passed only when the look-ups weigh its bytes.
  // "xmlns:" and the prefix make a name at its bound.
  const std::string prefix(kScanBudget.nameBytes - 6, 'p');
  std::string root = "<r xmlns:" + prefix + "='urn:p'";
  for (int i = 0; i < 63; ++i) root += " xmlns:q" + std::to_string(i) + "='urn:q" + std::to_string(i) + "'";
  const std::string work = "O arquivo tem declarações de namespace (atributos xmlns) que valem em elementos demais";
  EXPECT_EQ(Refusal(root + ">" + Repeat("<" + prefix + ":a/>", 9'000) + "</r>", work), work);
  EXPECT_EQ(Refusal(root + ">" + Repeat("<a/>", 9'000) + "</r>", work), "");
}

// Memory that runs out while the file is decoded is told as memory, not as a
// damaged file.
TEST(DocumentScan, MemoryRunningOutWhileDecodingIsToldAsMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than a limit lets through";
#endif
  // 64 MiB of Latin-1, twice as much in UTF-8.
  const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?><r>" + std::string(64 << 20, '\xE7') + "</r>";
  const std::string memory = cte::load::RefusalText({cte::load::Refusal::kNoMemory}, cte::load::Purpose::kReading);
  EXPECT_EQ(cte::testing::InChild(
                [&] {
                  // The address space in use, and 48 MiB more.
                  long pages = 0;
                  std::ifstream("/proc/self/statm") >> pages;
                  const rlim_t bytes = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (48 << 20);
                  const rlimit limit{bytes, bytes};
                  if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
                  return RefusalBeforeParse(latin1) == memory ? 0 : 1;
                },
                std::chrono::seconds(60)),
            0);
}

// The same refusal, read by the signing and by any other reader (the DACTE,
// a program's open, the XML view): the signing's words speak of the
// signature, the others' of reading the file, and never of signing.
TEST(DocumentScan, EachReaderIsToldItsOwnWords) {
  const std::string reprint = " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no "
                              "sistema emissor, ou peça a quem o enviou que o gere novamente.";
  const std::string enumeration = "O DOCTYPE do arquivo tem um atributo declarado com mais de " +
                                  N(kScanBudget.enumerationValues) + " valores possíveis; um documento do CT-e não "
                                  "traz DOCTYPE, e com tanto a leitura do arquivo ficaria lenta demais.";
  const std::string attributes = "O elemento <x> do arquivo tem mais de " + N(kScanBudget.attributesPerElement) +
                                 " atributos (contadas as declarações xmlns); um elemento de um documento do CT-e tem "
                                 "poucos, e com tantos ";
  const std::string mark = "ele tem uma marca de ordem de bytes (BOM, o caractere U+FEFF) a mais no começo.";
  struct Case { const char* why; std::string bytes; std::string signing; std::string reading; } cases[] = {
      {"an enumeration past the bound",
       [] {
         std::string values;
         for (size_t i = 0; i <= kScanBudget.enumerationValues; ++i) values += (i ? "|v" : "v") + std::to_string(i);
         return "<!DOCTYPE r [<!ATTLIST r a (" + values + ") #IMPLIED>]><r/>";
       }(),
       enumeration + kGenerateAgain, enumeration + reprint},
      {"an entity declared", "<!DOCTYPE r [<!ENTITY x 'y'>]><r/>",
       "O DOCTYPE do arquivo declara a entidade \"x\"; quem conferir a assinatura a expandiria e leria um conteúdo "
       "diferente do que foi assinado." + kGenerateAgain,
       "O DOCTYPE do arquivo declara a entidade \"x\"; outro leitor de XML a expandiria e leria um conteúdo diferente "
       "do que este programa lê." + reprint},
      {"one attribute past the bound", Doc("", "<x" + Attributes(kScanBudget.attributesPerElement + 1) + "/>"),
       attributes + "a leitura e a assinatura do arquivo ficariam lentas demais." + kGenerateAgain,
       attributes + "a leitura do arquivo ficaria lenta demais." + reprint},
      {"a second mark", "\xEF\xBB\xBF\xEF\xBB\xBF<r/>",
       "O arquivo não pode ser assinado: " + mark + kGenerateAgain + "\nLine: 1\n\xEF\xBB\xBF<r/>",
       "O arquivo não pode ser lido: " + mark + reprint + "\nLine: 1\n\xEF\xBB\xBF<r/>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusalBeforeParse(c.bytes), c.signing) << c.why;
    const std::string read = cte::load::RefusalBeforeParse(c.bytes);
    EXPECT_EQ(read, c.reading) << c.why;
    EXPECT_EQ(read.find("assin"), std::string::npos) << c.why;
  }
  // What other readers refuse with their defaults: of the file for a reader,
  // of the signed file for the signing.
  const std::string longName = "<" + std::string(kScanBudget.nameBytes + 1, 'n') + "/>";
  EXPECT_EQ(cte::load::RefusalBeforeParse(longName).find("assin"), std::string::npos);
  EXPECT_NE(RefusalBeforeParse(longName).find("não leriam o arquivo assinado."), std::string::npos);
}

}  // namespace

namespace {

// What libxml2 would still refuse after the scan is refused by it, in our
// words; what libxml2 reads alike is still read (and parsed).
TEST(DocumentScan, WhatTheParserWouldStillRefuseIsSaidBeforeIt) {
  const std::string colon = kNotWellFormed + "o nome \"";
  const std::string cdataEnd = kNotWellFormed + "o texto tem a sequência \"]]>\"";
  const std::string twice = kNotWellFormed + "a declaração do atributo \"a\" no DOCTYPE lista o valor \"x\" duas vezes";
  const std::string idTwice = kNotWellFormed + "o valor \"x\" está em dois atributos de identificação";
  const std::string notName = kNotWellFormed + "o valor \"";
  const std::string notUri = kNotWellFormed + "a declaração de namespace xmlns";
  const std::string declared = "<!DOCTYPE r [<!ATTLIST a i ID #IMPLIED>]>";
  const std::string notRead = "O arquivo não pode ser assinado: ";
  struct Case { const char* why; std::string xml; std::string refusal; } cases[] = {
      {"an instruction's target with a colon", Doc("", "<?p:q x?>"), colon + "p:q\" de uma instrução"},
      {"an instruction's target with a colon before the root", "<?p:q?><r/>", colon + "p:q\""},
      {"a notation with a colon", Doc("<!DOCTYPE r [<!NOTATION n:o SYSTEM 'x'>]>", ""), colon + "n:o\""},
      {"]]> in a text", Doc("", "a]]>b"), cdataEnd},
      {"]]> in a text after a reference", Doc("", "&amp;]]>"), cdataEnd},
      {"]]> in a value", Doc("", "<x a=']]>'/>"), ""},
      {"]]&gt; in a text", Doc("", "]]&gt;"), ""},
      {"]&#93;> in a text", Doc("", "]&#93;>]]"), ""},
      {"]]> after a CDATA section", Doc("", "<![CDATA[]]]]>>"), ""},
      {"a value twice in an enumeration", Doc("<!DOCTYPE r [<!ATTLIST r a (x|y|x) #IMPLIED>]>", ""), twice},
      {"a notation twice in a NOTATION type",
       Doc("<!DOCTYPE r [<!NOTATION x SYSTEM 'x'><!ATTLIST r a NOTATION (x | x) #IMPLIED>]>", ""), twice},
      {"values alike but for their case", Doc("<!DOCTYPE r [<!ATTLIST r a (x|X) #IMPLIED>]>", ""), ""},
      {"an xml:id twice", Doc("", "<a xml:id='x'/><b xml:id='x'/>"), idTwice},
      {"an xml:id twice, once by reference", Doc("", "<a xml:id='&#x78;'/><b xml:id='x'/>"), idTwice},
      {"an xml:id between blanks and one without", Doc("", "<a xml:id=' x '/><b xml:id='x'/>"), ""},
      {"an xml:id that begins with a digit", Doc("", "<a xml:id='1x'/>"), notName + "1x\" de um atributo xml:id"},
      {"an empty xml:id", Doc("", "<a xml:id=''/>"), notName + "\" de um atributo xml:id"},
      {"an xml:id with a colon", Doc("", "<a xml:id='a:b'/>"), notName + "a:b\" de um atributo xml:id"},
      {"a declared ID twice", Doc(declared, "<a i='x'/><a i='x'/>"), idTwice},
      {"a declared ID twice once its spaces are folded", Doc(declared, "<a i='x  y'/><a i=' x y '/>"),
       kNotWellFormed + "o valor \"x y\" está em dois"},
      {"a declared ID and an xml:id of one value", Doc(declared, "<a i='x'/><b xml:id='x'/>"), idTwice},
      {"an xml:id declared of another type", Doc("<!DOCTYPE r [<!ATTLIST a xml:id CDATA #IMPLIED>]>", ""),
       notRead + "o DOCTYPE declara o atributo xml:id do elemento <a> de um tipo que não é ID"},
      {"an xml:id declared ID", Doc("<!DOCTYPE r [<!ATTLIST a xml:id ID #IMPLIED>]>", "<a xml:id=' x '/>"), ""},
      {"a second attribute declared ID for one element",
       Doc("<!DOCTYPE r [<!ATTLIST a i ID #IMPLIED><!ATTLIST a j ID #IMPLIED>]>", ""),
       notRead + "o DOCTYPE declara para o elemento <a> um segundo atributo do tipo ID, \"j\""},
      {"one attribute declared ID twice", Doc("<!DOCTYPE r [<!ATTLIST a i ID #IMPLIED><!ATTLIST a i ID #IMPLIED>]>", ""),
       ""},
      {"attributes declared ID for two elements of one local name",
       Doc("<!DOCTYPE r [<!ATTLIST a i ID #IMPLIED><!ATTLIST p:a i ID #IMPLIED>]>", ""), ""},
      {"an element declared twice", Doc("<!DOCTYPE r [<!ELEMENT a ANY><!ELEMENT a EMPTY>]>", ""),
       notRead + "o DOCTYPE declara o elemento <a> duas vezes"},
      {"an element declared after an ATTLIST", Doc("<!DOCTYPE r [<!ATTLIST a i CDATA #IMPLIED><!ELEMENT a ANY>]>", ""),
       ""},
      {"a notation declared twice", Doc("<!DOCTYPE r [<!NOTATION n SYSTEM 'a'><!NOTATION n PUBLIC 'b'>]>", ""),
       notRead + "o DOCTYPE declara a notação \"n\" duas vezes"},
      {"an attribute declared of a name whose part after its colon starts with a digit",
       Doc("<!DOCTYPE r [<!ATTLIST a p:1 CDATA #IMPLIED>]>", ""), kNotWellFormed + "o nome <p:1> tem o sinal"},
      {"a value twice in an attribute declared for another element", Doc(declared, "<b i='x'/><b i='x'/>"), ""},
      {"a declared ID that is no name", Doc(declared, "<a i='1 x'/>"), ""},
      {"two empty declared IDs", Doc(declared, "<a i=''/><a i=''/>"), ""},
      {"a namespace name with a blank", Doc("", "<x xmlns:p='urn:x y'/>"), notUri + ":p indica \"urn:x y\""},
      {"a default namespace name with a blank", Doc("", "<x xmlns='a b'/>"), notUri + " indica \"a b\""},
      {"a % that is no escape", Doc("", "<x xmlns:p='http://x/%zz'/>"), notUri},
      {"a port that is no number", Doc("", "<x xmlns:p='http://a:b:c/'/>"), notUri},
      {"a blank by reference", Doc("", "<x xmlns:p='urn:&#x20;'/>"), notUri},
      {"a relative namespace name", Doc("", "<x xmlns:p='rel/ative'/>"), ""},
      {"escapes and a port", Doc("", "<x xmlns:p='http://a:8080/%41?q#f'/>"), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(c.xml, c.refusal), c.refusal) << c.why;
    if (c.refusal.empty()) {
      EXPECT_EQ(polvenir::LoadForSigning(c.xml).refusal, "") << c.why;
    }
  }
}

// Counts that no test reached: a tab by reference is written at five
// bytes, a CR LF in a comment is one character, the names of mixed content
// are tokens of its model, and the local parts of prefixed names are
// distinct strings.
TEST(DocumentScan, CountsOnceUntested) {
  // Two values of tabs by reference: as read within every bound, as written
  // past the size cap.
  const std::string tabs = Repeat("&#9;", kScanBudget.writtenBytes / 10 + 1);
  EXPECT_EQ(RefusalBeforeParse(Doc("", "<x a='" + tabs + "' b='" + tabs + "'/>")),
            cte::load::RefusalText({cte::load::Refusal::kSignedTooLarge}, cte::load::Purpose::kSigning));

  const uint64_t V = polvenir::kScanBudget.valueBytes;
  EXPECT_EQ(RefusalBeforeParse(Doc("", "<!--" + std::string(V - 1, 'c') + "\r\n-->")), "");
  const std::string comment = "O documento tem um comentário";
  EXPECT_EQ(Refusal(Doc("", "<!--" + std::string(V - 1, 'c') + "\r\r-->"), comment), comment);

  auto mixed = [](size_t names) {
    std::string model = "(#PCDATA";
    for (size_t i = 0; i < names; ++i) model += "|a" + std::to_string(i);
    return Doc("<!DOCTYPE r [<!ELEMENT r " + model + ")*>]>", "");
  };
  const std::string tokens = "O DOCTYPE do arquivo tem um elemento declarado com um conteúdo de mais de " +
                             N(kScanBudget.contentModelTokens) + " nomes";
  EXPECT_EQ(RefusalBeforeParse(mixed(kScanBudget.contentModelTokens)), "");
  EXPECT_EQ(Refusal(mixed(kScanBudget.contentModelTokens + 1), tokens), tokens);

  std::string prefixed;
  for (size_t i = 0; i < kScanBudget.distinctStrings; ++i) prefixed += "<p:e" + std::to_string(i) + "/>";
  const std::string distinct = "O arquivo tem mais de " + N(kScanBudget.distinctStrings) + " nomes distintos";
  EXPECT_EQ(Refusal(Doc("", "<p:x xmlns:p='urn:p'>" + prefixed + "</p:x>"), distinct), distinct);
}

// Names a fixed FNV-1a (as the tables hashed before) puts in one slot: the
// low 16 bits of the hash depend on the low 16 bits of the state alone, so
// they are found by trying.
std::vector<std::string> NamesOfOneFnvSlot(size_t count) {
  auto fnv = [](std::string_view s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h & 0xFFFF;
  };
  std::vector<std::string> names;
  uint64_t slot = 0;
  for (uint64_t i = 0; names.size() < count; ++i) {
    std::string n = "k";
    for (uint64_t v = i, k = 0; k < 6; ++k, v /= 26) n += static_cast<char>('a' + v % 26);
    if (names.empty()) slot = fnv(n);
    if (fnv(n) == slot) names.push_back(n);
  }
  return names;
}

// The tables' hash is keyed per process: names a document picks to meet in
// one slot under a fixed hash are spread; pieces hash as one string.
TEST(DocumentScan, TablesHashUnderAKeyNoDocumentKnows) {
  const std::vector<std::string> names = NamesOfOneFnvSlot(64);
  std::set<uint64_t> slots, pairSlots;
  for (const std::string& n : names) {
    slots.insert(cte::HashBytes(n) & 0x3FF);
    pairSlots.insert(cte::KeyedHash().Add("urn:x").Add("\xFF").Add(n).Value() & 0x3FF);
  }
  EXPECT_GT(slots.size(), names.size() / 2);
  EXPECT_GT(pairSlots.size(), names.size() / 2);

  const std::string text = "o texto de um documento do CT-e, partido em pedaços";
  for (size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(cte::KeyedHash().Add(text.substr(0, cut)).Add(text.substr(cut)).Value(), cte::HashBytes(text))
        << cut;

  cte::load::StringSet set;
  for (const std::string& n : names) EXPECT_TRUE(set.Insert(n));
  EXPECT_TRUE(set.Insert(""));
  for (const std::string& n : names) EXPECT_FALSE(set.Insert(n));
  EXPECT_FALSE(set.Insert(""));
  EXPECT_EQ(set.size(), names.size() + 1);
}

}  // namespace

namespace {

// Names the current rules allow and the older ones refuse (a JDK's parser
// keeps those by default) are refused before the parse, as element and as
// attribute names; ordinary Portuguese names, and the CT-e's, are read.
TEST(DocumentScan, NamesOnlyTheCurrentRulesAllowAreRefused) {
  struct Case { const char* why; std::string character; } refused[] = {
      {"U+FEFF, a mark of byte order", "\xEF\xBB\xBF"},
      {"U+2070, a superscript zero", "\xE2\x81\xB0"},
      {"U+2C00, Glagolitic", "\xE2\xB0\x80"},
      {"U+F900, a compatibility ideograph", "\xEF\xA4\x80"},
      {"U+0487, a Cyrillic combining mark of Unicode 5", "\xD2\x87"},
      {"U+10000, beyond the basic plane", "\xF0\x90\x80\x80"},
      {"U+1F600, an emoji", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : refused) {
    for (const std::string& name : {"x" + c.character, "x" + c.character + "y"}) {
      for (const std::string& xml : {Doc("", "<" + name + "/>"), Doc("", "<x " + name + "='1'/>"),
                                     Doc("<!DOCTYPE r [<!ATTLIST r a (" + name + ") #IMPLIED>]>", "")}) {
        const std::string refusal = cte::load::RefusalText({cte::load::Refusal::kNameOtherReadersRefuse, {cte::load::Quoted("nome", name)}},
                                cte::load::Purpose::kSigning);
        EXPECT_EQ(Refusal(xml, refusal), refusal) << c.why;
        EXPECT_TRUE(LibxmlReads(xml)) << c.why;  // libxml2 alone would read it
      }
    }
  }
  // A qualified name's part after its colon starts as a name does: U+0E46,
  // a Thai mark of repetition, only goes on one.
  const std::string repeat = "\xE0\xB9\x86";
  const std::string qualified = cte::load::RefusalText({cte::load::Refusal::kNameOtherReadersRefuse, {cte::load::Quoted("nome", "p:" + repeat)}},
                                cte::load::Purpose::kSigning);
  EXPECT_EQ(Refusal(Doc("", "<p:" + repeat + " xmlns:p='urn:p'/>"), qualified), qualified);
  EXPECT_EQ(RefusalBeforeParse(Doc("", "<p:a" + repeat + " xmlns:p='urn:p'/>")), "");
  for (const std::string name : {"ç", "razãoSocial", "endereço", "município", "éÁõÜ", "x·y"})
    EXPECT_EQ(RefusalBeforeParse(Doc("", "<" + name + " " + name + "='1'/>")), "") << name;
}

// What readers of XML's older name rules and of the declaration's grammar
// take is read, and parsed; what they refuse is refused in our words, with
// the reason that holds: tokens of an enumeration may start as any name
// character goes on; "_" is a name character under the older rules too; a
// blank may stand before "?>", and must before "encoding" and "standalone";
// a last byte the decoder refuses is told as such.
TEST(DocumentScan, WhatOtherReadersTakeIsReadAndWhatTheyRefuseIsToldWhy) {
  const std::string declaration = kNotWellFormed + "a declaração XML não está na forma";
  const std::string cp1252 = "<?xml version='1.0' encoding='windows-1252'?><r/>";
  // Thai under a name only ICU's decoder knows, which passes over the bytes it
  // refuses.
  const std::string icu = "<?xml version='1.0' encoding='ibm-874'?><r/>";
  struct Case { const char* why; std::string bytes; std::string refusal; } cases[] = {
      {"an enumeration of numbers", "<!DOCTYPE r [<!ATTLIST r a (1|2) #IMPLIED>]><r a='1'/>", ""},
      {"an enumeration of tokens that start with a dot, a dash or a mark of repetition",
       "<!DOCTYPE r [<!ATTLIST r a (.5|-1|\xE3\x80\x85x) #IMPLIED>]><r/>", ""},
      {"a name with an underscore and an accent", Doc("", "<raz\xC3\xA3o_social cnpj_emitente\xC3\xA7='1'/>"), ""},
      {"a name that starts with an underscore, beyond ASCII", Doc("", "<_\xC3\xA7/>"), ""},
      {"a name that starts with a digit, beyond ASCII, in an enumeration only",
       "<!DOCTYPE r [<!ATTLIST r a (1\xC3\xA7) #IMPLIED>]><r/>", ""},
      {"a blank between standalone and \"?>\"", "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?><r/>", ""},
      {"blanks between the version and \"?>\"", "<?xml version='1.0'\r\n\t?><r/>", ""},
      {"no blank before the encoding", "<?xml version='1.0'encoding='UTF-8'?><r/>", declaration},
      {"no blank before standalone", "<?xml version='1.0' encoding='UTF-8'standalone='no'?><r/>", declaration},
      {"no blank between version and standalone", "<?xml version=\"1.0\"standalone='no'?><r/>", declaration},
      {"a last byte ICU's decoder refuses and passes over", icu + "\x80",
       "O arquivo tem, a partir do byte " + N(icu.size() + 1) + ", bytes que não formam um caractere em ibm-874"},
      {"a last byte iconv's decoder refuses", cp1252 + "\x81",
       "O arquivo tem, a partir do byte " + N(cp1252.size() + 1) + ", bytes que não formam um caractere em "
       "windows-1252"},
      {"a last byte the decoder refuses after a text", cp1252.substr(0, cp1252.size() - 4) + "<r>\xE7\x81",
       "O arquivo tem, a partir do byte " + N(cp1252.size() - 4 + 5) + ", bytes que não formam um caractere em "
       "windows-1252"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(c.bytes, c.refusal), c.refusal) << c.why;
    if (c.refusal.empty()) {
      EXPECT_EQ(polvenir::LoadForSigning(c.bytes).refusal, "") << c.why;
    }
  }
}

// Run in a process of its own by the test after it: writes the keyed hash
// of a name to the file its caller names.
TEST(DocumentScanInAnotherProcess, WritesTheHashOfAName) {
  const char* out = std::getenv("CTE_HASH_OF_A_NAME");
  if (out == nullptr) GTEST_SKIP() << "run by DocumentScan.EachProcessDrawsAKeyOfItsOwn";
  std::ofstream(out) << cte::HashBytes("infCte");
}

// The tables' key is drawn anew in each process: two runs of this program,
// and this one, hash one name three ways.
TEST(DocumentScan, EachProcessDrawsAKeyOfItsOwn) {
  const std::string base = "/tmp/cte-hash-" + std::to_string(::getpid());
  std::vector<std::string> hashes;
  for (int run = 0; run < 2; ++run) {
    const std::string out = base + "-" + std::to_string(run);
    const int answer = cte::testing::InChild([&] {
      if (!std::freopen("/dev/null", "w", stdout)) return 254;
      ::setenv("CTE_HASH_OF_A_NAME", out.c_str(), 1);
      ::execl("/proc/self/exe", "document_scan_test", "--gtest_filter=DocumentScanInAnotherProcess.*",
              static_cast<char*>(nullptr));
      return 254;
    });
    ASSERT_EQ(answer, 0) << run;
    std::ifstream in(out);
    hashes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    ASSERT_FALSE(hashes.back().empty()) << run;
  }
  EXPECT_NE(hashes[0], hashes[1]);
  EXPECT_NE(hashes[0], std::to_string(cte::HashBytes("infCte")));
}

// The values libxml2 keeps as IDs, xml:id and declared ones alike, are
// counted; an empty declared one is not kept.
TEST(DocumentScan, IdValuesAreCountedToTheirBound) {
  const uint64_t I = kScanBudget.idValues;
  auto ids = [](uint64_t count) {
    std::string out;
    for (uint64_t i = 0; i < count; ++i) out += (i % 2 ? "<e xml:id='i" : "<e a='i") + std::to_string(i) + "'/>";
    return Doc("<!DOCTYPE r [<!ATTLIST e a ID #IMPLIED>]>", out + "<e a=''/>");
  };
  const std::string refusal = "O arquivo tem mais de " + N(I) + " atributos de identificação";
  EXPECT_EQ(RefusalBeforeParse(ids(I)), "");
  EXPECT_EQ(Refusal(ids(I + 1), refusal), refusal);
}

// For every attribute declared IDREF or IDREFS libxml2 keeps a record, a
// link and a copy of its value (the whole value, spaces folded), whatever
// the value, the empty one too: each counted with the IDs. It finds the
// declaration by the local names of element and attribute, prefixes
// dropped; the other declared types keep nothing.
TEST(DocumentScan, EveryReferenceIsCountedWithTheIds) {
  const uint64_t I = kScanBudget.idValues;
  const std::string refusal = "O arquivo tem mais de " + N(I) + " atributos de identificação";
  // Elements `element` whose attribute `attribute` has the values `value`
  // makes of their number, under the declarations.
  auto doc = [](const std::string& declared, uint64_t count, const std::function<std::string(uint64_t)>& value,
                const std::string& element = "e", const std::string& attribute = "r") {
    std::string out;
    for (uint64_t i = 0; i < count; ++i) out += "<" + element + " " + attribute + "='" + value(i) + "'/>";
    return Doc("<!DOCTYPE r [" + declared + "]>", "<w xmlns:p='urn:p'>" + out + "</w>");
  };
  auto distinct = [](uint64_t i) { return "v" + std::to_string(i); };
  auto one = [](uint64_t i) { return i % 2 ? std::string(" v  w ") : std::string("v w"); };
  auto empty = [](uint64_t) { return std::string(); };
  const std::string idref = "<!ATTLIST e r IDREF #IMPLIED>";
  struct Case { const char* why; std::string xml; std::string refusal; } cases[] = {
      {"distinct IDREF values to the bound", doc(idref, I, distinct), ""},
      {"one distinct IDREF value past the bound", doc(idref, I + 1, distinct), refusal},
      {"one IDREFS value past the bound", doc("<!ATTLIST e r IDREFS #IMPLIED>", I + 1,
                                              [](uint64_t i) { return "a v" + std::to_string(i); }),
       refusal},
      {"IDs and references together one past the bound",
       doc("<!ATTLIST e r IDREF #IMPLIED i ID #IMPLIED>", I / 2 + 1,
           [](uint64_t i) { return "v" + std::to_string(i) + "' i='i" + std::to_string(i); }),
       refusal},
      {"one value to the bound, its spaces folded alike", doc(idref, I, one), ""},
      {"one value past the bound, its spaces folded alike", doc(idref, I + 1, one), refusal},
      {"an empty value past the bound", doc(idref, I + 1, empty), refusal},
      {"on a prefixed element past the bound", doc(idref, I + 1, distinct, "p:e"), refusal},
      {"as a prefixed attribute past the bound", doc(idref, I + 1, distinct, "e", "p:r"), refusal},
      {"declared for the prefixed name, used there past the bound",
       doc("<!ATTLIST p:e r IDREF #IMPLIED>", I + 1, distinct, "p:e"), ""},
      {"an attribute declared CDATA first and IDREF after",
       doc("<!ATTLIST e r CDATA #IMPLIED><!ATTLIST e r IDREF #IMPLIED>", I + 1, distinct), ""},
      {"distinct ENTITY values past the bound", doc("<!ATTLIST e r ENTITY #IMPLIED>", I + 1, distinct), ""},
      {"distinct ENTITIES values past the bound", doc("<!ATTLIST e r ENTITIES #IMPLIED>", I + 1, distinct), ""},
      {"distinct NMTOKEN values past the bound", doc("<!ATTLIST e r NMTOKEN #IMPLIED>", I + 1, distinct), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(c.xml, c.refusal), c.refusal) << c.why;
    if (c.refusal.empty()) {
      EXPECT_EQ(polvenir::LoadForSigning(c.xml).refusal, "") << c.why;
    }
  }
}

// The bytes libxml2 keeps of every ID and reference value in its
// dictionary count with the names' against the dictionary's bound; a blank
// run before a tag is one of its strings too.
TEST(DocumentScan, KeptValuesAndBlankRunsFillTheDictionary) {
  const uint64_t D = kScanBudget.dictionaryBytes, S = kScanBudget.distinctStrings;
  const std::string dictionary = cte::load::RefusalText({cte::load::Refusal::kDictionary, {cte::load::Counted("limite", D)}},
                                                         cte::load::Purpose::kSigning);
  const std::string distinct = "O arquivo tem mais de " + N(S) + " nomes distintos";
  // Values of a megabyte, each after a text that lets libxml2's look-ahead
  // go, whose bytes pass the dictionary's bound, or stay under it.
  auto values = [&](const std::string& declared, uint64_t bytes) {
    const uint64_t size = 1'000'000, count = bytes / size;
    std::string out;
    for (uint64_t i = 0; i < count; ++i)
      out += "<t>" + std::string(70'000, 't') + "</t><e a='" + std::to_string(i) + std::string(size - 8, 'v') + "'/>";
    return Doc("<!DOCTYPE r [<!ATTLIST e a " + declared + " #IMPLIED>]>", out);
  };
  // Runs of blanks before tags, each its own mix of spaces and tabs.
  auto blanks = [](uint64_t count) {
    std::string out;
    for (uint64_t i = 0; i < count; ++i) {
      std::string run;
      for (uint64_t v = i | 1u << 16; v > 1; v >>= 1) run += v & 1 ? '\t' : ' ';
      out += run + "<x/>";
    }
    return Doc("", out);
  };
  struct Case { const char* why; std::string xml; std::string refusal; } cases[] = {
      {"ID values under the dictionary's bound", values("ID", D - 1'000'000), ""},
      {"ID values past the dictionary's bound", values("ID", D + 1'000'000), dictionary},
      {"IDREF values past the dictionary's bound", values("IDREF", D + 1'000'000), dictionary},
      {"CDATA values past the dictionary's bound", values("CDATA", D + 1'000'000), ""},
      {"distinct runs of blanks before tags to the bound", blanks(S - 10), ""},
      {"distinct runs of blanks before tags past the bound", blanks(S), distinct},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.xml, c.refusal), c.refusal) << c.why;
}

}  // namespace
