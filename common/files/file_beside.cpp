// A new file in the folder of the file a replace writes: the stand-in of a
// whole replace, or the copy of the original of a write over a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/files/file_replace_parts.h"

namespace cte::replace {

namespace {

// The descriptor's file as a path that names it, for linkat.
std::string SelfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

int MakeFileBeside(const std::string& folder, mode_t mode, bool unnamedFirst,
                   const std::function<std::string(int)>& nameFor,
                   int most, const std::function<bool(int fd, const std::string& path)>& hold, FileBeside& out) {
  out.path.clear();
  // Without a name first: it gets one only when it is whole, and a writer
  // killed before leaves nothing behind.
  if (unnamedFirst) {
    out.file = Descriptor(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (out.file.fd >= 0) {
      if (hold) hold(out.file.fd, "");
      return 0;
    }
  }
  for (int n = 1;; ++n) {
    if (n > most) return EEXIST;
    std::string path = nameFor(n);
    // Never an existing file, nor what a link there names.
    out.file = Descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.file.fd < 0) {
      if (errno != EEXIST) return errno;
      continue;
    }
    if (!hold || hold(out.file.fd, path)) {
      out.path = std::move(path);
      return 0;
    }
    out.file.Reset();  // taken by another meanwhile: the next name
  }
}

int NameFileBeside(const std::function<std::string(int)>& nameFor, int most, FileBeside& f) {
  const std::string self = SelfPath(f.file.fd);
  for (int n = 1; n <= most; ++n) {
    std::string path = nameFor(n);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      f.path = std::move(path);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace cte::replace
