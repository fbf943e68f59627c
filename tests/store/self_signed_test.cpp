// A self-signed certificate as `openssl req -x509` makes it (CA:TRUE) is a
// certificate of its own in every form a person may store it: listed with
// its key, and it signs a CT-e through the signing library's store path,
// checked by xmlsec1. An encrypted key is asked for once for two signings.
// A .pfx whose password is cancelled or wrong three times is left out of the
// picker and the other certificate signs; with nothing else in the store the
// signing fails and says why. Where the store stops a signing for a reason
// of its own, the real error box tells the person which.
#include "platform/gui/cert_choice.h"
#include "platform/gui/cert_picker.h"
#include "platform/gui/dialogs.h"
#include "platform/hostdir.h"
#include "platform/store/cert_store.h"
#include "signing/signing_form.h"
#include "tests/gui/fake_dialogs.h"
#include "tests/store/test_certs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace {

using cte::testing::ReadFile;
using cte::testing::TempDir;
using cte::testing::WriteFile;

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

const char* const kCte =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
    "<infCte versao=\"3.00\" Id=\"CTe35261211222333000181570010000001231123456788\"><ide><cUF>35</cUF>"
    "</ide></infCte></CTe>";

class SelfSigned : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    made = new TempDir;
    const std::string d = made->path();
    ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/O=Transportes/CN=AUTOASSINADA LTDA' "
                  "-keyout " + d + "/key.pem -out " + d + "/cert.pem"), 0);
    ASSERT_EQ(Shell("openssl pkey -in " + d + "/key.pem -aes256 -passout pass:segredo -out " + d + "/enc.pem"), 0);
    ASSERT_EQ(Shell("openssl pkcs12 -export -in " + d + "/cert.pem -inkey " + d + "/key.pem -passout pass:segredo -out " +
                  d + "/a.pfx"), 0);
    ASSERT_EQ(Shell("openssl x509 -in " + d + "/cert.pem -noout -ext basicConstraints | grep -q CA:TRUE"), 0);
    ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/O=Transportes/CN=SEGUNDA LTDA' "
                  "-keyout " + d + "/key2.pem -out " + d + "/cert2.pem"), 0);
  }
  static void TearDownTestSuite() { delete made; }

  void SetUp() override {
    ASSERT_EQ(chmod(store.path().c_str(), 0700), 0);
    setenv("CTE_CERT_STORE", store.path().c_str(), 1);
    cte::SetHostProgramFolderForTesting(host.path());
    WriteFile(host / "DefCertificado.res", "0\r\n", 0644);
  }
  void TearDown() override {
    cte::SetHostProgramFolderForTesting("");
    unsetenv("CTE_CERT_STORE");
  }

  // Signs a fresh document through the store path; true when xmlsec1 verifies
  // it against the certificate itself.
  bool SignsAndVerifies(const std::string& cert = "cert.pem") {
    const std::string doc = host / "cte.xml";
    WriteFile(doc, kCte, 0644);
    polvenir::TfrmMain form;
    if (form.SignFile(doc) != 0) return false;
    return Shell("xmlsec1 --verify --trusted-pem " + *made / cert +
               " --id-attr:Id http://www.portalfiscal.inf.br/cte:infCte " + doc) == 0;
  }

  static inline TempDir* made = nullptr;
  TempDir store, host;
  cte::gui::testing::FakeDialogs dialogs;  // installs itself for the test
};

