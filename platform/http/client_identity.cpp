#include "platform/http/client_identity.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "common/files/regular_file.h"

namespace cte::http {

X509Ptr ShareX509(X509* x) {
  if (x) X509_up_ref(x);
  return X509Ptr(x);
}

EvpPkeyPtr ShareKey(EVP_PKEY* k) {
  if (k) EVP_PKEY_up_ref(k);
  return EvpPkeyPtr(k);
}

bool ClientIdentity::Usable() const {
  return certificate && key && X509_check_private_key(certificate.get(), key.get()) == 1;
}

std::vector<X509Ptr> LoadPemCertificates(const std::string& path) {
  // Read by us before OpenSSL sees it: a FIFO named as the file would hold
  // every exchange, a device would be read without end.
  std::string bytes;
  if (int err = ReadRegularFile(path, bytes, kAuthoritiesSizeLimit)) {
    const std::string file = "O arquivo de autoridades certificadoras " + path;
    if (err == EFBIG) throw std::runtime_error(file + " é maior que " + SizeText(kAuthoritiesSizeLimit));
    if (err == EINVAL || err == EISDIR) throw std::runtime_error(file + " não é um arquivo comum");
    throw std::runtime_error(ReadFailureText(path, err, kAuthoritiesSizeLimit));
  }
  std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())), &BIO_free);
  if (!bio) throw std::bad_alloc();
  std::vector<X509Ptr> certs;
  while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(x);
  ERR_clear_error();  // the read that ends the loop leaves "no start line" behind
  if (certs.empty())
    throw std::runtime_error("O arquivo de autoridades certificadoras " + path + " não contém certificados PEM");
  return certs;
}

std::vector<X509Ptr> ExtraTrustedAuthorities() {
  const char* bundle = std::getenv("CTE_CA_BUNDLE");
  if (!bundle || !*bundle) return {};
  return LoadPemCertificates(bundle);
}

}  // namespace cte::http
