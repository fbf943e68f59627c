// Certificates made at test time: a test authority, server certificates for
// the endpoint hosts (one trusted, one from an authority nobody trusts, one
// for another host name) and a client certificate with its key. Keys are
// P-256, made fresh in every test process; nothing is ever written but the
// authority's PEM, for CTE_CA_BUNDLE.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/http/client_identity.h"

namespace gundabel::testing {

struct Credential {
  cte::http::X509Ptr certificate;
  cte::http::EvpPkeyPtr key;

  // A client identity sharing these objects.
  cte::http::ClientIdentity Identity() const;
};

// A temporary file removed with its owner.
struct TempFile {
  std::string path;
  TempFile() = default;
  explicit TempFile(std::string p) : path(std::move(p)) {}
  TempFile(TempFile&& o) noexcept : path(std::exchange(o.path, {})) {}
  TempFile& operator=(TempFile&& o) noexcept;
  ~TempFile();
};

struct TestPki {
  Credential authority;          // trusted through CTE_CA_BUNDLE
  Credential strangerAuthority;  // trusted by no one
  Credential server;             // the endpoint hosts, by the test authority
  Credential untrustedServer;    // the same hosts, by the stranger
  Credential wrongHostServer;    // another host name, by the test authority
  Credential client;             // the issuer's client certificate
  Credential otherKey;           // a key that belongs to none of them

  TempFile authorityPem;  // the authority as PEM, for CTE_CA_BUNDLE

  // Made once per process.
  static const TestPki& Get();
};

// The hosts the server certificates name (the endpoint hosts the tests use).
const std::vector<std::string>& EndpointHosts();

std::string SubjectLine(X509* cert);

}  // namespace gundabel::testing
