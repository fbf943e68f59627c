/*
 * Builds throwaway RSA keys and X.509 certificates with OpenSSL and writes them out as PEM text,
 * PKCS#12 files or plain bytes, and also provides a self-removing temporary folder. Issue builds
 * every certificate; MakeCA just calls it with an empty issuer and CA options. The PEM helpers
 * write into a memory BIO that BioText drains and frees. A failed checked step throws
 * std::runtime_error prefixed "test PKI: ".
 */
#include "tests/support/test_pki.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testpki {

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

// The returned pointer owns the key and frees it with EVP_PKEY_free.
KeyPtr NewRsaKey(int bits) {
  EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
  Check(key != nullptr, "RSA key generation");
  return KeyPtr(key, EVP_PKEY_free);
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Setting the issuer and subject here lets conf strings such as "hash" draw data from the
  // certificates.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Takes ownership of bio: its bytes are copied into the string before it is freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string s(data, static_cast<size_t>(n));
  BIO_free(bio);
  return s;
}

}  // namespace

Identity MakeCA(const std::string& commonName) {
  CertOptions o;
  o.commonName = commonName;
  o.organization = "Teste";
  o.isCA = true;
  o.notAfterDays = 3650;
  return Issue(Identity{}, o);
}

Identity Issue(const Identity& ca, const CertOptions& o) {
  Identity id{nullptr, NewRsaKey(o.rsaBits)};
  X509* cert = X509_new();
  id.cert = X509Ptr(cert, X509_free);
  // Version value 2 is X.509 v3, which the extensions need.
  X509_set_version(cert, 2);
  long serial = o.serial;
  // Serial 0 asks for a random one, masked to 31 bits and made odd so that it is positive and
  // never 0: random bits ending in 0x80000002 give 3.
  if (serial == 0) {
    RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
    serial = (serial & 0x7FFFFFFFL) | 1;
  }
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Days become seconds from now: the default notBeforeDays of -1 starts validity 86400 s in the
  // past, and a negative notAfterDays gives an expired certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert), o.notBeforeDays * 86400L);
  X509_gmtime_adj(X509_getm_notAfter(cert), o.notAfterDays * 86400L);
  // The public key is set before the extensions because the subject key identifier "hash" is
  // computed from it.
  X509_set_pubkey(cert, id.key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
  if (!o.organization.empty())
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(o.organization.c_str()), -1, -1, 0);
  if (!o.commonName.empty())
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(o.commonName.c_str()), -1, -1, 0);
  // With no CA given, the certificate is its own issuer and is signed with its own key.
  X509* issuer = ca.cert ? ca.cert.get() : cert;
  EVP_PKEY* signer = ca.key ? ca.key.get() : id.key.get();
  X509_set_issuer_name(cert, X509_get_subject_name(issuer));
  AddExtension(cert, issuer, NID_basic_constraints, o.isCA ? "critical,CA:TRUE" : "CA:FALSE");
  AddExtension(cert, issuer, NID_subject_key_identifier, "hash");
  if (o.isCA) {
    AddExtension(cert, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert, issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment,nonRepudiation");
    AddExtension(cert, issuer, NID_ext_key_usage, "clientAuth,serverAuth");
  }
  if (!o.dnsNames.empty()) {
    std::string san;
    for (const auto& d : o.dnsNames) san += (san.empty() ? "" : ",") + std::string(d[0] >= '0' && d[0] <= '9' ? "IP:" : "DNS:") + d;
    AddExtension(cert, issuer, NID_subject_alt_name, san);
  }
  Check(X509_sign(cert, signer, EVP_sha256()) > 0, "signing the certificate");
  return id;
}

std::string CertPem(const X509Ptr& cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert.get());
  return BioText(bio);
}

std::string KeyPem(const KeyPtr& key, const std::string& passphrase) {
  BIO* bio = BIO_new(BIO_s_mem());
  // An empty passphrase writes the key unencrypted; otherwise it is written as PKCS#8 encrypted
  // with AES-256-CBC.
  if (passphrase.empty())
    PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  else
    PEM_write_bio_PKCS8PrivateKey(bio, key.get(), EVP_aes_256_cbc(), passphrase.data(),
                                  static_cast<int>(passphrase.size()), nullptr, nullptr);
  return BioText(bio);
}

void WriteFile(const std::string& path, const std::string& bytes, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  Check(fd >= 0, "creating a file");
  // The mode given to open applies only to a new file and is narrowed by the umask, so fchmod sets
  // the exact mode, also on a replaced file.
  Check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "writing a file");
  ::fchmod(fd, mode);
  ::close(fd);
}

void WritePkcs12(const std::string& path, const Identity& id, const std::vector<X509Ptr>& chain,
                 const std::string& passphrase, unsigned mode) {
  STACK_OF(X509)* ca = sk_X509_new_null();
  for (const auto& c : chain) sk_X509_push(ca, c.get());
  PKCS12* p12 = PKCS12_create(passphrase.c_str(), "teste", id.key.get(), id.cert.get(), ca, 0, 0, 0, 0, 0);
  // Frees only the stack; the certificates stay owned by chain.
  sk_X509_free(ca);
  Check(p12 != nullptr, "PKCS#12");
  BIO* bio = BIO_new(BIO_s_mem());
  i2d_PKCS12_bio(bio, p12);
  PKCS12_free(p12);
  WriteFile(path, BioText(bio), mode);
}

TempDir::TempDir(unsigned mode) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/cte-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp rewrites the XXXXXX in place, hence the writable buffer.
  Check(mkdtemp(buf.data()) != nullptr, "temporary folder");
  path_ = buf.data();
  ::chmod(path_.c_str(), mode);
}

TempDir::~TempDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testpki
