// What the tests of size bounds share: files far larger than any memory
// that take no room on disk, and how much memory a call takes at its peak.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace cte::testing {

inline constexpr std::int64_t kMiB = std::int64_t{1} << 20;
inline constexpr std::int64_t kTiB = std::int64_t{1} << 40;

// A file of `size` bytes that starts with `head` and is a hole after it
// (zero bytes read back). Returns false when it could not be made.
inline bool MakeSparseFile(const std::string& path, std::int64_t size, const std::string& head = "") {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
            ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  return ::close(fd) == 0 && ok;
}

struct ChildRun {
  bool ran = false;           // the child came back with its figures
  int result = 0;             // what the call returned
  std::int64_t peakGrowth = 0;  // bytes
};

// The process's resident and mapped sizes, in bytes.
inline void ProcessSizes(std::int64_t& resident, std::int64_t& mapped) {
  long pages = 0, residentPages = 0;
  resident = mapped = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &residentPages) == 2) {
      resident = std::int64_t{residentPages} * ::sysconf(_SC_PAGESIZE);
      mapped = std::int64_t{pages} * ::sysconf(_SC_PAGESIZE);
    }
    std::fclose(f);
  }
}

// Runs the call in a child process, so that nothing the test program held
// before counts: the peak growth is the child's peak resident size
// (getrusage) less its resident size right before the call. The child ends
// itself should the call not come back within its bound, and outside the
// sanitizer builds it may not map more than 1 GiB beyond what it started
// with, so that a call reading without end fails there instead of taking
// the machine's memory.
inline ChildRun MeasureInChild(const std::function<int()>& call, unsigned limitSeconds = 20) {
  ChildRun run;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return run;
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    ::close(pipeFds[0]);
    ::alarm(limitSeconds);
    std::int64_t resident = 0, mapped = 0;
    ProcessSizes(resident, mapped);
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit bound{static_cast<rlim_t>(mapped + (std::int64_t{1} << 30)),
                       static_cast<rlim_t>(mapped + (std::int64_t{1} << 30))};
    ::setrlimit(RLIMIT_AS, &bound);
#endif
    ProcessSizes(resident, mapped);
    const std::int64_t result = call();
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const std::int64_t figures[2] = {result, std::int64_t{usage.ru_maxrss} * 1024 - resident};
    (void)!::write(pipeFds[1], figures, sizeof figures);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::int64_t figures[2] = {0, 0};
  const bool got = ::read(pipeFds[0], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.ran = got;
  run.result = static_cast<int>(figures[0]);
  run.peakGrowth = figures[1];
  return run;
}

}  // namespace cte::testing