TEST_F(SelfSigned, ListedWithItsKeyAndSignsInEachForm) {
  const std::string cert = ReadFile(*made / "cert.pem");
  struct Case {
    const char* form;
    const char* file;
    std::string bytes;
    int asked;  // passphrases asked for the listing and two signings
  } cases[] = {
      {"PEM, key in the clear", "a.pem", cert + ReadFile(*made / "key.pem"), 0},
      {"PEM, encrypted key", "b.pem", cert + ReadFile(*made / "enc.pem"), 1},
      {".pfx", "c.pfx", ReadFile(*made / "a.pfx"), 1},
  };
  dialogs.passphraseAnswer = "segredo";
  for (const Case& c : cases) {
    for (const char* name : {"a.pem", "b.pem", "c.pfx"}) unlink((store / name).c_str());
    WriteFile(store / c.file, c.bytes);
    dialogs.passphrasesAsked = 0;

    cte::store::CertStore s = cte::store::CertStore::OpenPersonal(cte::gui::DialogPassphrase());
    ASSERT_EQ(s.Count(), 1u) << c.form;
    EXPECT_EQ(s.Entries()[0].subjectCN, "AUTOASSINADA LTDA") << c.form;
    EXPECT_TRUE(s.Entries()[0].hasPrivateKey) << c.form;
    EXPECT_TRUE(s.ChainAt(0).empty()) << c.form;

    EXPECT_TRUE(SignsAndVerifies()) << c.form;
    EXPECT_TRUE(SignsAndVerifies()) << c.form;
    EXPECT_EQ(dialogs.passphrasesAsked, c.asked) << c.form;
    EXPECT_TRUE(dialogs.messages.empty()) << c.form;
  }
}

// Chooses the only row of the picker once it shows; records what it listed.
struct PickOnlyRow {
  bool shown = false;
  std::vector<std::string> listed;
  PickOnlyRow() {
    QTimer::singleShot(0, [this] {
      auto* f = qobject_cast<cte::gui::TfrmSelWinCert*>(QApplication::activeModalWidget());
      if (!f) return;
      shown = true;
      for (int i = 0; i < f->lvCerificates->topLevelItemCount(); ++i)
        listed.push_back(f->lvCerificates->topLevelItem(i)->text(1).toStdString());
      f->SelectRow(0);
      f->btnOK->click();
    });
  }
};

// OK in the picker with no row chosen signs nothing, and says so.
TEST_F(SelfSigned, OkWithNoRowChosenIsToldAndSignsNothing) {
  WriteFile(store / "a.pem", ReadFile(*made / "cert.pem") + ReadFile(*made / "key.pem"));
  unlink((host / "DefCertificado.res").c_str());
  const std::string doc = host / "cte.xml";
  WriteFile(doc, kCte, 0644);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<cte::gui::TfrmSelWinCert*>(QApplication::activeModalWidget());
    if (!f) return;
    shown = true;
    f->lvCerificates->clearSelection();
    f->lvCerificates->setCurrentItem(nullptr);
    f->btnOK->click();
  });
  polvenir::TfrmMain form;
  EXPECT_EQ(form.SignFile(doc), -1);
  EXPECT_TRUE(shown);
  EXPECT_EQ(ReadFile(doc), kCte);
  // The picker's expiry check, which has no row to test, then the signing.
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].text, "Erro ao testar data de validade do certificado selecionado.");
  EXPECT_EQ(dialogs.messages[1].text.toStdString(),
            "Error: Nenhum certificado foi escolhido na lista, e o documento não foi assinado. Assine de novo e "
            "escolha um certificado na lista antes de clicar em OK.");
}

