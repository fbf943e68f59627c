#include "common/owned_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "common/regular_file.h"

namespace cte {

namespace {

std::optional<unsigned long long> Number(std::string_view s) {
  unsigned long long n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

bool LettersAndDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// When process `pid` started (clock ticks after boot), from field 22 of
// /proc/<pid>/stat; nullopt when that cannot be read.
std::optional<unsigned long long> StartTimeOf(pid_t pid) {
  std::string stat;
  if (ReadRegularFile("/proc/" + std::to_string(pid) + "/stat", stat) != 0) return std::nullopt;
  // The command name (field 2, in parentheses) may hold blanks and
  // parentheses; the fields after its last ")" are plain.
  size_t at = stat.rfind(')');
  if (at == std::string::npos) return std::nullopt;
  int field = 2;
  std::string_view rest = std::string_view(stat).substr(at + 1);
  while (!rest.empty()) {
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    size_t end = rest.find(' ');
    std::string_view value = rest.substr(0, end);
    if (++field == 22) return Number(value);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

std::vector<std::string_view> SplitAtDashes(std::string_view s) {
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    size_t dash = s.find('-', from);
    parts.push_back(s.substr(from, dash == std::string_view::npos ? std::string_view::npos : dash - from));
    if (dash == std::string_view::npos) return parts;
    from = dash + 1;
  }
}

}  // namespace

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

bool OwnerHasEnded(std::string_view markedPart) {
  const auto parts = SplitAtDashes(markedPart);
  std::optional<unsigned long long> pid, start;
  if (parts.size() == 3 && LettersAndDigits(parts[2])) {
    pid = Number(parts[0]);
    start = Number(parts[1]);
  } else if (parts.size() == 2 && Number(parts[1])) {
    pid = Number(parts[0]);
    start = 0;
  }
  if (!pid || !start || *pid == 0 || *pid > INT_MAX) return false;
  const auto id = static_cast<pid_t>(*pid);
  if (::kill(id, 0) == -1 && errno == ESRCH) return true;
  if (*start == 0) return false;  // the id alone cannot tell
  const auto running = StartTimeOf(id);
  return running && *running != *start;
}

void RemoveFilesOfEndedOwners(const std::string& folder,
                              const std::function<std::string_view(std::string_view name)>& markedPartOf) noexcept {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  try {
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string_view part = markedPartOf(entry->d_name);
      if (!part.empty() && OwnerHasEnded(part)) ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
  } catch (...) {  // memory: the files stay for a later call
  }
}

}  // namespace cte
