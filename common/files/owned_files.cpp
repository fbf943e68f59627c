#include "common/files/owned_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <memory>
#include <optional>
#include <utility>

#include "common/files/descriptors.h"

namespace cte {

namespace {

// When process `pid` started (clock ticks after boot), from field 22 of
// /proc/<pid>/stat; nullopt when that cannot be read. A plain read: the
// file is the kernel's, a line of some hundred bytes.
std::optional<unsigned long long> StartTimeOf(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  files::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) return std::nullopt;
  char buffer[4096];
  ssize_t n;
  do {
    n = ::read(fd.fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  const std::string_view stat(buffer, static_cast<size_t>(n));
  // The command name (field 2, in parentheses) may hold blanks and
  // parentheses; the fields after its last ")" are plain.
  size_t at = stat.rfind(')');
  if (at == std::string_view::npos) return std::nullopt;
  int field = 2;
  std::string_view rest = stat.substr(at + 1);
  while (!rest.empty()) {
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    size_t end = rest.find(' ');
    std::string_view value = rest.substr(0, end);
    if (++field == 22) return DecimalNumber(value);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

// The mark's process id and start time.
std::optional<std::pair<pid_t, unsigned long long>> ParseMark(std::string_view mark) {
  const size_t dash = mark.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const size_t second = mark.find('-', dash + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto pid = DecimalNumber(mark.substr(0, dash));
  const auto start = DecimalNumber(mark.substr(dash + 1, second - dash - 1));
  if (!pid || !start || *pid == 0 || *pid > INT_MAX) return std::nullopt;
  return std::pair{static_cast<pid_t>(*pid), *start};
}

// Removes the entry `name` of the folder `dir` unless a process holds it.
void RemoveUnlessHeld(int dir, const char* name) {
  struct stat named {};
  if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return;
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Another user's, closed to the caller: its lock cannot be looked at.
    // An empty one holds nothing to lose (a writer killed as soon as it made
    // it), and would stay for good; one with bytes in it stays.
    struct stat again {};
    if ((errno == EACCES || errno == EPERM) && named.st_size == 0 &&
        ::fstatat(dir, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && files::SameFile(again, named) &&
        again.st_size == 0)
      ::unlinkat(dir, name, 0);
    return;
  }
  struct stat held {};
  // A shared lock: it fails while the owner holds its own, and a writer that
  // finds it taken gives the name up (HoldAsOwner).
  const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0 || LocksUnavailable(errno);
  if (free && ::fstat(fd, &held) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      files::SameFile(named, held))
    ::unlinkat(dir, name, 0);
  ::close(fd);
}

}  // namespace

std::optional<unsigned long long> DecimalNumber(std::string_view s) {
  // from_chars into an unsigned type takes no sign; the whole text must be read.
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  unsigned long long n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

bool LocksUnavailable(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL; }

bool ParseTaggedName(std::string_view name, std::string_view tag, UniquePart unique, std::string_view tail,
                     TaggedName& out) {
  if (!name.ends_with(tail)) return false;
  name.remove_suffix(tail.size());
  const size_t at = name.rfind(tag);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = name.substr(at + tag.size());
  const std::string_view mark = LeadingOwnerMark(rest);
  if (mark.empty()) return false;
  const std::string_view part = rest.substr(mark.size());
  bool fits = false;
  if (unique == UniquePart::kCount) {
    fits = part.size() <= 10 && DecimalNumber(part).has_value();
  } else {
    fits = part.size() == 6;
    for (char c : part)
      fits = fits && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
  }
  if (!fits) return false;
  out = {name.substr(0, at), mark};
  return true;
}

std::string OwnerMark() {
  // Per thread and checked against the id, so that a forked child, which
  // inherits the cache, marks its files as its own.
  thread_local pid_t markedPid = 0;
  thread_local std::string mark;
  const pid_t pid = ::getpid();
  if (pid != markedPid) {
    mark = std::to_string(pid) + "-" + std::to_string(StartTimeOf(pid).value_or(0)) + "-";
    markedPid = pid;
  }
  return mark;
}

std::string_view LeadingOwnerMark(std::string_view s) {
  const size_t dash = s.find('-');
  const size_t second = dash == std::string_view::npos ? dash : s.find('-', dash + 1);
  if (second == std::string_view::npos) return {};
  const std::string_view mark = s.substr(0, second + 1);
  return ParseMark(mark) ? mark : std::string_view();
}

bool OwnerHasEnded(std::string_view mark) {
  if (LeadingOwnerMark(mark).size() != mark.size()) return false;
  const auto parsed = ParseMark(mark);
  if (!parsed) return false;
  const auto [pid, start] = *parsed;
  // EPERM is a live process of another user.
  if (::kill(pid, 0) == -1 && errno == ESRCH) return true;
  if (start == 0) return false;  // the id alone cannot tell
  const auto running = StartTimeOf(pid);
  return running && *running != start;
}

bool HoldAsOwner(int fd, const char* path) noexcept { return HoldAsOwner(fd, AT_FDCWD, path); }

bool HoldAsOwner(int fd, int folder, const char* name) noexcept {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && !LocksUnavailable(errno)) return false;
  if (!name) return true;
  // A cleaner may have taken the file and let it go again, removed.
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         files::SameFile(named, held);
}

void RemoveFilesOfEndedOwners(const std::string& folder,
                              const std::function<std::string_view(std::string_view name)>& markOf) noexcept {
  files::Descriptor open(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (open.fd >= 0) RemoveFilesOfEndedOwners(open.fd, markOf);
}

void RemoveFilesOfEndedOwners(int folder,
                              const std::function<std::string_view(std::string_view name)>& markOf) noexcept {
  // Listed through a descriptor of its own, opened through `folder`.
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed), ::closedir);
  if (!dir) {
    ::close(listed);
    return;
  }
  try {
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string_view mark = markOf(entry->d_name);
      if (!mark.empty() && OwnerHasEnded(mark)) RemoveUnlessHeld(::dirfd(dir.get()), entry->d_name);
    }
  } catch (...) {  // memory: the files stay for a later call
  }
}

}  // namespace cte
