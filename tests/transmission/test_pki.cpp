/*
 * Builds a small certificate hierarchy with OpenSSL. Issue makes a fresh P-256 key and a
 * SHA-256-signed X.509 v3 certificate, either self-signed or signed by another Credential's key.
 * TestPki::Get issues every credential once per process, each authority before what it signs. It
 * also writes the authority to a temporary PEM file owned by a TempFile, which removes the file
 * when the static TestPki is destroyed. Check turns every OpenSSL failure into a
 * std::runtime_error prefixed "test PKI: ".
 */
#include "tests/transmission/test_pki.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace gundabel::testing {

using cte::http::EvpPkeyPtr;
using cte::http::X509Ptr;

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

EvpPkeyPtr NewKey() {
  EvpPkeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for key, signed by issuer (itself when issuer is null).
Credential Issue(const std::string& commonName, const Credential* issuer, bool authority,
                 const std::vector<std::string>& dnsNames) {
  // Function-local static, so certificates get serials 1, 2, 3… in issue order across the whole
  // process.
  static long serial = 1;
  Credential out;
  out.key = NewKey();
  X509Ptr cert(X509_new());
  // The value 2 means X.509 v3, which the extensions added below require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  // Valid from an hour before now until seven days after, so a small clock difference does not
  // make a fresh certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Testes CT-e"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  // With no issuer the certificate names itself as issuer and is signed with its own new key
  // below.
  X509* issuerCert = issuer ? issuer->certificate.get() : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert));
  X509_set_pubkey(cert.get(), out.key.get());
  if (authority) {
    AddExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    // A leaf with DNS names becomes a server certificate; one without any becomes a client
    // certificate.
    AddExtension(cert.get(), issuerCert, NID_ext_key_usage, dnsNames.empty() ? "clientAuth" : "serverAuth");
    std::string san;
    // Joins the names into one subjectAltName value; {"x","y"} gives "DNS:x,DNS:y".
    for (const auto& d : dnsNames) san += (san.empty() ? "DNS:" : ",DNS:") + d;
    if (!san.empty()) AddExtension(cert.get(), issuerCert, NID_subject_alt_name, san);
  }
  EVP_PKEY* signer = issuer ? issuer->key.get() : out.key.get();
  Check(X509_sign(cert.get(), signer, EVP_sha256()) > 0, "signature");
  out.certificate = std::move(cert);
  return out;
}

std::string WritePemFile(X509* cert) {
  // mkstemp replaces the six X's in this buffer, so the buffer holds the real file name returned.
  char path[] = "/tmp/gundabel-test-ca-XXXXXX";
  int fd = mkstemp(path);
  Check(fd >= 0, "temporary file");
  FILE* f = fdopen(fd, "w");
  Check(f && PEM_write_X509(f, cert) == 1, "writing the authority");
  // Closing the stream also closes fd.
  std::fclose(f);
  return path;
}

}  // namespace

TempFile& TempFile::operator=(TempFile&& o) noexcept {
  if (this != &o) {
    // Removes this object's own file before taking the other's path. The moved-from path is left
    // empty, so its destructor removes nothing and no file is removed twice.
    if (!path.empty()) std::remove(path.c_str());
    path = std::exchange(o.path, {});
  }
  return *this;
}

TempFile::~TempFile() {
  if (!path.empty()) std::remove(path.c_str());
}

cte::http::ClientIdentity Credential::Identity() const {
  cte::http::ClientIdentity id;
  id.certificate = cte::http::ShareX509(certificate.get());
  id.key = cte::http::ShareKey(key.get());
  return id;
}

const std::vector<std::string>& EndpointHosts() {
  static const std::vector<std::string> hosts = {
      "homologacao.nfe.fazenda.sp.gov.br", "nfe.fazenda.sp.gov.br", "cte-homologacao.svrs.rs.gov.br",
      "cte.fazenda.pr.gov.br"};
  return hosts;
}

const TestPki& TestPki::Get() {
  // An immediately invoked lambda initializes the static; C++ runs it once, even when the first
  // calls are concurrent.
  static const TestPki pki = [] {
    TestPki p;
    p.authority = Issue("Autoridade de Testes", nullptr, true, {});
    p.strangerAuthority = Issue("Autoridade Desconhecida", nullptr, true, {});
    // The CN is the first endpoint host and the SAN lists them all; untrustedServer has the same
    // names but the stranger's signature.
    p.server = Issue(EndpointHosts()[0], &p.authority, false, EndpointHosts());
    p.untrustedServer = Issue(EndpointHosts()[0], &p.strangerAuthority, false, EndpointHosts());
    p.wrongHostServer = Issue("outro.servidor.test", &p.authority, false, {"outro.servidor.test"});
    p.client = Issue("TRANSPORTADORA TESTE LTDA:12345678000199", &p.authority, false, {});
    // otherKey has a key and no certificate.
    p.otherKey.key = NewKey();
    p.authorityPem = TempFile(WritePemFile(p.authority.certificate.get()));
    return p;
  }();
  return pki;
}

std::string SubjectLine(X509* cert) {
  if (!cert) return "";
  char buf[512];
  // X509_NAME_oneline writes the "/O=…/CN=…" form, cut to fit the 512-byte buffer.
  X509_NAME_oneline(X509_get_subject_name(cert), buf, sizeof buf);
  return buf;
}

}  // namespace gundabel::testing
