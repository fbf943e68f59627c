// The client certificate of a request: the transport's before-post hook
// takes the certificate and key that the person chose (or told the system to
// remember) and attaches them to the request before the TLS handshake. When
// no certificate can be attached the person is told why and the request is
// not sent.
#pragma once

#include <functional>
#include <string>

#include "platform/http/client_identity.h"
#include "platform/http/soap_transport.h"

namespace gundabel {

// What a certificate source answers for one request.
struct CertificateChoice {
  enum class Outcome { Chosen, NoneChosen, Failed };
  Outcome outcome = Outcome::NoneChosen;
  cte::http::ClientIdentity identity;  // when Chosen
  std::string message;                 // when Failed: why, for a person
  // When Failed: a window nobody answered already said why on standard
  // error, so no box follows it (it would only wait again).
  bool told = false;
  // Runs where the picker is let go, once the certificate was attached (or
  // none was chosen): remembers the choice when the person asked for it. May
  // throw when the file cannot be written.
  std::function<void()> release;
};

// Where the hook gets its certificate: the personal store with the
// remembered position or the picker, unless a test installed another.
class CertificateSource {
 public:
  virtual ~CertificateSource() = default;
  // Never throws: a failure comes back as Outcome::Failed.
  virtual CertificateChoice Choose() = 0;
};

// Test seam, C++ only: source (not owned) in place of the personal store;
// null restores it.
void SetCertificateSourceForTesting(CertificateSource* source);

// The before-post hook. Attaches the chosen certificate; otherwise shows the
// person the reason in a message box and cancels the request with it.
void AttachClientCertificate(cte::http::OpenRequest& request);

}  // namespace gundabel