// A certificate without its private key, chosen in the picker or
// remembered, signs nothing, and the box says what to do about the key:
// the document is sound, and generating it again would not help.
TEST_F(SelfSigned, ACertificateWithoutItsKeyIsToldToBringItsKey) {
  WriteFile(store / "a.pem", ReadFile(*made / "cert.pem"));
  const std::string bringTheKey = " e não pode assinar. Ponha na pasta de certificados o arquivo do certificado com a "
                                  "sua chave (o .pfx, ou um .pem com a chave) ou escolha outro certificado.";
  struct Case {
    const char* how;
    const char* remembered;  // nullptr: none, the picker is answered
    std::string box;
  } cases[] = {
      {"chosen in the picker", nullptr,
       "Error: O certificado escolhido (\"AUTOASSINADA LTDA\") não tem chave privada na pasta de certificados \"" +
           store.path() + "\"" + bringTheKey},
      {"remembered", "0",
       "Error: O certificado lembrado no arquivo \"" + host / "DefCertificado.res" + "\" (posição 0, \"AUTOASSINADA "
       "LTDA\") não tem chave privada na pasta de certificados \"" + store.path() + "\"" + bringTheKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    unlink((host / "DefCertificado.res").c_str());
    if (c.remembered) WriteFile(host / "DefCertificado.res", std::string(c.remembered) + "\r\n", 0644);
    const std::string doc = host / "cte.xml";
    WriteFile(doc, kCte, 0644);
    dialogs.messages.clear();
    PickOnlyRow picker;
    polvenir::TfrmMain form;
    EXPECT_EQ(form.SignFile(doc), -1);
    QApplication::processEvents();
    EXPECT_EQ(picker.shown, c.remembered == nullptr);
    EXPECT_EQ(picker.listed, picker.shown ? std::vector<std::string>{"AUTOASSINADA LTDA"} : std::vector<std::string>{});
    EXPECT_EQ(ReadFile(doc), kCte);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, cte::gui::MsgKind::Error);
    EXPECT_EQ(dialogs.messages[0].text.toStdString(), c.box);
  }
}

// Cancelled or answered wrongly three times, a .pfx's password keeps that
// file out of the listing and the other certificate is offered and signs.
TEST_F(SelfSigned, DeclinedPfxPasswordSkipsThatFileAndTheOtherCertificateSigns) {
  unlink((host / "DefCertificado.res").c_str());
  const std::string pfx = store / "a.pfx";
  struct Case {
    const char* what;
    std::optional<QString> answer;  // every prompt's
    int promptsPerListing;
    std::string alone;              // the box when nothing else is left
  } cases[] = {
      {"cancelled", std::nullopt, 1, "Error: Senha não informada: o certificado \"" + pfx + "\" não pode ser lido."},
      {"wrong three times", QString("errada"), 3, "Error: Senha incorreta para o certificado \"" + pfx + "\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(pfx, ReadFile(*made / "a.pfx"));
    WriteFile(store / "b.pem", ReadFile(*made / "cert2.pem") + ReadFile(*made / "key2.pem"));
    dialogs.passphraseAnswer = c.answer;
    dialogs.passphrasesAsked = 0;
    dialogs.messages.clear();
    for (int signing = 1; signing <= 2; ++signing) {
      PickOnlyRow picker;
      EXPECT_TRUE(SignsAndVerifies("cert2.pem")) << signing;
      EXPECT_TRUE(picker.shown) << signing;
      EXPECT_EQ(picker.listed, std::vector<std::string>{"SEGUNDA LTDA"}) << signing;
      EXPECT_EQ(dialogs.passphrasesAsked, signing * c.promptsPerListing);  // the refusal is not remembered
    }
    EXPECT_TRUE(dialogs.messages.empty());

    // With only the .pfx nothing is left: the signing fails without the
    // picker, and says why.
    unlink((store / "b.pem").c_str());
    const std::string doc = host / "cte.xml";
    WriteFile(doc, kCte, 0644);
    PickOnlyRow picker;
    polvenir::TfrmMain form;
    EXPECT_EQ(form.SignFile(doc), -1);
    QApplication::processEvents();
    EXPECT_FALSE(picker.shown);
    EXPECT_EQ(ReadFile(doc), kCte);
    EXPECT_EQ(dialogs.passphrasesAsked, 3 * c.promptsPerListing);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    if (dialogs.messages.empty()) continue;
    EXPECT_EQ(dialogs.messages[0].kind, cte::gui::MsgKind::Error);
    EXPECT_EQ(dialogs.messages[0].text.toStdString(), c.alone);
  }
}

// Answers the real windows of a signing as a person at the screen would:
// passwords from a list (cancelled when it runs out), the picker's first
// row, and every message box read and closed.
class AtTheScreen : public QObject {
 public:
  explicit AtTheScreen(std::deque<QString> passwords) : passwords_(std::move(passwords)) {
    poll_.callOnTimeout(this, &AtTheScreen::Answer);
    poll_.start(10);
  }
  std::vector<std::pair<QMessageBox::Icon, QString>> boxes;  // icon, title + "|" + text
  int passwordsAsked = 0;
  bool pickerShown = false;

 private:
  void Answer() {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      boxes.emplace_back(box->icon(), box->windowTitle() + "|" + box->text());
      box->accept();
    } else if (auto* input = qobject_cast<QInputDialog*>(w)) {
      ++passwordsAsked;
      if (passwords_.empty()) {
        input->reject();
        return;
      }
      input->setTextValue(passwords_.front());
      passwords_.pop_front();
      input->accept();
    } else if (auto* picker = qobject_cast<cte::gui::TfrmSelWinCert*>(w)) {
      pickerShown = true;
      picker->SelectRow(0);
      picker->btnOK->click();
    }
  }
  std::deque<QString> passwords_;
  QTimer poll_;
};

