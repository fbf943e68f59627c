// The signing library's way to its certificate: the remembered position, or
// its variant of the picker ("versão 1.001"), over the personal store.
#include <stdexcept>

#include "platform/gui/cert_choice.h"
#include "platform/store/cert_store.h"
#include "signing/signing_form.h"

namespace polvenir {

namespace {

std::optional<SigningCredential> Choose() {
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
  const size_t at = *choice.position;
  SigningCredential credential{std::shared_ptr<X509>(store.CertificateAt(at).release(), X509_free), nullptr};
  // A row without a key fails the signing, as its "Não" told the person.
  if (store.Entries()[at].hasPrivateKey)
    credential.privateKey = std::shared_ptr<EVP_PKEY>(store.PrivateKeyAt(at).release(), EVP_PKEY_free);
  return credential;
}

}  // namespace

std::optional<SigningCredential> ChooseFromPersonalStore() {
  // What the store refuses, and a remembered position it may have shifted,
  // are this library's own reasons: the person is told which. A remembered
  // file that names no row fails without a word, as it always has.
  try {
    return Choose();
  } catch (const cte::store::StoreError& e) {
    ShowErrorBox(e.what());
    throw;
  } catch (const cte::gui::ShiftedPositionRefused& e) {
    ShowErrorBox(e.what());
    throw;
  }
}

}  // namespace polvenir
