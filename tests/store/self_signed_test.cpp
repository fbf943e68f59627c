// A self-signed certificate as `openssl req -x509` makes it (CA:TRUE) is a
// certificate of its own in every form a person may store it: listed with
// its key, and it signs a CT-e through the signing library's store path,
// checked by xmlsec1. An encrypted key is asked for once for two signings.
// A .pfx whose password is declined is left out of the picker and the other
// certificate signs; with nothing else in the store the signing fails.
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
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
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

TEST_F(SelfSigned, DeclinedPfxPasswordSkipsThatFileAndTheOtherCertificateSigns) {
  unlink((host / "DefCertificado.res").c_str());
  WriteFile(store / "a.pfx", ReadFile(*made / "a.pfx"));
  WriteFile(store / "b.pem", ReadFile(*made / "cert2.pem") + ReadFile(*made / "key2.pem"));
  // dialogs.passphraseAnswer unset: every password prompt is cancelled.
  for (int signing = 1; signing <= 2; ++signing) {
    PickOnlyRow picker;
    EXPECT_TRUE(SignsAndVerifies("cert2.pem")) << signing;
    EXPECT_TRUE(picker.shown) << signing;
    EXPECT_EQ(picker.listed, std::vector<std::string>{"SEGUNDA LTDA"}) << signing;
    EXPECT_EQ(dialogs.passphrasesAsked, signing);  // the refusal is not remembered
  }
  EXPECT_TRUE(dialogs.messages.empty());

  // With only the .pfx nothing is left: the signing fails without a window.
  unlink((store / "b.pem").c_str());
  const std::string doc = host / "cte.xml";
  WriteFile(doc, kCte, 0644);
  PickOnlyRow picker;
  polvenir::TfrmMain form;
  EXPECT_EQ(form.SignFile(doc), -1);
  QApplication::processEvents();
  EXPECT_FALSE(picker.shown);
  EXPECT_EQ(ReadFile(doc), kCte);
  EXPECT_EQ(dialogs.passphrasesAsked, 3);
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);  // the host's own application: windows are answered by the test
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
