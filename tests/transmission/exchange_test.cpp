// The message exports against a real TLS server on 127.0.0.1 that demands a
// client certificate: what goes out, what comes back for each kind of
// answer, and every way the exchange can fail.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "gundabel.h"
#include "common/text/quoted_text.h"
#include "platform/http/client_identity.h"
#include "platform/http/soap_transport.h"
#include "tests/support/large_files.h"
#include "tests/support/special_files.h"
#include "tests/transmission/exchange_fixture.h"
#include "transmission/soap_routines.h"
#include "transmission/string_list.h"

namespace gundabel::testing {
namespace {

// The exports put this declaration before an extracted answer element, so most expected results
// begin with it.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

using ExchangeMessage = ExchangeTest;

// The element comes back converted to Windows-1252 after the declaration. The one request must
// carry the status path, the host, the quoted SOAPAction, the text/xml type and the exact envelope
// BuildSoapEnvelope makes. The certificate source is asked and released once each, and no dialog
// is shown.
TEST_F(ExchangeMessage, StatusQueryReturnsTheAnswerElement) {
  EXPECT_EQ(StatusQuery(), kDeclaration + Cp1252(StatusAnswerElement()));

  auto seen = server->Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].requestLine, "POST /cteWEB/services/CteStatusServico.asmx HTTP/1.1");
  EXPECT_EQ(seen[0].Header("Host"), "homologacao.nfe.fazenda.sp.gov.br");
  EXPECT_EQ(seen[0].Header("SOAPAction"), std::string("\"") + kStatusAction + "\"");
  EXPECT_EQ(seen[0].Header("Content-Type"), "text/xml; charset=\"utf-8\"");
  EXPECT_EQ(seen[0].body, ListText(BuildSoapEnvelope("http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico",
                                                     kStatusQuery, 35, "3.00")));
  // The subject the server saw is the test client certificate's, so the certificate from source
  // was the one presented in the handshake.
  EXPECT_EQ(seen[0].clientSubject, SubjectLine(pki.client.certificate.get()));
  EXPECT_EQ(source.asked, 1);
  EXPECT_EQ(source.released, 1);
  EXPECT_TRUE(dialogs.shown.empty());
}

// All seven exports share one signature, so a table of function pointers drives them. Each gets an
// answer holding its own result tag and must return only that element.
TEST_F(ExchangeMessage, EachServiceGoesToItsAddressWithItsAction) {
  using MessageFn = decltype(&fncCTeRecepcao);
  struct Case {
    MessageFn fn;
    const char* path;
    const char* action;
    const char* tag;
  } cases[] = {
      {fncCTeRecepcao, "/cteWEB/services/CteRecepcao.asmx", "CteRecepcao/cteRecepcaoLote", "retEnviCte"},
      {fncCTeCancelamento, "/cteWEB/services/cteCancelamento.asmx", "CteCancelamento/cteCancelamentoCT", "retCancCTe"},
      {fncCTeConsulta, "/cteWEB/services/CteConsulta.asmx", "CteConsulta/cteConsultaCT", "retConsSitCTe"},
      {fncCTeInutilizacao, "/cteWEB/services/cteInutilizacao.asmx", "CteInutilizacao/cteInutilizacaoCT", "retInutCTe"},
      {fncCTeRetRecepcao, "/cteWEB/services/CteRetRecepcao.asmx", "CteRetRecepcao/cteRetRecepcao", "retConsReciCTe"},
      {fncCTeStatusServico, "/cteWEB/services/CteStatusServico.asmx", "CteStatusServico/cteStatusServicoCT",
       "retConsStatServCte"},
      {fncCTeRecepcaoEvento, "/cteWEB/services/CteRecepcaoEvento.asmx", "CteRecepcaoEvento/cteRecepcaoEvento",
       "retEventoCTe"},
  };
  for (const auto& c : cases) {
    // The element is wrapped in an unknown element r, so the export must find it by its tag rather
    // than by a result wrapper.
    const std::string element = std::string("<") + c.tag + " versao=\"3.00\"><cStat>135</cStat></" + c.tag + ">";
    Answer("<soap:Envelope><soap:Body><r>" + element + "</r></soap:Body></soap:Envelope>");
    EXPECT_EQ(c.fn("<msg/>", 35, 2, 0, "3.00", 0, 0), kDeclaration + element) << c.path;
    // back() takes the latest request, since the server keeps every request made in this test.
    const SeenRequest seen = server->Requests().back();
    EXPECT_EQ(seen.requestLine, std::string("POST ") + c.path + " HTTP/1.1");
    EXPECT_EQ(seen.Header("SOAPAction"), std::string("\"http://www.portalfiscal.inf.br/cte/wsdl/") + c.action + "\"");
  }
  // Seven calls, seven requests, so the source is asked seven times.
  EXPECT_EQ(source.asked, 7);  // the hook runs once per request
}

