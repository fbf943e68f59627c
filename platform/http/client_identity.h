// What a TLS client presents for itself: a certificate, its private key and
// any intermediate certificates, held as OpenSSL objects in memory. Also the
// loader of the extra trusted authorities named by CTE_CA_BUNDLE.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/store/cert_store.h"

namespace cte::http {

// The store's owning handles, so what it hands out goes on the wire as is.
using X509Ptr = store::X509Ptr;
using EvpPkeyPtr = store::EvpPkeyPtr;

// A new owning reference to x (OpenSSL reference count), or null for null.
X509Ptr ShareX509(X509* x);
EvpPkeyPtr ShareKey(EVP_PKEY* k);

struct ClientIdentity {
  X509Ptr certificate;
  EvpPkeyPtr key;  // null when the certificate came without one
  std::vector<X509Ptr> chain;

  // A certificate with a key that belongs to it.
  bool Usable() const;
};

// Every certificate of a PEM file, in file order. Throws std::runtime_error
// naming the file when it cannot be read or holds no certificate.
std::vector<X509Ptr> LoadPemCertificates(const std::string& path);

// The largest file of authorities read, far above a bundle of every public
// authority (Debian's is about 200 KB).
inline constexpr std::size_t kAuthoritiesSizeLimit = std::size_t{8} << 20;

// The authorities named by CTE_CA_BUNDLE, trusted beside the system store;
// empty when the variable is unset or empty. Throws as LoadPemCertificates.
std::vector<X509Ptr> ExtraTrustedAuthorities();

}  // namespace cte::http
