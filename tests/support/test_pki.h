// Test certificates made at test time with OpenSSL: a CA, certificates it
// issues (with or without common name, expired, for a host name), written
// as PEM or PKCS#12 files. No key of a real person is ever committed.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace testpki {

using X509Ptr = std::shared_ptr<X509>;
using KeyPtr = std::shared_ptr<EVP_PKEY>;

struct Identity {
  X509Ptr cert;
  KeyPtr key;
};

struct CertOptions {
  std::string commonName = "EMPRESA TESTE LTDA:11222333000181";  // "" leaves it out
  std::string organization = "ICP-Brasil";
  long notBeforeDays = -1;  // relative to now
  long notAfterDays = 365;
  std::vector<std::string> dnsNames;  // subjectAltName entries (servers)
  long serial = 0;                    // 0: a fresh random-ish serial
  bool isCA = false;
  int rsaBits = 2048;
};

// A self-signed certificate authority.
Identity MakeCA(const std::string& commonName = "AC Teste");
// A certificate issued by ca (self-signed when ca.cert is null).
Identity Issue(const Identity& ca, const CertOptions& options);

std::string CertPem(const X509Ptr& cert);
std::string KeyPem(const KeyPtr& key, const std::string& passphrase = "");  // encrypted when given

// Writes bytes to path with the given mode (created or replaced).
void WriteFile(const std::string& path, const std::string& bytes, unsigned mode = 0600);
// A PKCS#12 file of the identity and its chain, protected by passphrase.
void WritePkcs12(const std::string& path, const Identity& id, const std::vector<X509Ptr>& chain,
                 const std::string& passphrase, unsigned mode = 0600);

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
class TempDir {
 public:
  explicit TempDir(unsigned mode = 0700);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }  // without trailing "/"
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testpki
