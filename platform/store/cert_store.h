// The current user's personal certificate store: a per-user folder of PEM
// and PKCS#12 files read with OpenSSL, standing where the Windows store "MY"
// stood. Both libraries list it here, in one order, so a position remembered
// by one names the same certificate in the other.
//
// Place: $CTE_CERT_STORE when set, else $XDG_DATA_HOME/cte/MY, else
// ~/.local/share/cte/MY. A missing folder is an empty store. The folder must
// belong to the user and be closed to others (0700); a file that holds a
// private key must belong to the user and be 0600. Otherwise the store is
// refused with a message that names the path and the command that fixes it.
//
// Order: files named *.pem, *.pfx or *.p12 (any letter case) in byte order of
// their names, then the certificates in their order inside the file; other
// names, and whatever is not a regular file (a folder, a FIFO), are skipped
// without being opened. A certificate-authority certificate without a key of
// its own, in a file that holds a private key, is the chain of that key's
// certificate (as Windows keeps a .pfx's chain out of the
// personal store): it is not listed, but ChainAt() gives it for TLS.
//
// Keys: a key in the clear belongs to the certificate whose public key it
// matches. An encrypted PEM key shows no public half until it is unlocked: it
// belongs to the file's only certificate, else to the first certificate
// without a key that issues none of the others (a self-signed one included);
// it is unlocked when used, with a passphrase asked through the callback,
// and checked against the certificate then. A PKCS#12 file that is protected
// by a passphrase asks for it when the file is first listed, since its
// certificates are encrypted too. Cancelling that prompt, or answering it
// wrongly three times, leaves the file's certificates out of this listing
// only: the others are listed, and the file asks again when the store is
// next opened. Passphrases are wiped after use, never kept, never written
// anywhere.
//
// Memory: what was parsed, unlocked keys included, is kept for the process
// and shared by every CertStore of the same folder; each Open compares every
// file's identity with what was parsed, so a file added, removed or changed
// is seen at once and only that file is read again (store_cache.h). A
// passphrase is thus asked once per file while the file stays unchanged.
// Safe to use from several threads.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cte::store {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
// Owning handles; the store hands out references of its own (up-ref'd), so
// they outlive the store.
using X509Ptr = std::unique_ptr<X509, X509Free>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

// A refused store, a file that cannot be read, a key that cannot be unlocked:
// what() is a message for a person (Portuguese, names the file).
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The person cancelled the passphrase prompt of a protected PKCS#12 file, or
// answered it wrongly three times.
class PassphraseDeclined : public StoreError {
 public:
  using StoreError::StoreError;
};

// Asks a person for the passphrase of a file; the prompt names the file.
// Answers nullopt when the person cancels. May throw (no window possible).
using PassphraseFn = std::function<std::optional<std::string>(const std::string& prompt)>;

// What the picker shows of one certificate. Texts are UTF-8.
struct CertEntry {
  std::vector<uint8_t> serial;  // content bytes of the serial-number field, most significant first
  std::string subjectCN, subjectO, issuerCN, issuerO;  // first of each; "" when absent
  std::chrono::sys_seconds notBefore, notAfter;  // as the certificate states them (UTC)
  bool hasPrivateKey = false;
  std::string file;           // full path of the file that holds it
  size_t positionInFile = 0;  // 0-based among the certificates of that file
};

// The store's folder by the rule above (not checked, may not exist).
std::string PersonalStoreFolder();

class CertStore {
 public:
  // Lists the personal store. Throws StoreError (refused folder or key file,
  // unreadable or damaged file); a PKCS#12 passphrase cancelled or wrong
  // three times throws PassphraseDeclined only when no certificate is left
  // to list.
  static CertStore OpenPersonal(PassphraseFn ask);
  // Same, for a given folder (tests, tools).
  static CertStore OpenFolder(const std::string& folder, PassphraseFn ask);

  CertStore(CertStore&&) noexcept;
  CertStore& operator=(CertStore&&) noexcept;
  ~CertStore();

  const std::string& Folder() const;
  const std::vector<CertEntry>& Entries() const;
  size_t Count() const { return Entries().size(); }

  // Files left out of this listing because their passphrase was cancelled
  // or wrong three times, in listing order; empty normally.
  const std::vector<std::string>& Declined() const;
  // How many leading positions name the same certificates as they would
  // with no file left out: a position from the full listing (one that
  // "DefCertificado.res" holds, or one written for later) is sound only
  // below it. Count() when nothing was left out.
  size_t StablePositions() const;

  // The certificate at a list position; throws StoreError when out of range.
  X509Ptr CertificateAt(size_t position) const;
  // Certificate-authority certificates that came with it (its chain), in file order.
  std::vector<X509Ptr> ChainAt(size_t position) const;
  // Its private key, unlocking an encrypted one with the passphrase callback
  // (three tries). Throws StoreError when it has none, on cancel, on a wrong
  // passphrase or a key that does not match the certificate.
  EvpPkeyPtr PrivateKeyAt(size_t position) const;

  // PEM bytes for consumers that take them (a TLS client certificate from
  // memory). The key comes out unencrypted: wipe it (OPENSSL_cleanse) after use.
  std::string CertificatePemAt(size_t position) const;
  std::string PrivateKeyPemAt(size_t position) const;

 private:
  struct Impl;
  explicit CertStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// True when notAfter lies before now; both are UTC.
bool IsExpired(const CertEntry& entry, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace cte::store
