// The signing library's way to its certificate: the remembered position, or
// its variant of the picker ("versão 1.001"), over the personal store.
#include <stdexcept>

#include "platform/gui/cert_choice.h"
#include "platform/store/cert_store.h"
#include "signing/signing_form.h"

namespace polvenir {

std::optional<SigningCredential> ChooseFromPersonalStore() {
  auto store = cte::store::CertStore::OpenPersonal(cte::gui::DialogPassphrase());
  cte::gui::CertificateChoice choice = cte::gui::ChooseCertificate(cte::gui::SigningPicker(), store);
  // The choice is remembered however the signing ends, as the picker's
  // closing does.
  struct Remember {
    const cte::gui::CertificateChoice& c;
    ~Remember() {
      try {
        cte::gui::RememberChoice(c);
      } catch (...) {
      }
    }
  } remember{choice};
  if (!choice.accepted) return std::nullopt;
  if (!choice.position) throw std::runtime_error("no certificate was chosen");
  auto cert = store.CertificateAt(*choice.position);
  auto key = store.PrivateKeyAt(*choice.position);  // throws when it has none
  return SigningCredential{std::shared_ptr<X509>(cert.release(), X509_free),
                           std::shared_ptr<EVP_PKEY>(key.release(), EVP_PKEY_free)};
}

}  // namespace polvenir
