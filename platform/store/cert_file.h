// Reading one file of the personal store: the certificates of a PEM or
// PKCS#12 file in their order and the private keys beside them. Used by the
// store listing (store_cache.cpp); keeps no secrets longer than the parse.
#pragma once

#include "platform/store/cert_store.h"

#include <string>
#include <vector>

namespace cte::store {

// One private key of a file: parsed when it was stored in the clear (or came
// from a PKCS#12 file, unlocked while listing), else the encrypted PEM block
// to unlock when the key is used.
struct KeySlot {
  EvpPkeyPtr plain;
  std::string encryptedPem;
};

struct ParsedFile {
  std::vector<X509Ptr> certs;  // in file order
  std::vector<KeySlot> keys;   // in file order
};

// Whether the file holds (or may hold) a private key: a PKCS#12 file always,
// a PEM file when it has a private-key block.
bool HoldsPrivateKey(const std::string& bytes, bool pkcs12);

// PEM: every certificate block, every private-key block. Throws StoreError
// naming `path` when the file is not PEM at all or a block is damaged.
ParsedFile ParsePemFile(const std::string& path, const std::string& bytes);

// PKCS#12: tries an empty passphrase, then asks (three tries); keys come out
// unlocked. Throws PassphraseDeclined when cancelled or wrong three times,
// StoreError when damaged.
ParsedFile ParsePkcs12File(const std::string& path, const std::string& bytes, const PassphraseFn& ask);

// Unlocks an encrypted PEM key with a passphrase; nullptr when it is wrong.
EvpPkeyPtr DecryptPemKey(const std::string& encryptedPem, const std::string& passphrase);

// Holds a passphrase and wipes it when it goes.
class Secret {
 public:
  explicit Secret(std::string s) : s_(std::move(s)) {}
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret();
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

}  // namespace cte::store
