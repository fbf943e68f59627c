#include "platform/gui/cert_choice.h"

#include "platform/gui/dialogs.h"
#include "platform/store/remembered.h"

#include <openssl/crypto.h>

namespace cte::gui {

CertificateChoice ChooseCertificate(const PickerVariant& variant, const store::CertStore& store) {
  CertificateChoice choice;
  store::RememberedCertificate remembered = store::ReadRememberedCertificate(store.Count());
  if (remembered.exists) {
    // As if the picker had closed with OK on that row, without a window: no
    // expiry check, and the file is not written again.
    if (!remembered.position) throw ChoiceError(remembered.problem);
    choice.accepted = true;
    choice.remembered = true;
    choice.position = remembered.position;
    return choice;
  }
  if (std::string why = EnsureGuiAvailable(); !why.empty()) throw ChoiceError(why);
  TfrmSelWinCert picker(variant, store.Entries());
  choice.accepted = picker.exec() == QDialog::Accepted;
  choice.position = picker.SelectedPosition();
  choice.rememberTicked = picker.RememberTicked();
  return choice;
}

void RememberChoice(const CertificateChoice& choice) {
  if (choice.rememberTicked && choice.position) store::WriteRememberedCertificate(*choice.position);
}

store::PassphraseFn DialogPassphrase() {
  return [](const std::string& prompt) -> std::optional<std::string> {
    if (std::string why = EnsureGuiAvailable(); !why.empty()) throw ChoiceError(why);
    std::optional<QString> typed = CurrentDialogs().Passphrase(nullptr, QString::fromStdString(prompt));
    if (!typed) return std::nullopt;
    QByteArray utf8 = typed->toUtf8();
    std::string out(utf8.constData(), static_cast<size_t>(utf8.size()));
    typed->fill(QChar(0));
    OPENSSL_cleanse(utf8.data(), static_cast<size_t>(utf8.size()));
    return out;
  };
}

}  // namespace cte::gui
