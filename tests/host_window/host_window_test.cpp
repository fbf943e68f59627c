// The QApplication a library makes when its host has none. On a platform that
// shows windows to nobody ("offscreen", "minimal") it makes none and a call
// that would show a window answers at once, as with no display at all; on a
// real display it makes one whose standard windows speak Portuguese.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/gui/dialogs.h"
#include "tests/support/test_pki.h"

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

// Runs Xvfb on a free display; stops it when destroyed.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number and the newline apart, and dies when the pipe
    // is closed between them: read up to the newline.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST(LibraryMadeApplication, NoneOnAHeadlessPlatformAndPortugueseOnARealOne) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const char* platform : {"offscreen", "minimal", "xcb;offscreen"}) {
    setenv("QT_QPA_PLATFORM", platform, 1);
    const std::string why = cte::gui::EnsureGuiAvailable();
    EXPECT_NE(why.find("não mostra janelas"), std::string::npos) << platform << ": " << why;
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << platform;
  }

  VirtualDisplay display;
  if (display.Name().empty()) GTEST_SKIP() << "no Xvfb to stand for a real display";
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
