// Requests with the certificate from the real personal store: the position
// remembered in "DefCertificado.res" or, without it, this library's variant
// of the picker, driven as a person would under the offscreen platform.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "gundabel.h"
#include "platform/gui/cert_picker.h"
#include "platform/gui/dialogs.h"
#include "platform/hostdir.h"
#include "tests/support/special_files.h"
#include "tests/transmission/exchange_fixture.h"
#include "transmission/messages.h"

namespace gundabel::testing {
namespace {

namespace fs = std::filesystem;

// Requests go through the real certificate source: a store folder MY named by CTE_CERT_STORE, and
// a host folder that holds DefCertificado.res. Each test gets both folders under a per-process
// temporary base. SetUp first runs ExchangeTest::SetUp, so the null source set here overrides
// whatever source the base fixture installed.
class PersonalStoreRequest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    SetCertificateSourceForTesting(nullptr);  // the real store, remembered file and picker
    base = fs::temp_directory_path() / ("gundabel-store-" + std::to_string(::getpid()));
    fs::create_directories(base / "host");
    fs::create_directories(base / "MY");
    // Setting owner_all replaces the mode with 0700. A store folder that its group can also read
    // is refused, as the refusal cases show with a "chmod 700" hint.
    fs::permissions(base / "MY", fs::perms::owner_all);
    setenv("CTE_CERT_STORE", (base / "MY").c_str(), 1);
    // The remembered file is looked up in this folder, which is where RememberedFile points.
    cte::SetHostProgramFolderForTesting((base / "host").string());
    // An empty string means the GUI can be shown. Any other text is the reason it cannot, and the
    // test stops here.
    ASSERT_EQ(cte::gui::EnsureGuiAvailable(), "");
  }
  // TearDown undoes SetUp in reverse order and runs the base fixture's teardown last.
  void TearDown() override {
    cte::SetHostProgramFolderForTesting("");
    unsetenv("CTE_CERT_STORE");
    fs::remove_all(base);
    ExchangeTest::TearDown();
  }

  // A store file holding the client certificate, with its key or without;
  // the key encrypted when a passphrase is given.
  void StoreClient(const char* name, bool withKey, const std::string& passphrase = "") {
    // The file is narrowed to 0600 before any key is written into it. A key file readable by group
    // or others is refused with a "chmod 600" hint.
    const std::string path = (base / "MY" / name).string();
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "w"), &std::fclose);
    ASSERT_TRUE(f);
    fchmod(fileno(f.get()), 0600);
    PEM_write_X509(f.get(), pki.client.certificate.get());
    // Without a passphrase the key is written unencrypted in traditional PEM. With one, it is
    // written as PKCS#8 under AES-256-CBC. When withKey is false, only the certificate is stored.
    if (withKey && passphrase.empty())
      PEM_write_PrivateKey(f.get(), pki.client.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    else if (withKey)
      PEM_write_PKCS8PrivateKey(f.get(), pki.client.key.get(), EVP_aes_256_cbc(), passphrase.data(),
                                static_cast<int>(passphrase.size()), nullptr, nullptr);
  }
  // A PKCS#12 file of credential, protected by passphrase.
  void StorePfx(const char* name, const Credential& credential, const std::string& passphrase) {
    // The zeros select OpenSSL's default algorithms, iteration counts and key type. "teste" is the
    // friendly name stored with the bag.
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        PKCS12_create(passphrase.c_str(), "teste", credential.key.get(), credential.certificate.get(), nullptr, 0, 0,
                      0, 0, 0),
        PKCS12_free);
    ASSERT_TRUE(p12);
    const std::string path = (base / "MY" / name).string();
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    ASSERT_TRUE(f);
    fchmod(fileno(f.get()), 0600);
    // i2d_PKCS12_fp returns 1 on success. The file is opened "wb" because the output is binary
    // DER.
    ASSERT_EQ(i2d_PKCS12_fp(f.get(), p12.get()), 1);
  }
  std::string RememberedFile() const { return (base / "host" / "DefCertificado.res").string(); }
  // The line is written with CRLF, so a remembered "0" reads back as "0\r\n".
  void Remember(const std::string& line) { std::ofstream(RememberedFile(), std::ios::binary) << line << "\r\n"; }
  std::string Remembered() const {
    std::ostringstream s;
    s << std::ifstream(RememberedFile(), std::ios::binary).rdbuf();
    return s.str();
  }

  // Answers the picker when it shows up, as a person would.
  void WhenPickerShows(std::function<void(cte::gui::TfrmSelWinCert&)> act) {
    // The picker runs modally inside StatusQuery, so a test cannot act on it after the call
    // returns. A timer owned by qApp therefore ticks every 10 ms inside the modal event loop. It
    // hands the picker to act once the picker is the active modal widget. After 500 tries, about
    // five seconds, it gives up and records a failure.
    auto* poll = new QTimer(qApp);
    // The lambda is copied into the connection, so the counter lives in shared storage that all
    // copies and ticks update.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, act] {
      if (auto* picker = qobject_cast<cte::gui::TfrmSelWinCert*>(QApplication::activeModalWidget())) {
        // The timer is stopped before act so that no further tick runs while act closes the
        // dialog. deleteLater defers the deletion to the event loop instead of deleting the sender
        // inside its own timeout handler.
        poll->stop();
        poll->deleteLater();
        act(*picker);
      } else if (++*tries > 500) {
        poll->stop();
        poll->deleteLater();
        ADD_FAILURE() << "the picker never showed";
      }
    });
    poll->start(10);
  }

  fs::path base;
};

