// The scan before the parse on its own: what it reads where the parser reads
// it, and each bound where its words put it (at the bound passes, one more
// is refused). Through the signing exports, the same refusals are shown in
// the error box (signing_test).
#include <gtest/gtest.h>

#include <string>

#include "signing/load_for_signing.h"
#include "tests/support/encoded.h"

namespace {

using polvenir::RefusalBeforeParse;

std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

std::string Attributes(int count, const std::string& prefix = "a") {
  std::string attrs;
  for (int i = 0; i < count; ++i) attrs += " " + prefix + std::to_string(i) + "=\"\"";
  return attrs;
}

std::string Doc(const std::string& prolog, const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prolog + "<r>" + content + "</r>";
}

// The refusal, cut to the length of the start it is compared with; whole
// when that is empty (no refusal wanted).
std::string Refusal(const std::string& xml, const std::string& start) {
  const std::string why = RefusalBeforeParse(xml);
  return start.empty() ? why : why.substr(0, start.size());
}

const std::string kTooManyAttributes = "O elemento <x> do arquivo tem mais de 256";

// The node bound counts elements and attributes alike, once each, and every
// other node in a bound of its own; namespace declarations count in theirs,
// the default ones too; markup inside a comment, a CDATA section or an
// instruction is no markup.
TEST(DocumentScan, EachCountRefusesOneMoreThanItsBound) {
  const std::string elements = "O arquivo tem mais de 4.000.000 elementos e atributos";
  const std::string declarations = "O arquivo tem mais de 200.000 declarações de namespace";
  const std::string nodes = "O arquivo tem mais de 6.500.000 nós";
  const std::string distinct = "O arquivo tem mais de 25.000 nomes distintos";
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
  const std::string tag300 = "<x" + Attributes(300) + "/>";
  const std::string twoDeclarations = "<e xmlns=\"urn:d\" xmlns:p=\"urn:p\"/>";
  struct Case { const char* why; std::string xml; std::string refusal; } cases[] = {
      // The root and 3,999,999 elements beneath it.
      {"4,000,000 elements", Doc("", Repeat("<a/>", 3'999'999)), ""},
      {"4,000,001 elements", Doc("", Repeat("<a/>", 4'000'000)), elements},
      {"4,000,000 elements and one attribute", Doc("", "<a b=\"\"/>" + Repeat("<a/>", 3'999'998)), elements},
      {"4,000,000 elements and attributes", Doc("", Repeat("<a b=\"\"/>", 1'999'999) + "<a/>"), ""},
      {"200,000 declarations, half of them default ones", Doc("", Repeat(twoDeclarations, 100'000)), ""},
      {"one default declaration more", Doc("", Repeat(twoDeclarations, 100'000) + "<e xmlns=\"urn:d\"/>"),
       declarations},
      {"one prefixed declaration more", Doc("", Repeat(twoDeclarations, 100'000) + "<e xmlns:q=\"urn:q\"/>"),
       declarations},
      // The root, 2,166,666 texts each before a comment (which counts
      // twice), and one more text or comment.
      {"6,500,000 nodes", Doc("", Repeat("x<!---->", 2'166'666) + "x"), ""},
      {"6,500,001 nodes of comments and texts", Doc("", Repeat("x<!---->", 2'166'666) + "<!---->"), nodes},
      {"6,500,000 nodes of instructions and a text", Doc("", Repeat("<?p?>", 3'249'999) + "x"), ""},
      {"6,500,001 nodes of instructions", Doc("", Repeat("<?p?>", 3'250'000)), nodes},
      {"6,500,001 nodes of CDATA sections", Doc("", Repeat("<![CDATA[]]>", 3'250'000)), nodes},
      {"6,500,001 nodes, the comments before the root", Repeat("<!---->", 3'250'000) + "<r/>", nodes},
      // The root's name and 24,999 others; short texts and values are kept
      // as names are, longer ones are not.
      {"25,000 distinct names", Doc("", numbered("<e", "/>", 24'999)), ""},
      {"25,001 distinct names", Doc("", numbered("<e", "/>", 25'000)), distinct},
      {"25,001 distinct attribute names", Doc("", "<x/>" + numbered("<x a", "=''/>", 24'999)), distinct},
      {"25,001 distinct short texts", Doc("", numbered("<x>", "</x>", 24'999, 3)), distinct},
      {"25,001 distinct short values", Doc("", numbered("<x a='", "'/>", 24'999, 3)), distinct},
      {"25,001 distinct texts of four bytes", Doc("", numbered("<x>", "</x>", 24'999, 4)), ""},
      {"10,000 declarations in the document type", "<!DOCTYPE r [" + Repeat("<!ELEMENT r ANY>", 10'000) + "]><r/>", ""},
      {"10,001 declarations in the document type", "<!DOCTYPE r [" + Repeat("<!ELEMENT r ANY>", 10'001) + "]><r/>",
       "O DOCTYPE do arquivo tem mais de 10.000 declarações"},
      {"256 attributes", Doc("", "<x" + Attributes(256) + "/>"), ""},
      {"257 attributes", Doc("", "<x" + Attributes(257) + "/>"), kTooManyAttributes},
      {"300 attributes in a comment", Doc("", "<!--" + tag300 + "-->"), ""},
      {"300 attributes in a CDATA section", Doc("", "<![CDATA[" + tag300 + "]]>"), ""},
      {"300 attributes in an instruction", Doc("", "<?p " + tag300 + "?>"), ""},
      {"300 attributes in an attribute value", Doc("", "<y v='" + tag300.substr(1) + "'/>"), ""},
      {"300 attributes on their own", Doc("", tag300), kTooManyAttributes},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.xml, c.refusal), c.refusal) << c.why;
}

// A name from the file is quoted whole up to 60 bytes, else cut at a
// character's start: the clerk's message stays UTF-8.
TEST(DocumentScan, ALongNameIsQuotedCutAtACharactersStart) {
  const std::string ascii(59, 'x');  // then two-byte characters: byte 60 falls inside one
  const std::string want = "O elemento <" + ascii + "...> do arquivo tem mais de 256";
  EXPECT_EQ(Refusal(Doc("", "<" + ascii + Repeat("ç", 10) + Attributes(257) + "/>"), want), want);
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
  const std::string deep = "O documento tem elementos aninhados em mais de 256";
  const std::string name = "O documento tem um nome de elemento, de atributo ou de prefixo";
  const std::string value = "O documento tem um valor de atributo";
  const std::string text = "O documento tem um texto";
  const std::string n50k(50'000, 'n'), v10m(10'000'000, 'v');
  struct Case { const char* why; std::string xml; std::string refusal; } cases[] = {
      {"256 levels", Doc("", Repeat("<a>", 255) + Repeat("</a>", 255)), ""},
      {"257 levels", Doc("", Repeat("<a>", 256) + Repeat("</a>", 256)), deep},
      {"4,000,000 levels", Doc("", Repeat("<a>", 4'000'000)), deep},
      {"a 50,000-byte prefix and local name", Doc("", "<" + n50k + ":" + n50k + " xmlns:" + n50k + "='urn:x'/>"), ""},
      {"a 50,001-byte local name", Doc("", "<p:n" + n50k + " xmlns:p='urn:x'/>"), name},
      {"a 50,001-byte attribute prefix", Doc("", "<x n" + n50k + ":a='1' xmlns:n" + n50k + "='urn:x'/>"), name},
      {"a 50,001-byte instruction target", Doc("", "<?n" + n50k + "?>"), name},
      {"a 10,000,000-byte value", Doc("", "<x a='" + v10m + "'/>"), ""},
      {"a 10,000,001-byte value", Doc("", "<x a='v" + v10m + "'/>"), value},
      {"10,000,001 bytes of value, one a reference", Doc("", "<x a='&#xE7;" + v10m.substr(1) + "'/>"), value},
      {"10,000,000 bytes of value with a CR LF", Doc("", "<x a='" + v10m.substr(1) + "\r\n'/>"), ""},
      {"a 10,000,000-byte text", Doc("", v10m), ""},
      {"a 10,000,001-byte text around a reference", Doc("", v10m.substr(1) + "&amp;v"), text},
      {"two texts of 10,000,000 bytes around a comment", Doc("", v10m + "<!---->" + v10m), ""},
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

}  // namespace
