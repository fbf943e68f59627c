#include "transmission/client_certificate.h"

namespace gundabel {

CertificateSource& PersonalStoreSource() {
  struct Unavailable : CertificateSource {
    CertificateChoice Choose() override {
      CertificateChoice c;
      c.outcome = CertificateChoice::Outcome::Failed;
      c.message = "O repositório de certificados ainda não está disponível.";
      return c;
    }
  };
  static Unavailable source;
  return source;
}

}  // namespace gundabel
