// Telling an answer body cut inside its SOAP envelope or its XML declaration
// from a whole one, and from one that holds no envelope or no markup at all.
#include "platform/http/soap_envelope.h"

#include <gtest/gtest.h>

#include <string>

namespace cte::http {
namespace {

// Each case pairs a body with the verdict EnvelopeCutShort must give. A body counts as cut when an
// Envelope start tag, with any prefix or none, is opened and no end tag with the same qualified
// name follows it outside comments and CDATA. For example,
// "<soap:Envelope><env:Envelope/></env:Envelope>" stays open, because env:Envelope does not close
// soap:Envelope. A nested Envelope of the same name closes only itself, so depth is counted.
// "Envelopes" is not taken for "Envelope". Without an envelope, a body counts as cut only when it
// stops inside its first start tag, or after an XML declaration and before any element. A "<" that
// no name follows is not a tag, as the plain-text cases show.
TEST(SoapEnvelope, CutShortOnlyWhenTheEnvelopeIsLeftOpen) {
  // The declaration is put in front of several bodies to show that it does not change the verdict
  // once an element follows it.
  const std::string decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  struct Case {
    // The label is streamed on failure so that the failing case can be found among the table's
    // many entries.
    const char* what;
    std::string body;
    // This is true where the body must be reported as cut short. Both whole envelopes and bodies
    // with no envelope expect false.
    bool cut;
  } cases[] = {
      {"whole, soap:", decl + "<soap:Envelope xmlns:soap=\"u\"><soap:Body><r/></soap:Body></soap:Envelope>", false},
      {"whole, env:", "<env:Envelope xmlns:env=\"u\"><env:Body/></env:Envelope>\r\n", false},
      {"whole, no prefix", "<Envelope xmlns=\"u\"><Body/></Envelope>", false},
      {"whole, end tag with a blank", "<s:Envelope><s:Body/></s:Envelope >", false},
      {"empty envelope", "<soap:Envelope xmlns:soap=\"u\"/>", false},
      {"anything after the end tag", "<s:Envelope></s:Envelope><!-- and a cut comm", false},
      {"cut in an element", decl + "<soap:Envelope><soap:Body><retConsStatServCte><cStat>10", true},
      {"cut before the end tag", "<env:Envelope><env:Body><r/></env:Body>", true},
      {"cut in the end tag", "<Envelope><Body/></Envelope", true},
      {"cut in its start tag", decl + "<soap:Envelope xmlns:soap=\"http://www.w3", true},
      {"cut at its name", "<s:Envelope", true},
      {"end tag of another prefix", "<soap:Envelope><env:Envelope/></env:Envelope>", true},
      {"end tag in a comment", "<s:Envelope><!-- </s:Envelope> -->", true},
      {"end tag in CDATA", "<s:Envelope><s:Body><![CDATA[</s:Envelope>]]>", true},
      {"cut in a comment", "<s:Envelope><s:Body><!-- a", true},
      {"a quoted \"/>\" does not close the start tag", "<s:Envelope a=\"/>\"><s:Body>", true},
      {"a nested envelope of the same name", "<s:Envelope><s:Body><s:Envelope></s:Envelope></s:Body>", true},
      // no envelope: not judged here
      {"empty", "", false},
      {"element cut, no envelope", decl + "<retConsStatServCte><cStat>10", false},
      {"HTML page cut", "<html><body><p>Manuten", false},
      {"HTML page cut in a later tag", "<html><body><p>Servi\xC3\xA7o</p><div class=\"x", false},
      {"HTML page cut in a later tag's name", "<!DOCTYPE html><html lang=\"pt\"><body><di", false},
      {"declared element cut in a later tag", decl + "<retConsStatServCte><cStat", false},
      {"a start tag in a comment", "<!-- <s:Envelope> --><r/>", false},
      {"a start tag in a processing instruction", decl + "<?pi <s:Envelope>?><r/>", false},
      {"a longer name", "<s:Envelopes><r>", false},
      // cut inside the first start tag: the envelope's, as far as can be told
      {"cut before the envelope's name is whole", decl + "<soap:Env", true},
      {"cut just after the first \"<\"", decl + "<", true},
      {"only a \"<\"", "<", true},
      {"cut in the first start tag's attributes", "<html lang=\"pt", true},
      {"cut in an end tag before any element", "</s:Env", false},
      {"cut in a declaration before any element", "<!DOCTYPE x", false},
      // an XML declaration promises an element
      {"cut in the declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"", true},
      {"cut in the declaration's quoted value", "<?xml version=\"1.0\" encoding=\"ut", true},
      {"cut in \"<?xml\"", "<?x", true},
      {"cut in the declaration, after a byte-order mark and blanks", "\xEF\xBB\xBF\r\n<?xml version=", true},
      {"only the declaration", decl + "\r\n", true},
      {"the declaration and a comment", decl + "<!-- gerado em 2026 -->", true},
      {"the declaration and a document type", decl + "<!DOCTYPE soap:Envelope>", true},
      {"cut in a document type after the declaration", decl + "<!DOCTYPE soap:Env", true},
      {"cut in the first start tag after a document type", "<!DOCTYPE x><s:Env", true},
      {"the declaration and plain text", decl + "Servi\xC3\xA7o indispon\xC3\xADvel", false},
      {"a processing instruction cut", "<?xml-stylesheet href=\"a", false},
      // plain text: a "<" that no name follows is no tag
      {"plain text with a lone \"<\"", "Limite de consultas < 10 por minuto", false},
      {"plain text ending in \"<\"", "Limite de consultas <", false},
      {"plain text with a tag", "Erro: <b>servi\xC3\xA7o", false},
      {"a lone \"<\" in the first element's text", "<p>Limite < 10 por minuto", false},
      {"a lone \"<\" before the envelope", "< 10 <s:Envelope><s:Body>", true},
      {"blanks only", " \r\n", false},
  };
  // EXPECT rather than ASSERT lets every case be checked even after one fails.
  for (const auto& c : cases) EXPECT_EQ(EnvelopeCutShort(c.body), c.cut) << c.what;
}

}  // namespace
}  // namespace cte::http
