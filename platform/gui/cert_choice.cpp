#include "platform/gui/cert_choice.h"

#include "platform/gui/dialogs.h"
#include "platform/store/remembered.h"
#include "platform/store/store_advice.h"
#include "common/text/quoted_text.h"

#include <QGuiApplication>
#include <openssl/crypto.h>

#include <string_view>

namespace cte::gui {

namespace {

// The file's name alone, as a person knows it.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// What a host that cannot show the picker does instead; with no
// certificate in the store, first how to put one there.
std::string RememberInstead(const store::CertStore& store) {
  const std::string first =
      store.Count() == 0 ? store::EmptyStoreAdvice(store.Folder(), store::PasswordWindow::kNone) + "\n\n" : "";
  return first + "Sem janela, um certificado só é usado se estiver lembrado: grave a posição dele na lista da pasta \"" +
         store.Folder() + "\" (0 para o primeiro) no arquivo \"" + store::RememberedCertificatePath() +
         "\", como faz a opção \"Usar este certificado como padrão e não perguntar novamente\" do seletor.";
}

}  // namespace

CertificateChoice ChooseCertificate(const PickerVariant& variant, const store::CertStore& store) {
  CertificateChoice choice;
  choice.libraryName = variant.libraryName;
  if (!store.Declined().empty()) {
    choice.declinedFile = store.Declined().front();
    choice.stablePositions = store.StablePositions();
  }
  // An empty store's advice depends on whether a window could ask a .pfx's
  // password. Looked at only then: the call fails, and its box asks the same.
  const store::PasswordWindow window = store.Count() == 0 && !EnsureGuiAvailable().empty()
                                           ? store::PasswordWindow::kNone
                                           : store::PasswordWindow::kShown;
  store::RememberedCertificate remembered = store::ReadRememberedCertificate(store.Count(), store.Folder(), window);
  if (remembered.exists) {
    // As if the picker had closed with OK on that row, without a window: no
    // expiry check, and the file is not written again. A position the file
    // left out may have shifted would name another certificate.
    const bool shifted = remembered.value && *remembered.value >= 0 &&
                         static_cast<size_t>(*remembered.value) >= choice.stablePositions;
    if (shifted)
      throw ShiftedPositionRefused("O certificado lembrado no arquivo \"" + store::RememberedCertificatePath() +
                                   "\" (posição " + cte::Thousands(static_cast<uint64_t>(*remembered.value)) +
                                   ") não pode ser usado sem a senha de \"" + BaseName(choice.declinedFile) +
                                   "\": sem os certificados desse arquivo, a posição indicaria outro certificado.");
    if (!remembered.position) throw ChoiceError(remembered.problem);
    choice.accepted = true;
    choice.remembered = true;
    choice.position = remembered.position;
    return choice;
  }
  if (std::string why = EnsureGuiAvailable(); !why.empty()) throw ChoiceError(why + " " + RememberInstead(store));
  TfrmSelWinCert picker(variant, store.Entries(), store.Folder());
  const QString told = QString::fromStdString(
      "Um certificado deve ser escolhido na janela \"Selecione um Certificado...\", aberta onde ninguém a vê "
      "(plataforma \"" + QGuiApplication::platformName().toStdString() + "\" do Qt); sem escolha em " +
      cte::Thousands(kUnansweredWindowBound.count()) + " segundos ela se fecha, como se cancelada. " +
      RememberInstead(store));
  choice.accepted = ExecAnsweredInTime(picker, told) == QDialog::Accepted;
  choice.position = picker.SelectedPosition();
  choice.rememberTicked = picker.RememberTicked();
  return choice;
}

void RememberChoice(const CertificateChoice& choice) {
  if (!choice.rememberTicked || !choice.position) return;
  if (*choice.position >= choice.stablePositions) {
    // Once the declined file is read again its certificates come back
    // before this row, and the position would name another certificate.
    const std::string why = "O certificado escolhido não foi guardado como padrão: sem a senha de \"" +
                            BaseName(choice.declinedFile) + "\", a posição dele na lista pode mudar.";
    LibraryMessage(MsgKind::Warning, QString::fromUtf8(choice.libraryName), QString::fromStdString(why));
    return;
  }
  store::WriteRememberedCertificate(*choice.position);
}

store::PassphraseFn DialogPassphrase() {
  return [](const std::string& prompt) -> std::optional<std::string> {
    // The prompt names the password and its file ("Senha da chave privada
    // de "...":"), as the window would; after a wrong one it says so first.
    const std::string_view wrong = "Senha incorreta. ";
    std::string needed = prompt.substr(prompt.starts_with(wrong) ? wrong.size() : 0);
    if (needed.ends_with(':')) needed.pop_back();
    if (!needed.empty() && needed[0] >= 'A' && needed[0] <= 'Z') needed[0] = static_cast<char>(needed[0] - 'A' + 'a');
    if (std::string why = EnsureGuiAvailable(); !why.empty())
      throw ChoiceError("É preciso digitar a " + needed + ", e uma senha só é digitada numa janela. " + why + " " +
                        kNoPasswordWithoutWindows);
    UnansweredWindows unanswered;
    std::optional<QString> typed = CurrentDialogs().Passphrase(nullptr, QString::fromStdString(prompt));
    if (!typed && unanswered.Any())
      throw PassphraseUnanswered("Ninguém digitou a " + needed + " em " + cte::Thousands(kUnansweredWindowBound.count()) +
                                 " segundos, na janela aberta onde ninguém a vê. " + kNoPasswordWithoutWindows);
    if (!typed) return std::nullopt;
    QByteArray utf8 = typed->toUtf8();
    std::string out(utf8.constData(), static_cast<size_t>(utf8.size()));
    typed->fill(QChar(0));
    OPENSSL_cleanse(utf8.data(), static_cast<size_t>(utf8.size()));
    return out;
  };
}

}  // namespace cte::gui
