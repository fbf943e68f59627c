#include "platform/http/client_identity.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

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
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw std::runtime_error("Não foi possível ler o arquivo de autoridades certificadoras " + path);
  std::vector<X509Ptr> certs;
  while (X509* x = PEM_read_X509(file.get(), nullptr, nullptr, nullptr)) certs.emplace_back(x);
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
