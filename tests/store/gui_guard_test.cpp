// A library call that must show a window in a host without QApplication:
// with no display (or only a platform that shows windows to nobody) it
// answers why, and never lets Qt end the host. A host's own application is
// used on its thread; other threads are told they cannot show windows.
#include "platform/gui/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace cte::gui {
namespace {

// An X display number nobody serves on this machine: neither its socket
// (in the folder or the abstract namespace) nor its lock file is there.
std::string UnservedDisplay() {
  std::ifstream sockets("/proc/net/unix");
  const std::string listed((std::istreambuf_iterator<char>(sockets)), std::istreambuf_iterator<char>());
  for (int n = 97; n < 1000; ++n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
        listed.find("@" + socket + "\n") != std::string::npos)
      continue;
    return ":" + std::to_string(n);
  }
  return {};
}

TEST(GuiGuard, UnreachableXDisplayIsAnAnswerNotAnAbort) {
  const std::string display = UnservedDisplay();
  ASSERT_FALSE(display.empty()) << "every display number from 97 to 999 is served";
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("DISPLAY", display.c_str(), 1);
  std::string why = EnsureGuiAvailable();
  EXPECT_NE(why.find(display), std::string::npos) << why;
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// Why no window can open names only what was tried: X always, Wayland where
// the session is one or a Wayland display is named.
TEST(GuiGuard, NoDisplayAtAllNamesWhatWasTried) {
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  struct Case {
    const char* why;
    const char* waylandDisplay;  // nullptr: unset
    const char* sessionType;
    bool namesWayland;
  } cases[] = {
      {"a host with no screen", nullptr, nullptr, false},
      {"an X session's type", nullptr, "x11", false},
      {"a Wayland display named", "nao-existe-wayland", nullptr, true},
      {"a Wayland session", nullptr, "wayland", true},
  };
  for (const Case& c : cases) {
    if (c.waylandDisplay) setenv("WAYLAND_DISPLAY", c.waylandDisplay, 1);
    else unsetenv("WAYLAND_DISPLAY");
    if (c.sessionType) setenv("XDG_SESSION_TYPE", c.sessionType, 1);
    else unsetenv("XDG_SESSION_TYPE");
    const std::string why = EnsureGuiAvailable();
    EXPECT_EQ(why.rfind("Nenhum monitor disponível para mostrar janelas: ", 0), 0u) << c.why << ": " << why;
    EXPECT_NE(why.find("DISPLAY não definido"), std::string::npos) << c.why << ": " << why;
    EXPECT_EQ(why.find("ayland") != std::string::npos, c.namesWayland) << c.why << ": " << why;
    if (!c.namesWayland) {
      EXPECT_EQ(why, "Nenhum monitor disponível para mostrar janelas: DISPLAY não definido.") << c.why;
    }
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
  }
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
}

// Where no window can be shown, a library's box is one line on standard
// error under the name of what the layer is linked into (this program here),
// and nobody's answer is the cautious one.
TEST(GuiGuard, WithoutADisplayABoxIsALineOnStandardError) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::internal::CaptureStderr();
  const MsgResult ok = LibraryMessage(MsgKind::Error, QStringLiteral("Error"), QStringLiteral("Error: um\r\ndois"));
  const MsgResult cancel = LibraryMessage(MsgKind::Warning, QStringLiteral("Gundabel"),
                                          QStringLiteral("Não há certificado.\n"), MsgButtons::OkCancel);
  const MsgResult no = LibraryMessage(MsgKind::Confirmation, QStringLiteral("x"),
                                      QString::fromUtf8("linha\n\nseguinte \x1b[31mvermelha\x7f\ttab"), MsgButtons::YesNo);
  // ESC and DEL above; a name from a document's first line: a C1 control (CSI, a terminal's
  // command as ESC [ is), C1's next line, and the bidirectional controls
  // that would show the line's end first; letters beyond ASCII stay.
  LibraryMessage(MsgKind::Error, QStringLiteral("x"),
                 QString::fromUtf8("ação \u009b31m|\u0085|\u202elmx.cte|\u202a\u202b\u202c\u202d|\u2066\u2067\u2068\u2069|"
                                   "\u200e\u200f\u061c|\u0080\u009f\u00a0fim"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "gui_guard_test: Error: um | dois\n"
            "gui_guard_test: Não há certificado.\n"
            "gui_guard_test: linha | seguinte  [31mvermelha \ttab\n"
            "gui_guard_test: ação  31m| | lmx.cte|    |    |   |  \u00a0fim\n");
  EXPECT_EQ(ok, MsgResult::Ok);
  EXPECT_EQ(cancel, MsgResult::Cancel);
  EXPECT_EQ(no, MsgResult::No);
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(GuiGuard, OffscreenIsNoDisplayButAHostApplicationIsUsedOnItsThread) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string why = EnsureGuiAvailable();  // nobody could answer a window there
  EXPECT_NE(why.find("offscreen"), std::string::npos) << why;
  EXPECT_EQ(QCoreApplication::instance(), nullptr);

  int argc = 1;
  char arg0[] = "host";
  char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);
  EXPECT_EQ(EnsureGuiAvailable(), "");
  EXPECT_EQ(QCoreApplication::instance(), &app);

  std::string fromOther;
  std::thread([&] { fromOther = EnsureGuiAvailable(); }).join();
  EXPECT_NE(fromOther.find("thread principal"), std::string::npos) << fromOther;
}

}  // namespace
}  // namespace cte::gui