// With the flag's low byte 1, the result is the request body followed by the raw answer envelope,
// not the extracted element. 0x100 has low byte 0 and 0x101 has low byte 1. Requests 0, 1 and 2
// follow the three calls.
TEST_F(ExchangeMessage, WholeExchangeIsTheRequestThenTheAnswerAsReceived) {
  const std::string answer = StatusAnswerEnvelope();
  const std::string result = StatusQuery(kStatusQuery, 1);
  EXPECT_EQ(result, server->Requests().at(0).body + answer);
  // The request body ends in CRLF, so the answer's own declaration follows right after that line
  // break.
  EXPECT_NE(result.find("</soap12:Envelope>\r\n<?xml"), std::string::npos);
  // Only the low byte of the flag counts.
  EXPECT_EQ(StatusQuery(kStatusQuery, 0x100), kDeclaration + Cp1252(StatusAnswerElement()));
  const std::string whole = StatusQuery(kStatusQuery, 0x101);
  EXPECT_EQ(whole, server->Requests().at(2).body + answer);
}

// A bare LF goes out as CRLF and an existing CRLF is not doubled. The body then ends in exactly
// one CRLF after the envelope.
TEST_F(ExchangeMessage, LineBreaksGoOutAsCrLfWithOneAtTheEnd) {
  StatusQuery("<consStatServCte>\n<tpAmb>2</tpAmb>\r\n</consStatServCte>");
  const std::string body = server->Requests().at(0).body;
  EXPECT_TRUE(body.ends_with("<consStatServCte>\r\n<tpAmb>2</tpAmb>\r\n</consStatServCte>"
                             "</cteDadosMsg></soap12:Body></soap12:Envelope>\r\n"));
}

// The message holds Windows-1252 bytes that are not UTF-8. They go out byte for byte, and the
// UTF-8 answer is still extracted and converted.
TEST_F(ExchangeMessage, Windows1252ByteInTheMessageDoesNotEmptyTheAnswer) {
  EXPECT_EQ(StatusQuery("<consStatServCte><xObs>Opera\xE7\xE3o</xObs></consStatServCte>"),
            kDeclaration + Cp1252(StatusAnswerElement()));
  EXPECT_NE(server->Requests().at(0).body.find("Opera\xE7\xE3o"), std::string::npos);  // sent as given
}

