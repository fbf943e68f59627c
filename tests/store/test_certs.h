// Certificates and store folders made at test time with OpenSSL: no key of
// anyone is ever committed. Keys are small RSA keys, made once per process.
#pragma once

#include "platform/store/cert_store.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace cte::testing {

struct CertFields {
  std::string cn = "EMPRESA TESTE LTDA:12345678000195";
  std::string o = "Empresa Teste";
  std::string issuerCn = "AC Teste v5";
  std::string issuerO = "ICP-Teste";
  std::vector<uint8_t> serial = {0x01, 0xA3, 0xFF};
  long fromSeconds = -86400;           // notBefore, relative to now
  long toSeconds = 365L * 86400;       // notAfter, relative to now
  bool authority = false;              // basic constraints CA:TRUE
  int key = 0;                         // which key of the pool
};

struct Made {
  store::X509Ptr cert;
  store::EvpPkeyPtr key;
};

// The i-th key of a pool (made on first use, shared).
store::EvpPkeyPtr PoolKey(int i);
Made MakeCert(const CertFields& entry);

// PEM text of certificates, then keys (encrypted with AES-256 when a
// passphrase is given).
std::string PemOf(const std::vector<const Made*>& certs, const std::vector<const Made*>& keys,
                  const std::string& passphrase = "");
// PKCS#12 bytes: the key's certificate and its chain. `legacy` encrypts with
// RC2-40/3DES as older Windows versions do.
std::string PfxOf(const Made& leaf, const std::vector<const Made*>& chain, const std::string& passphrase,
                  bool legacy = false);

// A fresh temporary folder (removed with everything in it when this goes).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes, unsigned mode = 0600);
std::string ReadFile(const std::string& path);

// Returns once the file's change time lies before the coarse clock's now:
// a later change of the file then shows in its change time.
void WaitUntilSettled(const std::string& path);

// Answers passphrase prompts from a queue; nullopt (cancel) when it runs out.
struct Answers {
  std::deque<std::optional<std::string>> queue;
  std::vector<std::string> prompts;
  store::PassphraseFn Fn();
};

}  // namespace cte::testing
