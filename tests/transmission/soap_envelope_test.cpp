// Telling an answer body cut inside its SOAP envelope from a whole one, and
// from one that holds no envelope at all.
#include "platform/http/soap_envelope.h"

#include <gtest/gtest.h>

#include <string>

namespace cte::http {
namespace {

TEST(SoapEnvelope, CutShortOnlyWhenTheEnvelopeIsLeftOpen) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  struct Case {
    const char* what;
    std::string body;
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
  };
  for (const auto& c : cases) EXPECT_EQ(EnvelopeCutShort(c.body), c.cut) << c.what;
}

}  // namespace
}  // namespace cte::http
