#include "tests/support/virtual_display.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cte::testing {

namespace {

const char* const kXvfb = "/usr/bin/Xvfb";
// A loaded machine starts Xvfb in a few seconds; one that does not in this
// time will not.
constexpr int kStartSeconds = 60;
constexpr auto kStopTime = std::chrono::seconds(10);
// Where the child takes the pipe Xvfb names its display on.
constexpr int kDisplayFd = 3;

// The child between fork and exec: system calls only.
[[noreturn]] void ExecXvfb(char* const argv[], int displayWrite, pid_t parent) {
  // Its own group, so a signal for the test's group does not take the
  // display from under the test; ended with the test's thread if the test
  // dies without stopping it.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  // Out of the way of 0 to 3, whichever of them the pipe got.
  const int display = fcntl(displayWrite, F_DUPFD, kDisplayFd + 1);
  // Not ctest's pipe: a server left holding it keeps ctest waiting.
  const int devNull = open("/dev/null", O_RDWR);
  if (display < 0 || devNull < 0) _exit(127);
  for (int fd : {0, 1, 2}) dup2(devNull, fd);
  dup2(display, kDisplayFd);
  close_range(kDisplayFd + 1, ~0U, 0);
  execv(kXvfb, argv);
  _exit(127);
}

}  // namespace

VirtualDisplay::VirtualDisplay(const std::vector<std::string>& screens) {
  if (access(kXvfb, X_OK) != 0) {
    problem_ = std::string(kXvfb) + " is missing: run scripts/setup.sh";
    return;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    problem_ = "no pipe for Xvfb";
    return;
  }
  // -noreset: a client that connects and leaves (the library's display
  // check) would otherwise reset the server under the next one. No socket
  // file or lock in /tmp: the abstract socket alone, which is also what
  // tells two servers apart.
  std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(kDisplayFd), "-noreset", "-nolock",
                                   "-nolisten", "tcp",        "-nolisten",                "unix"};
  for (size_t i = 0; i < screens.size(); ++i) {
    args.push_back("-screen");
    args.push_back(std::to_string(i));
    args.push_back(screens[i]);
  }
  // Built before the fork: the child only makes system calls.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) ExecXvfb(argv.data(), fds[1], parent);
  if (pid_ > 0) setpgid(pid_, pid_);  // made here too, so Stop() finds the group whoever runs first
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    problem_ = "could not start Xvfb";
    return;
  }
  // Xvfb names its display once it takes clients, writing the number and
  // the newline apart, and dies when the pipe is closed between them: read
  // up to the newline.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  for (bool done = false; !done;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      problem_ = "Xvfb did not name its display within " + std::to_string(kStartSeconds) + " s";
      break;
    }
    char c;
    const ssize_t n = read(fds[0], &c, 1);
    if (n == 1 && c != '\n') number += c;
    done = n == 1 ? c == '\n' : !(n < 0 && errno == EINTR);
  }
  close(fds[0]);
  if (problem_.empty() && !number.empty()) name_ = ":" + number;
  else if (problem_.empty()) problem_ = "Xvfb did not start";
  if (name_.empty()) Stop();
}

VirtualDisplay::~VirtualDisplay() { Stop(); }

void VirtualDisplay::Stop() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopTime;
  for (pid_t r; (r = waitpid(pid_, nullptr, WNOHANG)) == 0 || (r < 0 && errno == EINTR);) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

}  // namespace cte::testing
