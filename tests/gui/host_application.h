// For test programs that call the libraries' windows in process: a
// QApplication made as a host with Qt makes its own (the libraries make none
// on the offscreen platform the tests run under). Kept to the end of the
// program, as a host's would be.
#pragma once

#include <QApplication>

namespace cte::gui::testing {

inline void MakeHostApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char arg0[] = "host";
  static char* argv[] = {arg0, nullptr};
  new QApplication(argc, argv);
}

}  // namespace cte::gui::testing
