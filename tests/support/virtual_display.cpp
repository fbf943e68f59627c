#include "tests/support/virtual_display.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace cte::testing {

namespace {
const char* const kXvfb = "/usr/bin/Xvfb";
}

VirtualDisplay::VirtualDisplay(const std::vector<std::string>& screens) {
  if (access(kXvfb, X_OK) != 0) {
    problem_ = std::string(kXvfb) + " is missing: run scripts/setup.sh";
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    problem_ = "no pipe for Xvfb";
    return;
  }
  // Arguments are built before the fork: the child only calls exec.
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp"};
  for (size_t i = 0; i < screens.size(); ++i) {
    args.push_back("-screen");
    args.push_back(std::to_string(i));
    args.push_back(screens[i]);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    execv(kXvfb, argv.data());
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
  else problem_ = "Xvfb did not start";
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace cte::testing
