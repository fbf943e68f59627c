// The personal store as parsed, kept in memory for the life of the process:
// every call lists the folder and compares each file's identity (device,
// inode, size, modification and change times) with what was parsed before,
// so only a new or changed file is read and decoded again. A decoded key is
// shared by every listing that holds its file and lives until its file
// changes and no caller holds it any more; OpenSSL wipes the key material
// when the last reference goes.
//
// Thread-safe. The locks guard the bookkeeping only: no lock is held while a
// file is parsed, a passphrase is asked, or a caller signs with a key.
#pragma once

#include "platform/store/cert_store.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cte::store {

// A path as one shell word, for the commands the store's texts suggest.
std::string ShellQuote(const std::string& s);

// One private key of a store file: decoded when the file was parsed (stored
// in the clear, or from a PKCS#12 file), else the encrypted PEM block, which
// is unlocked at its first use and then kept.
class StoredKey {
 public:
  StoredKey(EvpPkeyPtr plain, std::string encryptedPem);
  ~StoredKey();
  StoredKey(const StoredKey&) = delete;
  StoredKey& operator=(const StoredKey&) = delete;

  // The key decoded at parse time; null for an encrypted one.
  EVP_PKEY* Plain() const { return plain_.get(); }
  const std::string& EncryptedPem() const { return encryptedPem_; }
  // A new reference to the usable key, or null while it is still locked.
  EvpPkeyPtr Usable() const;
  // Keeps an unlocked key (the first one kept wins) and answers a reference
  // to the kept one.
  EvpPkeyPtr KeepUnlocked(EvpPkeyPtr key);

 private:
  const EvpPkeyPtr plain_;
  std::string encryptedPem_;
  mutable std::mutex m_;
  EvpPkeyPtr unlocked_;  // guarded by m_
};

// What one file gives: the certificates it lists and the chain beside them.
// Never changed once built.
struct StoredFile {
  struct Cert {
    X509Ptr cert;
    std::shared_ptr<StoredKey> key;  // null when the file holds none for it
    CertEntry entry;
  };
  std::vector<Cert> listed;    // in file order
  std::vector<X509Ptr> chain;  // authority certificates of a file with a key
};

// The store as one call sees it.
struct StoreSnapshot {
  struct Listed {
    const StoredFile::Cert* cert;
    const StoredFile* file;
  };
  std::string folder;
  std::vector<CertEntry> entries;
  std::vector<Listed> listed;                            // parallel to entries
  std::vector<std::shared_ptr<const StoredFile>> files;  // keeps `listed` alive
  std::vector<std::string> declined;  // paths left out: passphrase declined
  size_t stablePositions = 0;         // entries before the first file left out
};

// The folder's certificates as they are now, from memory where the files are
// unchanged. Refuses as CertStore::OpenFolder does (StoreError); `ask` is
// used only for a protected PKCS#12 file that is new or changed. A file
// whose passphrase is declined is left out and nothing of it is kept, so
// the next call asks again; when that leaves nothing to list, the decline
// is thrown (PassphraseDeclined).
std::shared_ptr<const StoreSnapshot> CurrentSnapshot(const std::string& folder, const PassphraseFn& ask);

}  // namespace cte::store
