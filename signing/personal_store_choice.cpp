// The signing library's way to its certificate: the remembered position, or
// its variant of the picker ("versão 1.001"), over the personal store.
#include <stdexcept>

#include "common/text/quoted_text.h"
#include "platform/gui/cert_choice.h"
#include "platform/store/cert_store.h"
#include "platform/store/remembered.h"
#include "signing/signing_refusals.h"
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
  if (!choice.position) throw cte::gui::ChoiceError(RefusalText(Refusal::kNoCertificateChosen));
  const size_t at = *choice.position;
  // A row without a key cannot sign. Its "Não" is not seen where the
  // position was remembered, so the person is told in every case.
  if (!store.Entries()[at].hasPrivateKey) {
    const cte::store::CertEntry& entry = store.Entries()[at];
    const std::string_view name = entry.subjectCN.empty() ? entry.subjectO : entry.subjectCN;
    throw cte::gui::ChoiceError(
        choice.remembered
            ? RefusalText(Refusal::kRememberedWithoutKey,
                          {Words("arquivo", cte::store::RememberedCertificatePath()),
                           Words("posicao", cte::Thousands(at)), Quoted("nome", name), Words("pasta", store.Folder())})
            : RefusalText(Refusal::kChosenWithoutKey, {Quoted("nome", name), Words("pasta", store.Folder())}));
  }
  SigningCredential credential{std::shared_ptr<X509>(store.CertificateAt(at).release(), X509_free), nullptr};
  credential.privateKey = std::shared_ptr<EVP_PKEY>(store.PrivateKeyAt(at).release(), EVP_PKEY_free);
  return credential;
}

}  // namespace

std::optional<SigningCredential> ChooseFromPersonalStore() {
  // What the store refuses, and why no certificate could be chosen or used
  // (no window to choose in, a remembered file that names no row or a
  // position it may have shifted, a certificate without its key), are this
  // library's own reasons: the person, or the host's standard error, is told
  // which.
  try {
    return Choose();
  } catch (const cte::gui::PassphraseUnanswered&) {
    throw;  // its window's line said why; a box now would only wait again
  } catch (const cte::store::StoreError& e) {
    ShowErrorBox(e.what());
    throw;
  } catch (const cte::gui::ChoiceError& e) {
    ShowErrorBox(e.what());
    throw;
  }
}

}  // namespace polvenir