// Where the store stops a signing for a reason of its own, the error box
// the document refusals use says which, naming what to mend.
TEST_F(SelfSigned, StopsForTheStoresOwnReasonsAreShownInTheErrorBox) {
  cte::gui::SetDialogsForTesting(nullptr);  // the real boxes, on the offscreen screen
  const std::string cert = ReadFile(*made / "cert.pem"), key = ReadFile(*made / "key.pem");
  const std::string other = ReadFile(*made / "cert2.pem") + ReadFile(*made / "key2.pem");
  struct Case {
    const char* what;
    std::vector<std::tuple<std::string, std::string, unsigned>> files;  // name, bytes, mode
    unsigned folderMode;
    const char* remembered;  // nullptr: none, the picker is answered
    std::deque<QString> passwords;
    std::string says;
  } cases[] = {
      {"remembered position a declined .pfx may have shifted",
       {{"a.pem", other, 0600}, {"b.pfx", ReadFile(*made / "a.pfx"), 0600}, {"c.pem", cert + key, 0600}},
       0700, "1", {},
       "Error: O certificado lembrado no arquivo \"" + host / "DefCertificado.res" +
           "\" (posição 1) não pode ser usado sem a senha de \"b.pfx\""},
      {"key file open to others", {{"a.pem", cert + key, 0644}}, 0700, "0", {},
       "Corrija com: chmod 600 '" + store / "a.pem" + "'"},
      {"store folder open to others", {{"a.pem", cert + key, 0600}}, 0755, "0", {},
       "Corrija com: chmod 700 '" + store.path() + "'"},
      {"encrypted key, wrong password three times", {{"a.pem", cert + ReadFile(*made / "enc.pem"), 0600}}, 0700,
       nullptr, {"x", "y", "z"}, "Error: Senha incorreta para a chave privada de \"" + store / "a.pem" + "\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator(store.path())) std::filesystem::remove(e.path());
    for (const auto& [name, bytes, mode] : c.files) WriteFile(store / name, bytes, mode);
    ASSERT_EQ(chmod(store.path().c_str(), c.folderMode), 0);
    unlink((host / "DefCertificado.res").c_str());
    if (c.remembered) WriteFile(host / "DefCertificado.res", std::string(c.remembered) + "\r\n", 0644);
    const std::string doc = host / "cte.xml";
    WriteFile(doc, kCte, 0644);

    AtTheScreen person(c.passwords);
    polvenir::TfrmMain form;
    EXPECT_EQ(form.SignFile(doc), -1);
    EXPECT_EQ(ReadFile(doc), kCte);
    EXPECT_EQ(person.pickerShown, c.remembered == nullptr);
    EXPECT_EQ(person.boxes.size(), 1u);
    if (person.boxes.empty()) continue;
    EXPECT_EQ(person.boxes[0].first, QMessageBox::Critical);
    const std::string shown = person.boxes[0].second.toStdString();
    EXPECT_EQ(shown.rfind("Polvenir|Error: ", 0), 0u) << shown;
    EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
  }
  ASSERT_EQ(chmod(store.path().c_str(), 0700), 0);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);  // the host's own application: windows are answered by the test
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
