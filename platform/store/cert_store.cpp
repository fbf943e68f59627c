/*
 * Gives each CertStore a snapshot of its folder, taken from CurrentSnapshot when the store is
 * opened and shared with other stores of that folder. Every call that takes a position reads the
 * snapshot's listed certificates through Impl::At, which throws StoreError past the end.
 * Certificates, chains and keys are handed out with their reference count raised, so callers own
 * what they get. A key that is not yet usable is unlocked with the passphrase callback kept in
 * Impl, checked against its certificate, then kept unlocked in the shared key.
 */
#include "platform/store/cert_store.h"

#include "platform/store/cert_file.h"
#include "platform/store/store_cache.h"
#include "common/text/quoted_text.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace cte::store {

struct CertStore::Impl {
  // Holding this keeps alive the files that the snapshot's listed pointers point into, for as long
  // as the store lives.
  std::shared_ptr<const StoreSnapshot> snap;
  PassphraseFn ask;

  const StoreSnapshot::Listed& At(size_t position) const;
};

const StoreSnapshot::Listed& CertStore::Impl::At(size_t position) const {
  if (position >= snap->listed.size())
    throw StoreError("Não há certificado na posição " + cte::Thousands(position) + " do repositório \"" +
                     snap->folder + "\" (" + cte::Thousands(snap->listed.size()) + " certificados).");
  return snap->listed[position];
}

std::string PersonalStoreFolder() {
  // An empty CTE_CERT_STORE counts as unset, and XDG_DATA_HOME is used only when absolute: a value
  // such as "data" is passed over.
  if (const char* s = std::getenv("CTE_CERT_STORE"); s && *s) return s;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return std::string(x) + "/cte/MY";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) home = h;
  else if (passwd* pw = getpwuid(geteuid())) home = pw->pw_dir;
  return home + "/.local/share/cte/MY";
}

CertStore CertStore::OpenPersonal(PassphraseFn ask) { return OpenFolder(PersonalStoreFolder(), std::move(ask)); }

CertStore CertStore::OpenFolder(const std::string& folderIn, PassphraseFn ask) {
  std::string folder = folderIn;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  auto impl = std::make_unique<Impl>();
  impl->snap = CurrentSnapshot(folder, ask);
  impl->ask = std::move(ask);
  return CertStore(std::move(impl));
}

CertStore::CertStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CertStore::CertStore(CertStore&&) noexcept = default;
CertStore& CertStore::operator=(CertStore&&) noexcept = default;
CertStore::~CertStore() = default;

const std::string& CertStore::Folder() const { return impl_->snap->folder; }
const std::vector<CertEntry>& CertStore::Entries() const { return impl_->snap->entries; }
const std::vector<std::string>& CertStore::Declined() const { return impl_->snap->declined; }
size_t CertStore::StablePositions() const { return impl_->snap->stablePositions; }

X509Ptr CertStore::CertificateAt(size_t position) const {
  X509* x = impl_->At(position).cert->cert.get();
  // Raising the count before wrapping lets the caller free its handle without freeing the
  // snapshot's certificate.
  X509_up_ref(x);
  return X509Ptr(x);
}

std::vector<X509Ptr> CertStore::ChainAt(size_t position) const {
  std::vector<X509Ptr> out;
  for (const X509Ptr& x : impl_->At(position).file->chain) {
    X509_up_ref(x.get());
    out.emplace_back(x.get());
  }
  return out;
}

EvpPkeyPtr CertStore::PrivateKeyAt(size_t position) const {
  const StoredFile::Cert& item = *impl_->At(position).cert;
  const std::string& file = item.entry.file;
  if (!item.key) throw StoreError("O certificado escolhido (\"" + file + "\") não tem chave privada.");
  // A key in the clear, or one unlocked before: matched to the certificate then.
  if (EvpPkeyPtr key = item.key->Usable()) return key;

  EvpPkeyPtr key;
  std::string prompt = "Senha da chave privada de \"" + file + "\":";
  // At most three answers are tried, and the loop stops as soon as one decrypts the key.
  for (int attempt = 0; attempt < 3 && !key; ++attempt) {
    // A store opened without a callback treats every prompt as cancelled.
    std::optional<std::string> answer = impl_->ask ? impl_->ask(prompt) : std::nullopt;
    if (!answer) throw StoreError("Senha não informada: a chave privada de \"" + file + "\" não foi usada.");
    Secret pass(*answer);
    // The caller's copy is wiped at once, leaving only the Secret to hold the passphrase.
    OPENSSL_cleanse(answer->data(), answer->size());
    key = DecryptPemKey(item.key->EncryptedPem(), pass.str());
    // After a third wrong answer the loop ends with key still empty, so this prompt is never
    // shown.
    prompt = "Senha incorreta. Senha da chave privada de \"" + file + "\":";
  }
  if (!key) throw StoreError("Senha incorreta para a chave privada de \"" + file + "\".");
  if (X509_check_private_key(item.cert.get(), key.get()) != 1) {
    // Clearing the queue leaves no stale OpenSSL error for later calls on this thread.
    ERR_clear_error();
    throw StoreError("A chave privada de \"" + file + "\" não corresponde ao certificado.");
  }
  // Kept while the file is unchanged: the passphrase is asked once.
  return item.key->KeepUnlocked(std::move(key));
}

std::string CertStore::CertificatePemAt(size_t position) const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(bio.get(), impl_->At(position).cert->cert.get());
  char* data = nullptr;
  // The bytes belong to the BIO, so they are copied into the string before the BIO is freed.
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

std::string CertStore::PrivateKeyPemAt(size_t position) const {
  EvpPkeyPtr key = PrivateKeyAt(position);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_secmem()), BIO_free);
  PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

bool IsExpired(const CertEntry& entry, std::chrono::system_clock::time_point now) {
  // A certificate still counts as valid at its exact notAfter second and expires only after it.
  return now > entry.notAfter;
}

}  // namespace cte::store
