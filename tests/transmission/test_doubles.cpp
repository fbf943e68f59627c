/*
 * Implements the two test doubles. RecordingDialogs keeps each message box's kind and text in
 * `shown` and always answers Ok. ScriptedSource builds a CertificateChoice from the shared TestPki
 * according to `answer`, counting calls in `asked` and, through the release callback it hands out,
 * releases in `released`.
 */
#include "tests/transmission/test_doubles.h"

#include "tests/transmission/test_pki.h"

namespace gundabel::testing {

cte::gui::MsgResult RecordingDialogs::Message(QWidget*, cte::gui::MsgKind kind, const QString&, const QString& text,
                                              cte::gui::MsgButtons) {
  shown.push_back({kind, text.toStdString()});
  return cte::gui::MsgResult::Ok;
}

CertificateChoice ScriptedSource::Choose() {
  ++asked;
  const TestPki& pki = TestPki::Get();
  CertificateChoice c;
  // Every answer but Failure carries this callback, so a test can compare `released` with `asked`;
  // Failure clears it below.
  c.release = [this] { ++released; };
  switch (answer) {
    case Answer::Client:
      c.outcome = CertificateChoice::Outcome::Chosen;
      c.identity = pki.client.Identity();
      break;
    case Answer::ClientWithoutKey:
      c.outcome = CertificateChoice::Outcome::Chosen;
      // Only the certificate is set; the identity's key is left as default-constructed.
      c.identity.certificate = cte::http::ShareX509(pki.client.certificate.get());
      break;
    case Answer::ClientWithOtherKey:
      c.outcome = CertificateChoice::Outcome::Chosen;
      c.identity.certificate = cte::http::ShareX509(pki.client.certificate.get());
      // The client certificate paired with otherKey, a key that does not match it.
      c.identity.key = cte::http::ShareKey(pki.otherKey.key.get());
      break;
    case Answer::NoneChosen:
      c.outcome = CertificateChoice::Outcome::NoneChosen;
      break;
    case Answer::Failure:
      c.outcome = CertificateChoice::Outcome::Failed;
      c.message = failure;
      c.release = nullptr;
      break;
  }
  return c;
}

}  // namespace gundabel::testing