// A prefixed element is returned with its prefix. An element escaped whole is unescaped one level:
// &amp;ccedil; becomes ç, while &amp;amp; stays as &amp;. In plain values, &ccedil;, &atilde; and
// &amp; are decoded while &ntilde; is left as written.
TEST_F(ExchangeMessage, AnswerShapes) {
  struct Case {
    const char* what;
    std::string body;
    std::string want;  // after the declaration (Windows-1252)
  } cases[] = {
      {"ns1 prefix",
       "<soap:Envelope><soap:Body><ns1:retConsStatServCte versao=\"3.00\"><ns1:cStat>107</ns1:cStat>"
       "</ns1:retConsStatServCte></soap:Body></soap:Envelope>",
       "<ns1:retConsStatServCte versao=\"3.00\"><ns1:cStat>107</ns1:cStat></ns1:retConsStatServCte>"},
      {"escaped inside a result element",
       "<soap:Envelope><soap:Body><cteStatusServicoCTResult>&lt;retConsStatServCte versao=\"3.00\"&gt;"
       "&lt;xMotivo&gt;Servi&amp;ccedil;o A &amp;amp; B&lt;/xMotivo&gt;&lt;/retConsStatServCte&gt;"
       "</cteStatusServicoCTResult></soap:Body></soap:Envelope>",
       // an element escaped whole keeps its own escapes once
       "<retConsStatServCte versao=\"3.00\"><xMotivo>Servi\xE7o A &amp; B</xMotivo></retConsStatServCte>"},
      {"entities in values",
       "<r><retConsStatServCte><xMotivo>Rejei&ccedil;&atilde;o: A &amp; B &ntilde;</xMotivo></retConsStatServCte></r>",
       "<retConsStatServCte><xMotivo>Rejei\xE7\xE3o: A & B &ntilde;</xMotivo></retConsStatServCte>"},
  };
  // Each case scripts its own body before the call that reads it.
  for (const auto& c : cases) {
    Answer(c.body);
    EXPECT_EQ(StatusQuery(), kDeclaration + c.want) << c.what;
  }
}

// With no answer element (a fault, an HTML page), or with an answer that is not UTF-8, the result
// is the request body followed by the answer as received. So it starts with the declaration and
// the request envelope. A 500 carrying a SOAP fault is handed on this way, unlike the 404, 503 and
// 301 below.
TEST_F(ExchangeMessage, AnswerWithoutTheElementComesBackWhole) {
  struct Case {
    const char* what;
    int status;
    const char* reason;
    const char* contentType;
    std::string body;
  } cases[] = {
      {"SOAP fault", 500, "Internal Server Error", "application/soap+xml; charset=utf-8",
       "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
       "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>"
       "<soap:Text xml:lang=\"pt\">Erro no servidor</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>"},
      {"HTML page with a charset", 200, "OK", "text/html; charset=utf-8", "<html><body>Manuten\xC3\xA7\xC3\xA3o</body></html>"},
      // the element is there but the answer is not UTF-8: no bare declaration
      {"answer that is not UTF-8", 200, "OK", "text/xml",
       "<retConsStatServCte><xMotivo>Servi\xE7o</xMotivo></retConsStatServCte>"},
  };
  for (const auto& c : cases) {
    Answer(c.body, c.status, c.reason, c.contentType);
    const std::string result = StatusQuery();
    EXPECT_EQ(result, server->Requests().back().body + c.body) << c.what;
    EXPECT_TRUE(result.starts_with(kDeclaration + "<soap12:Envelope")) << c.what;
  }
}

// Other statuses become a failure naming the reason, the code and the address. At 200, text/html
// alone is refused here, while text/html; charset=utf-8 above is handed on. A refused type is
// named as sent, with its upper case kept.
TEST_F(ExchangeMessage, RefusedStatusAndContentType) {
  struct Case {
    int status;
    const char* reason;
    const char* contentType;
    std::string message;
  } cases[] = {
      {404, "Not Found", "text/html", std::string("Not Found (404) - '") + kStatusUrl + "'"},
      {503, "Service Unavailable", "text/xml", std::string("Service Unavailable (503) - '") + kStatusUrl + "'"},
      {301, "Moved Permanently", "text/xml", std::string("Moved Permanently (301) - '") + kStatusUrl + "'"},
      {200, "OK", "text/html", "Received content of invalid Content-Type setting: text/html - SOAP expects \"text/xml\""},
      {200, "OK", "TEXT/PLAIN", "Received content of invalid Content-Type setting: TEXT/PLAIN - SOAP expects \"text/xml\""},
  };
  for (const auto& c : cases) {
    // The body is the good envelope, so a refusal can only come from the status or the type.
    Answer(StatusAnswerEnvelope(), c.status, c.reason, c.contentType);
    EXPECT_EQ(StatusQuery(), FailureText(c.message)) << c.status << " " << c.contentType;
  }
}

