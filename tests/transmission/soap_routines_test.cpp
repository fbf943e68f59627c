// The envelope around a message, the decoding of an answer, cutting out the
// answer element, the UTF-8 form of a result, and the line rules of the
// string list they go through.
#include <gtest/gtest.h>

#include "transmission/soap_routines.h"
#include "transmission/string_list.h"

namespace gundabel {
namespace {

constexpr const char* kNs = "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico";

TEST(BuildSoapEnvelope, PiecesFollowEachOtherWithoutBreaks) {
  const std::string m = "<consStatServCte versao=\"3.00\"><tpAmb>2</tpAmb></consStatServCte>";
  EXPECT_EQ(BuildSoapEnvelope(kNs, m, 35, "3.00"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
            "<soap12:Header><cteCabecMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">"
            "<cUF>35</cUF><versaoDados>3.00</versaoDados></cteCabecMsg></soap12:Header>"
            "<soap12:Body><cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">" +
                m + "</cteDadosMsg></soap12:Body></soap12:Envelope>");
}

TEST(BuildSoapEnvelope, StateCodeAndMessageAsGiven) {
  EXPECT_NE(BuildSoapEnvelope(kNs, "", 0, "").find("<cUF>0</cUF><versaoDados></versaoDados>"), std::string::npos);
  EXPECT_NE(BuildSoapEnvelope(kNs, "", -3, "").find("<cUF>-3</cUF>"), std::string::npos);
  // A declaration, a byte-order mark, Windows-1252 and UTF-8 bytes: all unchanged.
  const std::string m = "\xEF\xBB\xBF<?xml version=\"1.0\"?><x>a\xE7\xC3\xA7&amp;</x>";
  EXPECT_NE(BuildSoapEnvelope(kNs, m, 35, "3.00").find("\">" + m + "</cteDadosMsg>"), std::string::npos);
  EXPECT_NE(BuildSoapEnvelope("", "not xml", 35, "").find("<cteDadosMsg xmlns=\"\">not xml</cteDadosMsg>"),
            std::string::npos);
}

TEST(ConvertXmlEntities, Cases) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"<xMotivo>A &amp; B</xMotivo>", "<xMotivo>A & B</xMotivo>"},
      {"&lt;ret&gt;&quot;x&quot; &#39;y&#39;&lt;/ret&gt;", "<ret>\"x\" 'y'</ret>"},
      {"Servi&ccedil;o em Opera&ccedil;&atilde;o", "Servi\xE7o em Opera\xE7\xE3o"},
      {"&Aacute;&Ccedil;&Uuml;&otilde;&Ecirc;", "\xC1\xC7\xDC\xF5\xCA"},
      // doubly escaped: decoded twice, as "&amp;" goes first
      {"&amp;lt;x&amp;gt; &amp;aacute;", "<x> \xE1"},
      // outside the set: left as written
      {"&ntilde; &#231; &AMP;", "&ntilde; &#231; &AMP;"},
      {"Opera\xC3\xA7\xC3\xA3o", "Opera\xE7\xE3o"},
      {"\xE2\x82\xAC \xE2\x86\x92", "\x80 ?"},  // euro is in the code page, an arrow is not
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertXmlEntities(c.in), c.want) << c.in;
}

TEST(ConvertXmlEntities, TextThatIsNotUtf8DecodesToNothing) {
  for (const char* bad : {"abc\xE7", "\xE7 abc &amp;", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
    EXPECT_EQ(ConvertXmlEntities(bad), "") << bad;
}

TEST(ExtractElement, Cases) {
  struct Case {
    const char* text;
    const char* tag;
    const char* want;
  } cases[] = {
      {"<?xml?><a><ret x=\"1\"><c>1</c></ret></a>", "ret", "<ret x=\"1\"><c>1</c></ret>"},
      {"<s:Body><ns1:ret><c/></ns1:ret></s:Body>", "ret", "<ns1:ret><c/></ns1:ret>"},
      // plain text search: the first occurrence wins, attribute values count
      {"<a v=\"ret\"><ret>1</ret></a>", "ret", "\"ret\"><ret>1</ret>"},
      // not found whole
      {"", "ret", ""},
      {"<ret>never closed", "ret", ""},
      {"ret</ret>", "ret", ""},
      {"<ret>1</ret", "ret", ""},
      {"<ns1:ret>1</ns1:ret", "ret", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractElement(c.text, c.tag), c.want) << c.text;
}

TEST(ToUtf8WithBom, OneLineOfLatin1) {
  StringList list;
  list.SetText("a\xE7\xE3o");
  ASSERT_TRUE(ToUtf8WithBom(list));
  EXPECT_EQ(list.Text(), "\xEF\xBB\xBF" "a\xC3\xA7\xC3\xA3o\r\n");
}

TEST(ToUtf8WithBom, LinesStayLines) {
  StringList list;
  list.SetText("<a>\r\n\xC7</a>");
  ASSERT_TRUE(ToUtf8WithBom(list));
  ASSERT_EQ(list.lines.size(), 2u);
  EXPECT_EQ(list.lines[1], "\xC3\x87</a>");
}

TEST(StringList, LineRules) {
  struct Case {
    std::string in;
    const char* want;
  } cases[] = {
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\rb\n\nc", "a\r\nb\r\n\r\nc\r\n"},
      {"", ""},
      {"\n", "\r\n"},
      {"\n\r", "\r\n\r\n"},
      {std::string("a\0b", 3), "a\r\n"},  // a zero byte ends the text
  };
  for (const auto& c : cases) EXPECT_EQ(ListText(c.in), c.want);
}

}  // namespace
}  // namespace gundabel
