// The files a replace makes in the folder of the file it writes (the
// stand-in of a whole replace, the copy of the original of a write over a
// file), all through the folder's descriptor, and the names they take.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "common/files/file_replace_parts.h"

namespace cte::replace {

namespace {

// The descriptor's file as a path that names it, for linkat.
std::string SelfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

int MakeFileBeside(int folder, mode_t mode, bool unnamedFirst, const std::function<std::string(int)>& nameFor,
                   int most, const std::function<bool(int fd, const std::string& name)>& hold, FileBeside& out) {
  out.name.clear();
  // Without a name first: it gets one only when it is whole, and a writer
  // killed before leaves nothing behind.
  if (unnamedFirst) {
    out.file = Descriptor(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (out.file.fd >= 0) {
      if (hold) hold(out.file.fd, "");
      return 0;
    }
  }
  for (int n = 1;; ++n) {
    if (n > most) return EEXIST;
    std::string name = nameFor(n);
    // Never an existing file, nor what a link there names.
    out.file = Descriptor(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.file.fd < 0) {
      if (errno != EEXIST) return errno;
      continue;
    }
    if (!hold || hold(out.file.fd, name)) {
      out.name = std::move(name);
      return 0;
    }
    out.file.Reset();  // taken by another meanwhile: the next name
  }
}

int LinkOpenFile(int folder, int fd, const std::string& to) {
  return ::linkat(AT_FDCWD, SelfPath(fd).c_str(), folder, to.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int LinkBeside(int folder, const FileBeside& f, const std::string& to) {
  if (f.name.empty()) return LinkOpenFile(folder, f.file.fd, to);
  return ::linkat(folder, f.name.c_str(), folder, to.c_str(), 0) == 0 ? 0 : errno;
}

int NameFileBeside(int folder, const std::function<std::string(int)>& nameFor, int most, FileBeside& f) {
  for (int n = 1; n <= most; ++n) {
    std::string name = nameFor(n);
    const int err = LinkBeside(folder, f, name);
    if (err == 0) {
      f.name = std::move(name);
      return 0;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

int RemoveIfStill(int folder, const std::string& name, int held) {
  struct stat named {}, open {};
  if (name.empty() || ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstat(held, &open) != 0 || !SameFile(named, open))
    return 0;
  return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

}  // namespace cte::replace
