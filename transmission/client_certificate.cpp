#include "transmission/client_certificate.h"

#include <QString>

#include "platform/gui/dialogs.h"
#include "transmission/messages.h"
#include "transmission/personal_store_source.h"

namespace gundabel {

namespace {

CertificateSource* installedSource = nullptr;

// A message box on the calling thread (on standard error where no window
// can be shown); the message also reaches the caller.
void Tell(cte::gui::MsgKind kind, const std::string& message) {
  cte::gui::LibraryMessage(kind, QStringLiteral("Gundabel"), QString::fromStdString(message));
}

}  // namespace

void SetCertificateSourceForTesting(CertificateSource* source) { installedSource = source; }

void AttachClientCertificate(cte::http::OpenRequest& request) {
  CertificateSource& source = installedSource ? *installedSource : PersonalStoreSource();
  CertificateChoice choice = source.Choose();

  std::string refusal;
  cte::gui::MsgKind kind = cte::gui::MsgKind::Information;
  switch (choice.outcome) {
    case CertificateChoice::Outcome::Chosen:
      if (!request.AttachClientCertificate(std::move(choice.identity))) refusal = text::kCertificateNotAttached;
      break;
    case CertificateChoice::Outcome::NoneChosen:
      refusal = text::kNoCertificateChosen;
      break;
    case CertificateChoice::Outcome::Failed:
      refusal = choice.message;
      kind = cte::gui::MsgKind::Error;
      break;
  }
  if (!refusal.empty()) {
    if (!choice.told) Tell(kind, refusal);
    request.Cancel(refusal);
  }

  if (choice.outcome != CertificateChoice::Outcome::Failed && choice.release) {
    try {
      choice.release();
    } catch (const std::exception& e) {
      // The request keeps the certificate it has; only the remembering failed.
      Tell(cte::gui::MsgKind::Error, e.what());
    }
  }
}

}  // namespace gundabel
