// Parts of a test run in a process of their own: as another user (the
// tests run as root), or as a writer over a file that is stopped at a step
// of its replace, until the test lets it go on, or killed there. A child
// that does not come back in time is killed, and one whose test program
// ends meanwhile ends too (it holds no copy of the pipes' other ends).
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/replace_testing.h"
#include "tests/support/special_files.h"

namespace cte::testing {

// Waits for the child `pid` at most `limit`, then kills it. Whether it
// ended by itself; its status in `status`.
inline bool WaitWithin(pid_t pid, int& status, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  if (pid <= 0) return false;  // no child was made: never wait on, or kill, any other
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) return true;
    if (got < 0) return false;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

// Runs `work` in a child process; its answer (0 to 254), or -1 when the
// child did not end by itself within `limit`.
inline int InChild(const std::function<int()>& work, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(work() & 0xff);
  int status = 0;
  if (!WaitWithin(child, status, limit)) return -1;
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// Makes this (child) process user `uid` of group `gid` with the
// supplementary `groups`; false when it cannot.
inline bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {}) {
  return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
         ::setresuid(uid, uid, uid) == 0;
}

// Runs `work` in a child process as user `uid` of group `gid` with the
// supplementary `groups`: InChild's answer, -1 too when the child could not
// become that user.
inline int AsUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& work) {
  return InChild([&] { return BecomeUser(uid, gid, groups) ? work() : 255; });
}

// Who runs a writer: a user, his group and his supplementary groups.
struct Person {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

// A writer of `text` over `doc` in a child process (as `who`, unless that
// is this user), stopped at each of `steps` in turn: Resume lets it go on
// to the next, Finish to its end.
class PausedWriter {
 public:
  PausedWriter(const std::string& doc, const std::string& text, std::vector<cte::ReplaceStep> steps,
               const Person& who) {
    if (::pipe(paused_) != 0 || ::pipe(resume_) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      // Its own ends only: should the test program end, its read ends too.
      ::close(paused_[0]);
      ::close(resume_[1]);
      if (who.uid != ::geteuid() && !BecomeUser(who.uid, who.gid, who.groups)) ::_exit(1);
      bool toTheEnd = false;
      cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep s, const std::string&) {
        if (toTheEnd || std::find(steps.begin(), steps.end(), s) == steps.end()) return;
        char c = 0;
        if (::write(paused_[1], "p", 1) != 1 || ::read(resume_[0], &c, 1) != 1) ::_exit(3);
        toTheEnd = c == 'f';
      });
      ::_exit(cte::ReplaceFileContents(doc, text) == 0 ? 0 : 2);
    }
    // Its end goes, so that a writer that ends unpaused is seen to; the
    // other pipe's read end stays, so that a word to a writer gone raises
    // no SIGPIPE.
    ::close(paused_[1]);
    paused_[1] = -1;
    stopped_ = child_ > 0 && Paused();
  }
  // Stopped at `step` alone, as `uid` of his own group with the
  // supplementary `groups`.
  PausedWriter(const std::string& doc, const std::string& text, cte::ReplaceStep step, uid_t uid,
               const std::vector<gid_t>& groups = {})
      : PausedWriter(doc, text, std::vector{step}, Person{uid, uid, groups}) {}
  ~PausedWriter() {
    if (child_ > 0 && !finished_) Finish();
    for (int fd : {paused_[0], resume_[0], resume_[1]})
      if (fd >= 0) ::close(fd);
  }
  PausedWriter(const PausedWriter&) = delete;
  PausedWriter& operator=(const PausedWriter&) = delete;

  // Whether it stopped at its first step.
  bool Stopped() const { return stopped_; }
  // Lets it go on to its next step; whether it stopped there.
  bool Resume() { return ::write(resume_[1], "r", 1) == 1 && Paused(); }
  // Kills it where it stopped.
  void Kill() {
    finished_ = true;
    int status = 0;
    ::kill(child_, SIGKILL);
    WaitWithin(child_, status);
  }
  // Lets it go on to its end; whether its write returned 0.
  bool Finish() {
    finished_ = true;
    if (::write(resume_[1], "f", 1) != 1) return false;
    int status = 0;
    return WaitWithin(child_, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  bool Paused() {
    char c = 0;
    Watchdog watchdog("a writer to pause");
    return ::read(paused_[0], &c, 1) == 1;
  }

  int paused_[2] = {-1, -1}, resume_[2] = {-1, -1};
  pid_t child_ = -1;
  bool stopped_ = false, finished_ = false;
};

// Runs a writer over `doc` in a child (as `uid`, named copies where
// `named`), stopped by SIGKILL at `step`, or by the file size limit
// `sizeLimit` inside its write where that is not 0. Its exit status.
inline int KilledWriter(const std::string& doc, const std::string& text, uid_t uid, cte::ReplaceStep step,
                        bool named, rlim_t sizeLimit = 0) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (uid != ::geteuid() && !BecomeUser(uid, uid)) ::_exit(1);
    cte::UseNamedTemporaryFilesForTesting(named);
    if (sizeLimit) {
      const rlimit limit{sizeLimit, sizeLimit}, noCore{0, 0};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::setrlimit(RLIMIT_CORE, &noCore);
    } else {
      cte::SetReplaceStepHookForTesting([step](cte::ReplaceStep s, const std::string&) {
        if (s == step) ::raise(SIGKILL);
      });
    }
    cte::ReplaceFileContents(doc, text);
    ::_exit(0);
  }
  int status = 0;
  return WaitWithin(child, status) ? status : 255 << 8;  // one that never came back exited 255
}

}  // namespace cte::testing