// "-1 ERRO: ... Mensagem: <transport text> - URL:<url> - SOAPAction:<action>"
void ExpectTransportFailure(const std::string& result, const char* url = kStatusUrl) {
  EXPECT_TRUE(result.starts_with(FailureText(""))) << result;
  EXPECT_TRUE(result.ends_with(std::string(" - URL:") + url + " - SOAPAction:" + kStatusAction)) << result;
  // Demands at least one byte beyond the prefix and the URL marker, so a failure with an empty
  // transport text does not pass.
  EXPECT_GT(result.size(), FailureText("").size() + std::string(" - URL:").size() + 1) << "no transport text";
}

// The server stops partway through the answer. The export must return the transport failure form,
// not a partial element.
TEST_F(ExchangeMessage, ServerThatClosesMidAnswer) {
  ScriptedReply reply;
  reply.mode = ScriptedReply::Mode::CutOff;
  reply.body = StatusAnswerEnvelope();
  server->Script(reply);
  ExpectTransportFailure(StatusQuery());
}

// Answers framed by the end of the connection (no TLS close), judged by how
// they begin: ending inside the XML declaration, or after it before any
// element, or before a byte arrived, is ending too soon; plain text is
// handed on (or refused for its content type) with a "<" in it or not, and
// so are an HTML page cut after its first tags and an empty body its
// Content-Length announced.
TEST_F(ExchangeMessage, AnswerEndedByTheConnectionIsJudgedByItsMarkup) {
  // kCut expects the ended-too-soon failure with its byte count. kAsArrived expects the request
  // followed by the body. kRefusedType expects the content-type failure.
  enum Expect { kCut, kAsArrived, kRefusedType };
  const std::string xml = "text/xml; charset=utf-8";
  struct Case {
    const char* what;
    std::string body;
    std::string contentType;
    Expect expect;
    ScriptedReply::Mode mode = ScriptedReply::Mode::UntilClose;
  } cases[] = {
      {"cut in the declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"", xml, kCut},
      {"cut in the declaration's encoding", "<?xml version=\"1.0\" encoding=\"ut", xml, kCut},
      {"cut in \"<?xml\"", "<?xm", xml, kCut},
      {"the declaration and a line break", kDeclaration + "\r\n", xml, kCut},
      {"nothing", "", xml, kCut},
      {"nothing, as its Content-Length said", "", xml, kAsArrived, ScriptedReply::Mode::Full},
      {"plain text with a lone \"<\"", "Limite de consultas < 10 por minuto", xml, kAsArrived},
      {"plain text with a lone \"<\", as text/plain", "Limite de consultas < 10 por minuto", "text/plain",
       kRefusedType},
      {"HTML page cut in a later tag", "<html><body><p>Servi&ccedil;o</p><div class=\"aviso", "text/html; charset=utf-8",
       kAsArrived},
  };
  for (const auto& c : cases) {
    ScriptedReply reply;
    reply.mode = c.mode;
    // Without a TLS close the end is a plain connection close, so only the body's markup decides
    // between cut and whole.
    reply.closeNotify = false;
    reply.contentType = c.contentType;
    reply.body = c.body;
    server->Script(reply);
    const std::string result = StatusQuery();
    switch (c.expect) {
      case kCut:
        // The count is the body's size, grouped by Thousands. For example, "<?xm" gives 4 bytes,
        // and the declaration plus CRLF gives 40 bytes.
        EXPECT_EQ(result, FailureText("Resposta do webservice incompleta: terminou antes de fechar o envelope SOAP (" +
                                      cte::Thousands(c.body.size()) + " bytes recebidos)."))
            << c.what;
        break;
      case kAsArrived:
        EXPECT_EQ(result, server->Requests().back().body + c.body) << c.what;
        break;
      case kRefusedType:
        EXPECT_EQ(result, FailureText("Received content of invalid Content-Type setting: " + c.contentType +
                                      " - SOAP expects \"text/xml\""))
            << c.what;
        break;
    }
  }
}

// The server accepts the call but never replies. A 500 ms total time-out makes the call end in a
// transport failure whose text says "timed out".
TEST_F(ExchangeMessage, ServerThatNeverAnswersEndsInTheFailureText) {
  ScriptedReply reply;
  reply.mode = ScriptedReply::Mode::Silent;
  server->Script(reply);
  cte::http::Timeouts quick;
  quick.total = std::chrono::milliseconds(500);
  // The pointer to the local quick stays installed until TearDown resets it.
  cte::http::SetTimeoutsForTesting(&quick);
  const std::string result = StatusQuery();
  ExpectTransportFailure(result);
  EXPECT_NE(result.find("timed out"), std::string::npos) << result;
}

// With a 1 MiB limit, a body of exactly the limit passes. One byte more is refused, and so are an
// endless body without Content-Length and an announced 4 GiB length. Each refusal names the limit
// in MiB, here "1".
TEST_F(ExchangeMessage, AnswerBodyPastTheLimitIsRefusedAndNamed) {
  const std::size_t limit = std::size_t{1} << 20;
  cte::http::SetAnswerBodyLimitForTesting(&limit);
  // A transfer that is not stopped at the limit ends in a time-out, not in a hang.
  cte::http::Timeouts bounded;
  bounded.total = std::chrono::seconds(20);
  cte::http::SetTimeoutsForTesting(&bounded);
  std::string atLimit = StatusAnswerEnvelope();
  // Spaces after the envelope keep the answer extractable while making it exactly limit bytes
  // long.
  atLimit.resize(limit, ' ');

  Answer(atLimit);
  EXPECT_EQ(StatusQuery(), kDeclaration + Cp1252(StatusAnswerElement())) << "a body of exactly the limit";

  ScriptedReply oneMore;
  oneMore.body = atLimit + " ";
  ScriptedReply endless;  // no Content-Length: stopped while reading
  endless.mode = ScriptedReply::Mode::Endless;
  endless.body = atLimit;
  ScriptedReply announced;  // refused on the Content-Length alone
  announced.body = StatusAnswerEnvelope();
  // 4 << 30 is 4 GiB, while the body actually sent is the small envelope, so the refusal can only
  // come from the header.
  announced.announcedLength = std::uint64_t{4} << 30;
  for (const auto& [what, reply] : {std::pair{"one byte more", oneMore}, std::pair{"no end", endless},
                                    std::pair{"announced", announced}}) {
    server->Script(reply);
    EXPECT_EQ(StatusQuery(),
              FailureText("Resposta do webservice maior que o limite de " + cte::Thousands(limit >> 20) + " MiB."))
        << what;
  }
}

// With no override, the limit in force is kAnswerBodyLimit. An answer that never ends must be
// stopped at that limit within the 60-second bound.
TEST_F(ExchangeMessage, AnswerBodyLimitIs64MiB) {
  cte::http::Timeouts bounded;
  bounded.total = std::chrono::seconds(60);
  cte::http::SetTimeoutsForTesting(&bounded);
  ScriptedReply endless;
  endless.mode = ScriptedReply::Mode::Endless;
  endless.body = std::string(std::size_t{1} << 20, 'x');
  server->Script(endless);
  EXPECT_EQ(StatusQuery(), FailureText("Resposta do webservice maior que o limite de " +
                                       cte::Thousands(cte::http::kAnswerBodyLimit >> 20) + " MiB."));
}

// In each case the export reports a transport failure and the server records no request, because
// the call ends before any HTTP request arrives.
TEST_F(ExchangeMessage, ServerIsVerified) {
  struct Case {
    const char* what;
    const Credential* serverCredential;
    bool trustTestAuthority;
  } cases[] = {
      {"issued by an authority nobody trusts", &pki.untrustedServer, true},
      {"names another host", &pki.wrongHostServer, true},
      {"authority not in CTE_CA_BUNDLE", &pki.server, false},
  };
  for (const auto& c : cases) {
    Serve(*c.serverCredential);
    // Only the last case removes the bundle. Earlier cases rely on the one SetUp set, so this case
    // must stay last.
    if (!c.trustTestAuthority) unsetenv("CTE_CA_BUNDLE");
    ExpectTransportFailure(StatusQuery());
    EXPECT_TRUE(server->Requests().empty()) << c.what;
  }
}

// A missing authority file fails the call before the certificate source is asked, and the failure
// text names the path.
TEST_F(ExchangeMessage, UnreadableAuthorityFileIsNamed) {
  setenv("CTE_CA_BUNDLE", "/nonexistent/ca.pem", 1);
  const std::string result = StatusQuery();
  ExpectTransportFailure(result);
  EXPECT_NE(result.find("/nonexistent/ca.pem"), std::string::npos);
  EXPECT_EQ(source.asked, 0);
}

// The authorities' file is read as any named file, before anything is sent
// or any certificate asked for: a FIFO in its place fails the call at once,
// and so does a file past its bound (one of 1 TiB, one that never ends).
TEST_F(ExchangeMessage, AuthorityFileThatIsNotARegularFileOrPastItsBoundIsNamedAtOnce) {
  // The folder is named by process id and is removed, with all it holds, when the test ends,
  // whether it passes or fails.
  struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("gundabel-ca-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
  } folder;
  const std::string fifo = folder.path / "ca.pem", huge = folder.path / "enorme.pem";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The sparse file reports 1 TiB in size without taking that much disk.
  ASSERT_TRUE(cte::testing::MakeSparseFile(huge, cte::testing::kTiB));
  // Built from kAuthoritiesSizeLimit in MiB with Thousands, so the expected text follows the
  // constant.
  const std::string tooLarge = " é maior que " + cte::Thousands(cte::http::kAuthoritiesSizeLimit >> 20) + " MiB";
  struct Case {
    std::string path;
    std::string why;
  } cases[] = {
      {fifo, " não é um arquivo comum"},
      {"/proc/self/pagemap", tooLarge},
      {huge, tooLarge},
  };
  for (const Case& c : cases) {
    setenv("CTE_CA_BUNDLE", c.path.c_str(), 1);
    std::string result;
    {
      // The block limits the Watchdog to this one call. Its text names the authorities' file under
      // test.
      cte::testing::Watchdog watchdog("a call with the authorities' file " + c.path);
      result = StatusQuery();
    }
    ExpectTransportFailure(result);
    EXPECT_TRUE(result.starts_with(FailureText("O arquivo de autoridades certificadoras " + c.path + c.why)))
        << result;
  }
  // Across all three cases, neither the certificate source nor the server was reached.
  EXPECT_EQ(source.asked, 0);
  EXPECT_EQ(server->Connections(), 0);
}

// State 41 in production has an address with a query part, and it must appear as is in the request
// line. The answer is a bare element with no envelope and is still returned after the declaration.
TEST_F(ExchangeMessage, QueryPartOfTheAddressIsSent) {
  const std::string element = "<retConsStatServCte><cStat>107</cStat></retConsStatServCte>";
  Answer(element);
  // state 41 in production: "?wsdl" is part of the address
  EXPECT_EQ(fncCTeStatusServico(kStatusQuery, 41, 1, 0, "3.00", 0, 0), kDeclaration + element);
  EXPECT_EQ(server->Requests().at(0).requestLine, "POST /cte/CteStatusServico?wsdl HTTP/1.1");
}

}  // namespace
}  // namespace gundabel::testing
