/*
 * Turns the bytes of one PEM or PKCS#12 file into certificates and private keys held by owning
 * OpenSSL pointers, and reports each failure as a StoreError or PassphraseDeclined naming the
 * path. PEM blocks are read one after another until the input ends. Keys stored in the clear are
 * parsed at once, while encrypted ones are kept as PEM text for DecryptPemKey. PKCS#12 files are
 * tried with an empty and an absent passphrase before the ask callback is used. OpenSSL's error
 * queue is cleared after failures so that later calls do not see stale errors.
 */
#include "platform/store/cert_file.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>

#include <cstring>
#include <mutex>

namespace cte::store {

Secret::~Secret() {
  // The bytes are overwritten before the string releases its buffer.
  if (!s_.empty()) OPENSSL_cleanse(s_.data(), s_.size());
}

namespace {

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

BioPtr MemoryBio(const std::string& bytes) {
  // BIO_new_mem_buf reads the string's buffer without copying it, so bytes must outlive the
  // returned BIO.
  return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

bool EndsWith(const char* s, const char* tail) {
  size_t a = std::strlen(s), b = std::strlen(tail);
  return a >= b && std::strcmp(s + a - b, tail) == 0;
}

// The pem_password_cb for a passphrase we already hold; never prompts.
int GivenPassphrase(char* buf, int size, int, void* u) {
  const auto* pass = static_cast<const std::string*>(u);
  // Returning -1 when there is no passphrase or it does not fit in size bytes makes OpenSSL fail
  // the read instead of prompting. An empty string supplies zero bytes.
  if (!pass || static_cast<int>(pass->size()) > size) return -1;
  std::memcpy(buf, pass->data(), pass->size());
  return static_cast<int>(pass->size());
}

// Files made by older Windows versions encrypt with RC2-40 or 3DES-era
// algorithms that OpenSSL 3 keeps in its legacy provider. Loading it keeps
// the default provider as fallback, so nothing else changes for the host.
void EnsureLegacyAlgorithms() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A failed load is not fatal; its error is discarded, and only files that need legacy
    // algorithms will fail later.
    OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    ERR_clear_error();
  });
}

}  // namespace

bool HoldsPrivateKey(const std::string& bytes, bool pkcs12) {
  // The marker matches "PRIVATE KEY", "RSA PRIVATE KEY" and "ENCRYPTED PRIVATE KEY" headers alike.
  return pkcs12 || bytes.find("PRIVATE KEY-----") != std::string::npos;
}

ParsedFile ParsePemFile(const std::string& path, const std::string& bytes) {
  ParsedFile out;
  BioPtr bio = MemoryBio(bytes);
  bool anyBlock = false;
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    ERR_clear_error();
    if (!PEM_read_bio(bio.get(), &name, &header, &data, &len)) {
      unsigned long err = ERR_peek_last_error();
      ERR_clear_error();
      // With two blocks, the third read fails with no start line after anyBlock was set, which is
      // the normal end. The same failure before any block means the file is not PEM.
      if (ERR_GET_REASON(err) == PEM_R_NO_START_LINE && anyBlock) break;
      // What a conversion that failed leaves, openssl's -out made first.
      if (bytes.empty())
        throw StoreError("O arquivo \"" + path + "\" está vazio, sem nenhum certificado, como o deixa uma conversão "
                         "de .pfx que falhou (a de um .pfx de um Windows mais antigo pelo openssl sem -legacy, por "
                         "exemplo). Apague-o e converta o .pfx de novo.");
      if (ERR_GET_REASON(err) == PEM_R_NO_START_LINE)
        throw StoreError("O arquivo \"" + path + "\" não contém certificados no formato PEM.");
      throw StoreError("O arquivo \"" + path + "\" tem um bloco PEM danificado.");
    }
    anyBlock = true;
    bool damaged = false;
    if (std::strcmp(name, "CERTIFICATE") == 0 || std::strcmp(name, "X509 CERTIFICATE") == 0 ||
        std::strcmp(name, "TRUSTED CERTIFICATE") == 0) {
      const unsigned char* p = data;
      // A trusted certificate carries trust settings after the certificate, which only the AUX
      // reader accepts.
      X509* x = std::strcmp(name, "TRUSTED CERTIFICATE") == 0 ? d2i_X509_AUX(nullptr, &p, len)
                                                              : d2i_X509(nullptr, &p, len);
      if (x) out.certs.emplace_back(x);
      else damaged = true;
    } else if (EndsWith(name, "PRIVATE KEY")) {
      // PKCS#8 encryption shows in the block name, while the traditional form shows it in a
      // Proc-Type header.
      bool encrypted = std::strcmp(name, "ENCRYPTED PRIVATE KEY") == 0 ||
                       (header && std::strstr(header, "ENCRYPTED") != nullptr);
      // Back to one PEM block, so OpenSSL's own key reader handles every kind.
      BioPtr block(BIO_new(BIO_s_secmem()));
      PEM_write_bio(block.get(), name, header, data, len);
      KeySlot slot;
      if (encrypted) {
        char* text = nullptr;
        long n = BIO_get_mem_data(block.get(), &text);
        slot.encryptedPem.assign(text, static_cast<size_t>(n));
      } else {
        std::string none;
        // An empty passphrase through GivenPassphrase keeps a clear key from ever causing a
        // prompt.
        slot.plain.reset(PEM_read_bio_PrivateKey(block.get(), nullptr, GivenPassphrase, &none));
        if (!slot.plain) damaged = true;
      }
      if (!damaged) out.keys.push_back(std::move(slot));
    }
    OPENSSL_free(name);
    OPENSSL_free(header);
    // The decoded block may be key material, so it is wiped before it is freed.
    OPENSSL_clear_free(data, static_cast<size_t>(len));
    if (damaged) {
      ERR_clear_error();
      throw StoreError("O arquivo \"" + path + "\" tem um certificado ou chave danificado.");
    }
  }
  return out;
}

