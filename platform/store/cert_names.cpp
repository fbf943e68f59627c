#include "platform/store/cert_names.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/err.h>

#include <ctime>

namespace cte::store {

namespace {

// The first entry of `nid` in a name, as UTF-8; "" when absent.
std::string NameField(const X509_NAME* name, int nid) {
  int at = X509_NAME_get_index_by_NID(name, nid, -1);
  if (at < 0) return {};
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
  unsigned char* utf8 = nullptr;
  int n = ASN1_STRING_to_UTF8(&utf8, data);
  if (n < 0) {
    ERR_clear_error();
    return {};
  }
  std::string out(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
  OPENSSL_free(utf8);
  return out;
}

std::chrono::sys_seconds TimeOf(const ASN1_TIME* t) {
  std::tm tm{};
  if (!t || !ASN1_TIME_to_tm(t, &tm)) {
    ERR_clear_error();
    return {};
  }
  return std::chrono::sys_seconds(std::chrono::seconds(timegm(&tm)));
}

// The content octets of the DER INTEGER, as the certificate holds them
// (a leading 00 of a positive serial with its top bit set included).
std::vector<uint8_t> SerialBytes(const ASN1_INTEGER* serial) {
  unsigned char* der = nullptr;
  int n = i2d_ASN1_INTEGER(serial, &der);
  std::vector<uint8_t> out;
  if (n > 2) {
    size_t start = 2;
    if (der[1] & 0x80) start += der[1] & 0x7f;
    if (start < static_cast<size_t>(n)) out.assign(der + start, der + n);
  }
  OPENSSL_free(der);
  return out;
}

}  // namespace

CertEntry DescribeCertificate(X509* cert) {
  CertEntry e;
  e.serial = SerialBytes(X509_get0_serialNumber(cert));
  e.subjectCN = NameField(X509_get_subject_name(cert), NID_commonName);
  e.subjectO = NameField(X509_get_subject_name(cert), NID_organizationName);
  e.issuerCN = NameField(X509_get_issuer_name(cert), NID_commonName);
  e.issuerO = NameField(X509_get_issuer_name(cert), NID_organizationName);
  e.notBefore = TimeOf(X509_get0_notBefore(cert));
  e.notAfter = TimeOf(X509_get0_notAfter(cert));
  return e;
}

}  // namespace cte::store
