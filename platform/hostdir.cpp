#include "platform/hostdir.h"

#include <climits>
#include <mutex>
#include <unistd.h>

namespace cte {

namespace {
std::mutex overrideMutex;
std::string overrideFolder;
}  // namespace

std::string HostProgramFolder() {
  {
    std::lock_guard lock(overrideMutex);
    if (!overrideFolder.empty()) return overrideFolder;
  }
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

std::string HostProgramFile(const std::string& name) { return HostProgramFolder() + name; }

void SetHostProgramFolderForTesting(const std::string& folder) {
  std::lock_guard lock(overrideMutex);
  overrideFolder = folder;
  if (!overrideFolder.empty() && overrideFolder.back() != '/') overrideFolder += '/';
}

}  // namespace cte