ParsedFile ParsePkcs12File(const std::string& path, const std::string& bytes, const PassphraseFn& ask) {
  EnsureLegacyAlgorithms();
  BioPtr bio = MemoryBio(bytes);
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12_bio(bio.get(), nullptr), PKCS12_free);
  if (!p12) {
    ERR_clear_error();
    throw StoreError("O arquivo \"" + path + "\" não é um arquivo PKCS#12 (.pfx/.p12) válido.");
  }

  auto tryParse = [&](const char* pass, ParsedFile& out) {
    // The MAC is verified first. A null pass with length 0 and "" with length -1 (strlen) test an
    // absent and an empty password, which tools write differently.
    if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), pass, pass ? -1 : 0)) {
      ERR_clear_error();
      return false;
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    if (!PKCS12_parse(p12.get(), pass, &key, &cert, &ca)) {
      ERR_clear_error();
      return false;
    }
    if (cert) out.certs.emplace_back(cert);
    for (int i = 0; i < sk_X509_num(ca); ++i) out.certs.emplace_back(sk_X509_value(ca, i));
    // sk_X509_num of a null stack is -1, so the loop does not run when there are no extra
    // certificates.
    sk_X509_free(ca);  // the certificates now belong to out
    if (key) out.keys.push_back(KeySlot{EvpPkeyPtr(key), {}});
    return true;
  };

  ParsedFile out;
  // The person is asked only when both the empty and the absent passphrase fail.
  if (tryParse("", out) || tryParse(nullptr, out)) return out;
  std::string prompt = "Senha do certificado \"" + path + "\":";
  // Wrong, wrong, then cancel throws the cancel error. Three wrong answers end the loop and throw
  // the error below.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::optional<std::string> answer = ask ? ask(prompt) : std::nullopt;
    if (!answer) throw PassphraseDeclined("Senha não informada: o certificado \"" + path + "\" não pode ser lido.");
    Secret pass(*answer);
    // The answer's own copy is wiped here; Secret wipes its copy when each try ends.
    OPENSSL_cleanse(answer->data(), answer->size());
    if (tryParse(pass.str().c_str(), out)) return out;
    prompt = "Senha incorreta. Senha do certificado \"" + path + "\":";
  }
  throw PassphraseDeclined("Senha incorreta para o certificado \"" + path + "\".");
}

EvpPkeyPtr DecryptPemKey(const std::string& encryptedPem, const std::string& passphrase) {
  BioPtr bio = MemoryBio(encryptedPem);
  EvpPkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, GivenPassphrase,
                                         const_cast<std::string*>(&passphrase)));
  // Errors are cleared whether or not the key was read; a null result is the only signal of a
  // wrong passphrase.
  ERR_clear_error();
  return key;
}

}  // namespace cte::store
