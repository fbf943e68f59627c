// The set-up every exchange test shares: a TLS test server that the endpoint
// hosts lead to, the test authority trusted through CTE_CA_BUNDLE, the test
// client certificate as the chosen one, and message boxes recorded. Tests
// call the exports in-process, as a host would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/transmission/canned_exchange.h"
#include "tests/transmission/test_doubles.h"
#include "tests/transmission/test_pki.h"
#include "tests/transmission/tls_server.h"

namespace gundabel::testing {

// UTF-8 to the Windows-1252 bytes the exports hand back.
std::string Cp1252(const std::string& utf8);
// The -1 text a failure with this (UTF-8) message comes back as.
std::string FailureText(const std::string& message);

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the server by one that presents credential.
  void Serve(const Credential& credential);
  // The next answers: status, content type and body.
  void Answer(std::string body, int status = 200, std::string reason = "OK",
              std::string contentType = "application/soap+xml; charset=utf-8");

  // fncCTeStatusServico of state 35 in homologation.
  std::string StatusQuery(const char* message = kStatusQuery, int32_t wholeExchange = 0);

  const TestPki& pki = TestPki::Get();
  std::unique_ptr<TlsTestServer> server;
  ScriptedSource source;
  RecordingDialogs dialogs;
};

}  // namespace gundabel::testing
