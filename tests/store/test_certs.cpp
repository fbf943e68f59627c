/*
 * Builds throwaway X.509 certificates and their encodings for the store tests. PoolKey hands out
 * RSA keys that are generated once per index and then shared. MakeCert fills a version-3
 * certificate from CertFields with the pool key the fields name, and signs it with pool key 99, so
 * every certificate made here checks against that one key whatever issuer name it carries. PemOf
 * and PfxOf turn Made pairs into PEM text or PKCS#12 bytes, and the folder and file helpers plus
 * Answers supply what the store reads and asks.
 */
#include "tests/store/test_certs.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

namespace cte::testing {

namespace {

std::string BioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  // The string copies the bytes, so it stays valid after the BIO is freed.
  return std::string(data, static_cast<size_t>(n));
}

// An empty value adds no entry, so clearing both fields gives an empty name.
void AddName(X509_NAME* name, const std::string& cn, const std::string& o) {
  if (!o.empty())
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(o.c_str()), -1, -1, 0);
  if (!cn.empty())
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
}

}  // namespace

store::EvpPkeyPtr PoolKey(int i) {
  static std::mutex m;
  static std::map<int, store::EvpPkeyPtr> pool;
  std::lock_guard lock(m);
  auto& k = pool[i];
  // Generated only the first time an index is asked for, under the lock, so concurrent callers of
  // one index share one key.
  if (!k) k.reset(EVP_RSA_gen(1024));
  // The pool keeps its own reference and the caller gets a second one, so freeing the returned
  // pointer leaves the pooled key alive.
  EVP_PKEY_up_ref(k.get());
  return store::EvpPkeyPtr(k.get());
}

Made MakeCert(const CertFields& entry) {
  Made m{store::X509Ptr(X509_new()), PoolKey(entry.key)};
  X509* x = m.cert.get();
  // The version field is zero-based: 2 means X.509 v3, which the basic constraints extension below
  // needs.
  X509_set_version(x, 2);
  // The serial bytes read big-endian: the default {0x01, 0xA3, 0xFF} becomes 0x01A3FF.
  BIGNUM* bn = BN_bin2bn(entry.serial.data(), static_cast<int>(entry.serial.size()), nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
  BN_free(bn);
  // Offsets are seconds from now; the defaults give validity from a day ago to a year ahead.
  X509_gmtime_adj(X509_getm_notBefore(x), entry.fromSeconds);
  X509_gmtime_adj(X509_getm_notAfter(x), entry.toSeconds);
  AddName(X509_get_subject_name(x), entry.cn, entry.o);
  // The issuer is only a name taken from the fields; no issuer certificate is consulted.
  AddName(X509_get_issuer_name(x), entry.issuerCn, entry.issuerO);
  X509_set_pubkey(x, m.key.get());
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  // An authority gets a critical CA:TRUE, anything else a non-critical CA:FALSE.
  X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints,
                                           entry.authority ? "critical,CA:TRUE" : "CA:FALSE");
  X509_add_ext(x, bc, -1);
  X509_EXTENSION_free(bc);
  store::EvpPkeyPtr signer = PoolKey(99);  // the test authority's key
  X509_sign(x, signer.get(), EVP_sha256());
  return m;
}

std::string PemOf(const std::vector<const Made*>& certs, const std::vector<const Made*>& keys,
                  const std::string& passphrase) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  for (const Made* c : certs) PEM_write_bio_X509(bio.get(), c->cert.get());
  for (const Made* k : keys) {
    // Without a passphrase the key is written unencrypted; with one, as encrypted PKCS#8 keyed by
    // the passphrase bytes.
    if (passphrase.empty())
      PEM_write_bio_PrivateKey(bio.get(), k->key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    else
      PEM_write_bio_PKCS8PrivateKey(bio.get(), k->key.get(), EVP_aes_256_cbc(), passphrase.data(),
                                    static_cast<int>(passphrase.size()), nullptr, nullptr);
  }
  return BioText(bio.get());
}

std::string PfxOf(const Made& leaf, const std::vector<const Made*>& chain, const std::string& passphrase,
                  bool legacy) {
  // The RC2 cipher lives in OpenSSL 3's legacy provider; the retain flag keeps the default
  // provider usable alongside it.
  if (legacy) OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
  STACK_OF(X509)* ca = sk_X509_new_null();
  for (const Made* c : chain) sk_X509_push(ca, c->cert.get());
  // Zero NIDs and zero iteration counts leave PKCS12_create to its own defaults.
  int certNid = legacy ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
  int keyNid = legacy ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
  PKCS12* p12 = PKCS12_create(passphrase.c_str(), "Certificado de teste", leaf.key.get(), leaf.cert.get(), ca,
                              keyNid, certNid, 0, 0, 0);
  // Freeing the stack frees only the stack; the certificates stay owned by their Made.
  sk_X509_free(ca);
  if (!p12) throw std::runtime_error("PKCS12_create failed");
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  i2d_PKCS12_bio(bio.get(), p12);
  PKCS12_free(p12);
  return BioText(bio.get());
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "cte-store-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in the buffer in place, so tmpl then holds the created folder's
  // name.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes, unsigned mode) {
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
  chmod(path.c_str(), mode);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WaitUntilSettled(const std::string& path) {
  struct stat st {};
  // The change time is read once; the loop then waits on the clock alone, polling each millisecond
  // with no upper bound.
  if (stat(path.c_str(), &st) != 0) throw std::runtime_error("stat failed: " + path);
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec)) return;
    usleep(1000);
  }
}

store::PassphraseFn Answers::Fn() {
  // The function captures this, so the Answers must outlive every call. Each prompt is recorded
  // even when the queue is empty, and a queued nullopt cancels just as an empty queue does.
  return [this](const std::string& prompt) -> std::optional<std::string> {
    prompts.push_back(prompt);
    if (queue.empty()) return std::nullopt;
    auto a = queue.front();
    queue.pop_front();
    return a;
  };
}

}  // namespace cte::testing