// Position "0" picks the store's only certificate. The request carries the client's subject, no
// box is shown and the remembered file is left as written.
TEST_F(PersonalStoreRequest, RememberedPositionAttachesWithoutAWindow) {
  StoreClient("cliente.pem", true);
  Remember("0");
  // The request's result is the XML declaration followed by the answer element in its Cp1252 form.
  EXPECT_EQ(StatusQuery(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + Cp1252(StatusAnswerElement()));
  EXPECT_EQ(server->Requests().at(0).clientSubject, SubjectLine(pki.client.certificate.get()));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(Remembered(), "0\r\n");
}

// Message boxes recorded as the fixture's are, passphrases answered and counted.
struct PassphraseDialogs : RecordingDialogs {
  int asked = 0;
  std::optional<QString> Passphrase(QWidget*, const QString&) override {
    ++asked;
    return QStringLiteral("segredo");
  }
};

// Both requests go out with the client certificate, yet the passphrase is asked for only once, so
// the second request does not prompt again.
TEST_F(PersonalStoreRequest, EncryptedKeyIsAskedForOnceForTwoRequests) {
  PassphraseDialogs answering;
  cte::gui::SetDialogsForTesting(&answering);
  StoreClient("cliente.pem", true, "segredo");
  Remember("0");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(StatusQuery(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + Cp1252(StatusAnswerElement())) << i;
    EXPECT_EQ(server->Requests().at(i).clientSubject, SubjectLine(pki.client.certificate.get())) << i;
  }
  EXPECT_EQ(answering.asked, 1);
  EXPECT_TRUE(answering.shown.empty());
}

// The store holds one certificate, so position "2" lies outside it. One error box is shown, its
// text is the failure text, no connection is made and the remembered file keeps "2".
TEST_F(PersonalStoreRequest, RememberedPositionOutsideTheStoreSendsNothing) {
  StoreClient("cliente.pem", true);
  Remember("2");
  const std::string result = StatusQuery();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, cte::gui::MsgKind::Error);
  EXPECT_EQ(result, FailureText(dialogs.shown[0].text));
  EXPECT_EQ(server->Connections(), 0);
  EXPECT_EQ(Remembered(), "2\r\n");
}

