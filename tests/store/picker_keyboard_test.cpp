// A clerk with one certificate signs from the keyboard alone, on a real X
// screen (Xvfb) where the picker gets the keyboard's focus as on a desk: the
// signing's own store path, nothing remembered, the picker shown; Down then
// Enter, sent where the keyboard would send them, sign the document, and
// xmlsec1 verifies it. No message box opens on the way.
#include "platform/hostdir.h"
#include "signing/signing_form.h"
#include "tests/support/special_files.h"
#include "tests/support/test_pki.h"
#include "tests/support/virtual_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kCte =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
    "<infCte versao=\"3.00\" Id=\"CTe35261211222333000181570010000001231123456788\"><ide><cUF>35</cUF>"
    "</ide></infCte></CTe>";

// What the keyboard did to the picker, and the boxes that opened.
struct Seen {
  bool pickerActive = false;  // the picker had the screen's focus when the keys went
  bool closedByKeys = false;  // and the keys alone closed it
  std::vector<std::string> boxes;
};

// Once the picker is the active window, Down and Enter go to the widget
// that has the keyboard's focus; a picker the keys left open is cancelled a
// moment later, and every message box is noted and closed, so the call
// always returns.
void DriveWithKeys(QTimer& poll, Seen& seen) {
  auto polls = std::make_shared<int>(0);
  QObject::connect(&poll, &QTimer::timeout, [&seen, polls] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen.boxes.push_back(box->text().toStdString());
      box->reject();
      return;
    }
    auto* picker = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!picker || picker->objectName() != QLatin1String("frmSelWinCert")) return;
    if (seen.pickerActive) {
      if (++*polls > 20) picker->reject();
      return;
    }
    if (QApplication::activeWindow() != picker || !QApplication::focusWidget()) return;
    seen.pickerActive = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    seen.closedByKeys = !picker->isVisible();
  });
  poll.start(50);
}

TEST(PickerOnVirtualScreen, DownThenEnterSignsWithTheOneCertificate) {
  cte::testing::VirtualDisplay display({"800x600x24"});
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  setenv("DISPLAY", display.Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("WAYLAND_DISPLAY");

  testpki::TempDir host, store, docs;
  const testpki::Identity ca = testpki::MakeCA();
  const testpki::Identity signer = testpki::Issue(ca, {});
  testpki::WriteFile(store.file("empresa.pem"), testpki::CertPem(signer.cert) + testpki::KeyPem(signer.key));
  testpki::WriteFile(docs.file("ca.pem"), testpki::CertPem(ca.cert), 0644);
  const std::string doc = docs.file("cte.xml");
  testpki::WriteFile(doc, kCte, 0644);
  setenv("CTE_CERT_STORE", store.path().c_str(), 1);
  cte::SetHostProgramFolderForTesting(host.path());  // nothing remembered there: the picker opens

  int result = 1;
  Seen seen;
  {
    int argc = 1;
    char name[] = "picker_keyboard_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    cte::testing::Watchdog watchdog("a signing driven from the keyboard", std::chrono::seconds(60));
    QTimer poll;
    DriveWithKeys(poll, seen);
    polvenir::TfrmMain form;
    result = form.SignFile(doc);
  }
  cte::SetHostProgramFolderForTesting("");
  unsetenv("CTE_CERT_STORE");

  EXPECT_TRUE(seen.pickerActive);
  EXPECT_TRUE(seen.closedByKeys);
  EXPECT_EQ(seen.boxes, std::vector<std::string>{});
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(fs::exists(host.file("DefCertificado.res")));
  const std::string verify = "xmlsec1 --verify --trusted-pem '" + docs.file("ca.pem") +
                             "' --id-attr:Id http://www.portalfiscal.inf.br/cte:infCte '" + doc + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(verify.c_str()), 0);
}

}  // namespace
