// The QApplication a library makes when its host has none. On a platform that
// shows windows to nobody ("offscreen", "minimal") it makes none and a call
// that would show a window answers at once, as with no display at all; on a
// real display it makes one whose standard windows speak Portuguese; the
// virtual display it is shown on outlives each of its clients unchanged.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gui/dialogs.h"
#include "tests/support/test_pki.h"
#include "tests/support/virtual_display.h"

namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(HostWithoutQt, SigningAMalformedDocumentAnswersAtOnceOnAHeadlessPlatform) {
  testpki::TempDir dir;
  fs::create_directory(dir.file("MY"));
  fs::copy_file(SIGN_HOST, dir.file("host"));  // the host's folder is the test's own
  const std::string doc = dir.file("quebrado.xml");
  testpki::WriteFile(doc, "<CTe><infCte Id=\"CTe1\">");
  for (const char* platform : {"offscreen", "minimal", "xcb;offscreen", "offscreen:size=800x600"}) {
    SCOPED_TRACE(platform);
    // Without the mend the library's error box waits for ever: timeout ends it with 124.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + dir.path() + "' CTE_CERT_STORE='" +
                            dir.file("MY") + "' QT_QPA_PLATFORM='" + platform + "' timeout 60 '" +
                            dir.file("host") + "' '" POLVENIR_SO "' '" + doc + "' 2>/dev/null; echo rc=$?";
    EXPECT_EQ(Output(cmd), "hr=00000000 ret=-1\nrc=0\n");
  }
}

// The library's display check connects and leaves as the display's only
// client: a server that reset then could refuse Qt's connection a moment
// later. A mark left on the root window by one client is there for the next.
TEST(VirtualDisplay, KeepsItsStateWhenItsLastClientLeaves) {
  cte::testing::VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  const std::string xprop = "timeout 30 xprop -display '" + display.Name() + "' -root ";
  EXPECT_EQ(Output(xprop + "-f CTE_TEST_MARK 8s -set CTE_TEST_MARK kept 2>&1; echo rc=$?"), "rc=0\n");
  EXPECT_EQ(Output(xprop + "CTE_TEST_MARK 2>&1"), "CTE_TEST_MARK(STRING) = \"kept\"\n");
}

TEST(LibraryMadeApplication, NoneOnAHeadlessPlatformAndPortugueseOnARealOne) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const char* platform : {"offscreen", "minimal", "xcb;offscreen"}) {
    setenv("QT_QPA_PLATFORM", platform, 1);
    const std::string why = cte::gui::EnsureGuiAvailable();
    EXPECT_NE(why.find("não mostra janelas"), std::string::npos) << platform << ": " << why;
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << platform;
  }

  cte::testing::VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  setenv("DISPLAY", display.Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  ASSERT_EQ(cte::gui::EnsureGuiAvailable(), "");
  {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
  }
  delete QCoreApplication::instance();  // before its display goes away
}

}  // namespace