// The remembered choice is read as any named file: a FIFO in its place is
// not waited on; the call fails at once with the reason shown, and sends
// nothing.
TEST_F(PersonalStoreRequest, RememberedChoiceThatIsAFifoSendsNothingAtOnce) {
  StoreClient("cliente.pem", true);
  // A FIFO with no writer would block an open that waits for one. The watchdog below bounds the
  // call so that such a wait fails the test instead of hanging it.
  ASSERT_EQ(::mkfifo(RememberedFile().c_str(), 0600), 0);
  std::string result;
  {
    // The watchdog lives only for this block, so only StatusQuery itself is bounded.
    cte::testing::Watchdog watchdog("a request with a remembered choice that is a FIFO");
    result = StatusQuery();
  }
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "O arquivo \"" + RememberedFile() +
                                       "\" não é um arquivo comum. Exclua o arquivo para escolher o certificado "
                                       "novamente.");
  EXPECT_EQ(result, FailureText(dialogs.shown[0].text));
  EXPECT_EQ(server->Connections(), 0);
  // The FIFO is still in place afterwards, so the call neither removed nor replaced it.
  EXPECT_TRUE(fs::is_fifo(RememberedFile()));
}

TEST_F(PersonalStoreRequest, PickedCertificateIsAttachedThenRemembered) {
  StoreClient("cliente.pem", true);
  WhenPickerShows([](cte::gui::TfrmSelWinCert& picker) {
    // The labels are compared as UTF-8 text, exactly as this variant of the picker shows them.
    EXPECT_EQ(picker.Label3->text(), QString::fromUtf8("versão 2.000"));
    EXPECT_EQ(picker.lvCerificates->headerItem()->text(3), QString::fromUtf8("Válidade De"));
    ASSERT_EQ(picker.lvCerificates->topLevelItemCount(), 1);
    EXPECT_EQ(picker.lvCerificates->topLevelItem(0)->text(5), "Yes");
    // A selected row with CheckBox1 ticked is what leads to "0" being written to the remembered
    // file after the request.
    picker.SelectRow(0);
    picker.CheckBox1->setChecked(true);
    picker.btnOK->click();
  });
  EXPECT_EQ(StatusQuery(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + Cp1252(StatusAnswerElement()));
  EXPECT_EQ(server->Requests().at(0).clientSubject, SubjectLine(pki.client.certificate.get()));
  EXPECT_EQ(Remembered(), "0\r\n");
}

// Cancelling sends nothing and returns kNoCertificateChosen in a single box. The row that was
// selected and ticked is still written to the remembered file.
TEST_F(PersonalStoreRequest, CancelledPickerSendsNothingButRemembersTheTickedRow) {
  StoreClient("cliente.pem", true);
  WhenPickerShows([](cte::gui::TfrmSelWinCert& picker) {
    picker.SelectRow(0);
    picker.CheckBox1->setChecked(true);
    picker.btnCancel->click();
  });
  EXPECT_EQ(StatusQuery(), FailureText(text::kNoCertificateChosen));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, text::kNoCertificateChosen);
  EXPECT_EQ(server->Connections(), 0);
  EXPECT_EQ(Remembered(), "0\r\n");
}

// A certificate with no key in its file is refused before any connection, with
// kCertificateNotAttached as both the box text and the failure text.
TEST_F(PersonalStoreRequest, CertificateWithoutKeyIsNotAttached) {
  StoreClient("cliente.pem", false);
  Remember("0");
  EXPECT_EQ(StatusQuery(), FailureText(text::kCertificateNotAttached));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, text::kCertificateNotAttached);
  EXPECT_EQ(server->Connections(), 0);
}

// Message boxes recorded as the fixture's are; every password prompt
// answered with `answer` (cancelled while unset) and counted.
struct DecliningDialogs : RecordingDialogs {
  // While answer is unset, every prompt behaves as if cancelled.
  std::optional<QString> answer;
  int asked = 0;
  std::optional<QString> Passphrase(QWidget*, const QString&) override {
    ++asked;
    return answer;
  }
};

