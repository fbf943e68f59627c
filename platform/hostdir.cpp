/*
 * Answers the running executable's folder, read from /proc/self/exe, unless a test override is
 * set; the override sits behind a mutex and is checked first on every call.
 */
#include "platform/hostdir.h"

#include <climits>
#include <mutex>
#include <unistd.h>

namespace cte {

namespace {
// Function-local, so the seam works from other files' static initialisers.
struct Override {
  std::mutex mutex;
  std::string folder;
};
Override& TheOverride() {
  static Override o;
  return o;
}
}  // namespace

std::string HostProgramFolder() {
  {
    Override& o = TheOverride();
    std::lock_guard lock(o.mutex);
    if (!o.folder.empty()) return o.folder;
  }
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  // Keeps everything through the last '/', so "/opt/app/bin" gives "/opt/app/".
  return path.substr(0, path.rfind('/') + 1);
}

std::string HostProgramFile(const std::string& name) { return HostProgramFolder() + name; }

void SetHostProgramFolderForTesting(const std::string& folder) {
  Override& o = TheOverride();
  std::lock_guard lock(o.mutex);
  o.folder = folder;
  // A trailing '/' is added so that HostProgramFile can join names directly: "/tmp/x" becomes
  // "/tmp/x/".
  if (!o.folder.empty() && o.folder.back() != '/') o.folder += '/';
}

}  // namespace cte
