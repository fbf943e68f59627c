/*
 * Opens the current user's personal store, unlocked through a dialog passphrase, and lets the
 * picker give a position. It fills a CertificateChoice with that entry's certificate, its chain
 * and its key when the entry has one. Any exception becomes a Failed choice that carries its
 * message.
 */
#include "transmission/personal_store_source.h"

#include <memory>

#include "platform/gui/cert_choice.h"
#include "platform/store/cert_store.h"
#include "transmission/messages.h"

namespace gundabel {

namespace {

class PersonalStore : public CertificateSource {
 public:
  CertificateChoice Choose() override {
    CertificateChoice out;
    try {
      const auto store = cte::store::CertStore::OpenPersonal(cte::gui::DialogPassphrase());
      const cte::gui::CertificateChoice choice = cte::gui::ChooseCertificate(cte::gui::TransmissionPicker(), store);
      // An accepted pick without a position throws kNoCertificateChosen, so it ends as Failed, not
      // NoneChosen.
      if (choice.accepted && !choice.position) throw std::runtime_error(text::kNoCertificateChosen);
      if (choice.accepted) {
        const size_t at = *choice.position;
        out.identity.certificate = store.CertificateAt(at);
        out.identity.chain = store.ChainAt(at);
        // Without a key the certificate cannot be attached: the hook says so.
        if (store.Entries()[at].hasPrivateKey) out.identity.key = store.PrivateKeyAt(at);
        out.outcome = CertificateChoice::Outcome::Chosen;
      } else {
        out.outcome = CertificateChoice::Outcome::NoneChosen;
      }
      // Remembering is put off to the release callback, which stays set only when nothing threw.
      out.release = [choice] { cte::gui::RememberChoice(choice); };
    } catch (const std::exception& e) {
      out = CertificateChoice();
      out.outcome = CertificateChoice::Outcome::Failed;
      out.message = e.what();
      out.told = dynamic_cast<const cte::gui::PassphraseUnanswered*>(&e) != nullptr;
    }
    return out;
  }
};

}  // namespace

CertificateSource& PersonalStoreSource() {
  // One function-local instance, built on first use, is shared by every caller.
  static PersonalStore source;
  return source;
}

}  // namespace gundabel