// Cancelled, or wrong three times: the .pfx is left out and the other
// certificate is offered and attached.
TEST_F(PersonalStoreRequest, DeclinedPfxIsLeftOutAndTheOtherCertificateIsAttached) {
  // a.pfx holds the server's credential, protected by a passphrase, and cliente.pem holds the
  // client's. Once the .pfx is declined, the picker lists only cliente.pem, and that certificate
  // is attached. The server's request log is not cleared between cases, so case i's request is at
  // index i.
  DecliningDialogs declining;
  cte::gui::SetDialogsForTesting(&declining);
  StorePfx("a.pfx", pki.server, "segredo");
  StoreClient("cliente.pem", true);
  struct Case {
    const char* what;
    std::optional<QString> answer;
    int prompts;
  } cases[] = {{"cancelled", std::nullopt, 1}, {"wrong three times", QString("errada"), 3}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    declining.answer = c.answer;
    // The same dialogs object serves both cases, so its count and recorded boxes are reset for
    // each case.
    declining.asked = 0;
    declining.shown.clear();
    WhenPickerShows([](cte::gui::TfrmSelWinCert& picker) {
      ASSERT_EQ(picker.lvCerificates->topLevelItemCount(), 1);
      picker.SelectRow(0);
      picker.CheckBox1->setChecked(true);
      picker.btnOK->click();
    });
    EXPECT_EQ(StatusQuery(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + Cp1252(StatusAnswerElement()));
    EXPECT_EQ(server->Requests().at(i).clientSubject, SubjectLine(pki.client.certificate.get()));
    EXPECT_EQ(declining.asked, c.prompts);
    // Row 0 stands where the .pfx's certificate stands once it is read: not remembered.
    EXPECT_FALSE(fs::exists(RememberedFile()));
    ASSERT_EQ(declining.shown.size(), 1u);
    EXPECT_EQ(declining.shown[0].kind, cte::gui::MsgKind::Warning);
    // The warning names the .pfx whose certificate was left out for lack of its password.
    EXPECT_NE(declining.shown[0].text.find("sem a senha de \"a.pfx\""), std::string::npos);
  }
}

// When the only certificate is a declined .pfx, the request fails with an error box whose text
// depends on whether the prompt was cancelled or answered wrongly. No picker is shown and no
// connection is made.
TEST_F(PersonalStoreRequest, DeclinedPfxAloneSendsNothing) {
  DecliningDialogs declining;
  cte::gui::SetDialogsForTesting(&declining);
  StorePfx("a.pfx", pki.client, "segredo");
  const std::string pfx = (base / "MY" / "a.pfx").string();
  struct Case {
    const char* what;
    std::optional<QString> answer;
    int prompts;
    std::string why;
  } cases[] = {
      {"cancelled", std::nullopt, 1, "Senha não informada: o certificado \"" + pfx + "\" não pode ser lido."},
      {"wrong three times", QString("errada"), 3, "Senha incorreta para o certificado \"" + pfx + "\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    declining.answer = c.answer;
    declining.asked = 0;
    declining.shown.clear();
    {
      // An empty picker shown instead would wait for a person forever.
      cte::testing::Watchdog watchdog(std::string("a request whose only .pfx was ") + c.what);
      EXPECT_EQ(StatusQuery(), FailureText(c.why));
    }
    ASSERT_EQ(declining.shown.size(), 1u);
    EXPECT_EQ(declining.shown[0].kind, cte::gui::MsgKind::Error);
    EXPECT_EQ(declining.shown[0].text, c.why);
    EXPECT_EQ(server->Connections(), 0);
    EXPECT_EQ(declining.asked, c.prompts);
  }
}

// A password window nobody answers (a host's own application on Qt's
// "offscreen") closes after its bound, having said why on standard error:
// no box follows it to wait again, and nothing is sent.
struct UnansweredPassphrase : RecordingDialogs {
  // The dialog is opened through ExecAnsweredInTime, which closes it after its bound. The method
  // then returns nullopt, as if the prompt had been cancelled.
  std::optional<QString> Passphrase(QWidget*, const QString&) override {
    QDialog window;
    cte::gui::ExecAnsweredInTime(window, QStringLiteral("A janela \"Senha\" do teste"));
    return std::nullopt;
  }
};

TEST_F(PersonalStoreRequest, UnansweredPasswordWindowIsTheOnlyWait) {
  // This holds only on a platform where windows are shown to nobody. Elsewhere the dialog would
  // wait for a person.
  ASSERT_TRUE(cte::gui::WindowsShownToNobody());
  UnansweredPassphrase unanswered;
  cte::gui::SetDialogsForTesting(&unanswered);
  StoreClient("cliente.pem", true, "segredo");
  Remember("0");
  std::string result;
  {
    cte::testing::Watchdog watchdog("a request whose password window nobody answers");
    result = StatusQuery();
  }
  // The streamed message is evaluated only when the expectation fails, that is when shown is
  // non-empty, so at(0) is then in range.
  EXPECT_TRUE(unanswered.shown.empty()) << unanswered.shown.at(0).text;
  const std::string pem = (base / "MY" / "cliente.pem").string();
  // rfind with position 0 tests for a prefix. The result must begin with the failure text for the
  // unanswered key password, and the code accepts anything after it.
  EXPECT_EQ(result.rfind(FailureText("Ninguém digitou a senha da chave privada de \"" + pem + "\""), 0), 0u) << result;
  EXPECT_EQ(server->Connections(), 0);
}

// What the store refuses is told in the error box and comes back as the
// request's failure text; nothing is sent.
TEST_F(PersonalStoreRequest, StoreRefusalsAreShownAndSendNothing) {
  DecliningDialogs answering;
  cte::gui::SetDialogsForTesting(&answering);
  const fs::path my = base / "MY";
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* remembered;
    std::optional<QString> answer;
    std::string says;
  } cases[] = {
      {"remembered position a declined .pfx may have shifted",
       [&] {
         StoreClient("a.pem", true);
         StorePfx("b.pfx", pki.server, "segredo");
         StoreClient("c.pem", true);
       },
       "1", std::nullopt, "não pode ser usado sem a senha de \"b.pfx\""},
      {"key file open to others",
       [&] {
         StoreClient("a.pem", true);
         // Adding group and others read turns 0600 into 0644.
         fs::permissions(my / "a.pem", fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
       },
       "0", std::nullopt, "Corrija com: chmod 600 '" + (my / "a.pem").string() + "'"},
      {"store folder open to others",
       [&] {
         StoreClient("a.pem", true);
         // Adding group read and execute turns the folder's 0700 into 0750.
         fs::permissions(my, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
       },
       "0", std::nullopt, "Corrija com: chmod 700 '" + my.string() + "'"},
      {"encrypted key, wrong password three times", [&] { StoreClient("a.pem", true, "segredo"); }, "0",
       QString("errada"), "Senha incorreta para a chave privada de \"" + (my / "a.pem").string() + "\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rebuilds MY with mode 0700, so files and permission bits from the previous case do
    // not carry over.
    fs::remove_all(my);
    fs::create_directory(my);
    fs::permissions(my, fs::perms::owner_all);
    c.make();
    Remember(c.remembered);
    answering.answer = c.answer;
    answering.shown.clear();
    const std::string result = StatusQuery();
    ASSERT_EQ(answering.shown.size(), 1u);
    EXPECT_EQ(answering.shown[0].kind, cte::gui::MsgKind::Error);
    EXPECT_NE(answering.shown[0].text.find(c.says), std::string::npos) << answering.shown[0].text;
    EXPECT_EQ(result, FailureText(answering.shown[0].text));
    EXPECT_EQ(server->Connections(), 0);
  }
  // The store folder is left owner-only after the last case.
  fs::permissions(my, fs::perms::owner_all);
}

}  // namespace
}  // namespace gundabel::testing
