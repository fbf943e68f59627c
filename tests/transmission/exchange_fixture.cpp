/*
 * Implements the set-up shared by the exchange tests. SetUp points CTE_CA_BUNDLE at the test
 * authority and starts a TLS server that the endpoint hosts are mapped to, with the status answer
 * already scripted. It then installs the test certificate source and the recording dialogs.
 * TearDown removes each of these hooks in turn, so later tests start from the defaults.
 */
#include "tests/transmission/exchange_fixture.h"

#include <cstdlib>

#include "gundabel.h"
#include "platform/boundary.h"
#include "platform/http/soap_transport.h"
#include "transmission/messages.h"
#include "tests/gui/host_application.h"

namespace gundabel::testing {

std::string Cp1252(const std::string& utf8) { return cte::Utf8ToCp1252(utf8); }

std::string FailureText(const std::string& message) { return Cp1252(text::kTransmissionFailure + message); }

void ExchangeTest::SetUp() {
  // The last argument 0 leaves any QT_QPA_PLATFORM already set as it is. Offscreen is used only
  // when the variable is unset.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  cte::gui::testing::MakeHostApplication();  // the windows are answered in this host's application
  // Overwrites any bundle path from the environment, so the server is checked against the test
  // authority's file.
  setenv("CTE_CA_BUNDLE", pki.authorityPem.path.c_str(), 1);
  Serve(pki.server);
  SetCertificateSourceForTesting(&source);
  cte::gui::SetDialogsForTesting(&dialogs);
}

void ExchangeTest::TearDown() {
  cte::http::MapHostToLoopbackForTesting("", 0);
  // Both hooks were given pointers to locals in a test body. They must be reset before those
  // locals go out of scope.
  cte::http::SetTimeoutsForTesting(nullptr);
  cte::http::SetAnswerBodyLimitForTesting(nullptr);
  SetCertificateSourceForTesting(nullptr);
  cte::gui::SetDialogsForTesting(nullptr);
  unsetenv("CTE_CA_BUNDLE");
  server.reset();
}

// Replaces any earlier server and maps every endpoint host to the new server's port. It scripts
// the status envelope, so a bare StatusQuery gets a good answer.
void ExchangeTest::Serve(const Credential& credential) {
  server = std::make_unique<TlsTestServer>(credential);
  for (const auto& host : EndpointHosts()) cte::http::MapHostToLoopbackForTesting(host, server->Port());
  Answer(StatusAnswerEnvelope());
}

void ExchangeTest::Answer(std::string body, int status, std::string reason, std::string contentType) {
  ScriptedReply reply;
  reply.body = std::move(body);
  reply.status = status;
  reply.reason = std::move(reason);
  reply.contentType = std::move(contentType);
  server->Script(std::move(reply));
}

std::string ExchangeTest::StatusQuery(const char* message, int32_t wholeExchange) {
  // State 35 with environment 2 is the homologation status address, kStatusUrl. wholeExchange goes
  // in the last argument.
  return fncCTeStatusServico(message, 35, 2, 0, "3.00", 0, wholeExchange);
}

}  // namespace gundabel::testing
