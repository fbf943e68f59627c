// Stand-ins the transmission tests install through the C++ seams: message
// boxes that are recorded instead of shown, and a certificate source that
// answers as the test says and counts how often it was asked.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/dialogs.h"
#include "transmission/client_certificate.h"

namespace gundabel::testing {

class RecordingDialogs : public cte::gui::Dialogs {
 public:
  struct Shown {
    cte::gui::MsgKind kind;
    std::string text;
  };
  std::vector<Shown> shown;

  cte::gui::MsgResult Message(QWidget*, cte::gui::MsgKind kind, const QString&, const QString& text,
                              cte::gui::MsgButtons) override;
  QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  std::optional<QString> Passphrase(QWidget*, const QString&) override { return std::nullopt; }
  bool OpenUrl(const QString&) override { return false; }
};

class ScriptedSource : public CertificateSource {
 public:
  enum class Answer { Client, ClientWithoutKey, ClientWithOtherKey, NoneChosen, Failure };
  Answer answer = Answer::Client;
  std::string failure = "O arquivo DefCertificado.res indica um certificado que não existe.";
  int asked = 0;
  int released = 0;

  CertificateChoice Choose() override;
};

}  // namespace gundabel::testing
