// A library call that must show a window in a host without QApplication:
// with no display it answers why, and never lets Qt end the host; otherwise
// it creates the application on the calling thread, and other threads are
// told they cannot show windows.
#include "platform/gui/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <cstdlib>
#include <thread>

namespace cte::gui {
namespace {

TEST(GuiGuard, UnreachableXDisplayIsAnAnswerNotAnAbort) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("DISPLAY", ":97", 1);  // no X server there
  std::string why = EnsureGuiAvailable();
  EXPECT_NE(why.find(":97"), std::string::npos) << why;
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(GuiGuard, NoDisplayAtAll) {
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  setenv("WAYLAND_DISPLAY", "nao-existe-wayland", 1);
  std::string why = EnsureGuiAvailable();
  EXPECT_NE(why.find("Nenhum monitor"), std::string::npos) << why;
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(GuiGuard, CreatesTheApplicationOnTheCallingThreadOnly) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EXPECT_EQ(EnsureGuiAvailable(), "");
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  EXPECT_EQ(QCoreApplication::instance()->thread(), QThread::currentThread());
  EXPECT_EQ(EnsureGuiAvailable(), "");  // the same one, again

  std::string fromOther;
  std::thread([&] { fromOther = EnsureGuiAvailable(); }).join();
  EXPECT_NE(fromOther.find("thread principal"), std::string::npos) << fromOther;
}

}  // namespace
}  // namespace cte::gui
