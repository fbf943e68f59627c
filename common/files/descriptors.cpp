/*
 * Opens a folder by absolute path without following any symbolic link, trying openat2 first and
 * falling back to a walk from the root one name at a time; the other two helpers clear O_NONBLOCK
 * and tell an unsupported-feature errno from a failure.
 */
#include "common/files/descriptors.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>

#include <cerrno>
#include <string_view>

namespace cte::files {

int ClearNonBlocking(int fd) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  // Only O_NONBLOCK is cleared; the other status flags are set back as read.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

bool NotSupportedHere(int err) noexcept { return err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS; }

namespace {

// One name at a time from the root, none of them followed.
int OpenFolderNameByName(std::string_view path) {
  Descriptor at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at.fd < 0) return -1;
  // Starting at 1 skips the leading slash; empty names from "//" or a trailing slash are skipped,
  // so "/a//b/" opens "a" then "b".
  for (size_t from = 1; from <= path.size();) {
    size_t end = path.find('/', from);
    if (end == std::string_view::npos) end = path.size();
    const std::string name(path.substr(from, end - from));
    from = end + 1;
    if (name.empty()) continue;
    Descriptor next(::openat(at.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) return -1;
    // The move swaps, so the previous folder's descriptor goes into `next` and is closed when it
    // leaves scope.
    at = std::move(next);
  }
  return at.Release();
}

}  // namespace

int OpenFolderNoLinks(const std::string& path) noexcept {
  if (!path.starts_with('/')) {
    errno = EINVAL;
    return -1;
  }
  for (size_t from = 1; from <= path.size();) {
    size_t end = path.find('/', from);
    if (end == std::string::npos) end = path.size();
    const std::string_view name = std::string_view(path).substr(from, end - from);
    if (name == "." || name == "..") {
      errno = EINVAL;
      return -1;
    }
    from = end + 1;
  }
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0) return static_cast<int>(fd);
  // No openat2 here: an old kernel, or a filter that forbids it.
  if (errno != ENOSYS && errno != EPERM) return -1;
  // Building each name may throw, and this function is noexcept, so a throw becomes ENOMEM.
  try {
    return OpenFolderNameByName(path);
  } catch (...) {
    errno = ENOMEM;
    return -1;
  }
}

}  // namespace cte::files
