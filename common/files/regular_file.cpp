#include "common/files/regular_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "common/files/file_replace_parts.h"
#include "common/files/path_rules.h"

namespace cte {

namespace {

int RefusalFor(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : EINVAL;
}

std::function<void(const std::string&)>& BeforeOpen() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

std::function<ssize_t(int, void*, size_t)>& ReadSeam() {
  static std::function<ssize_t(int, void*, size_t)> read;
  return read;
}

ssize_t ReadSome(int fd, void* into, size_t most) {
  return ReadSeam() ? ReadSeam()(fd, into, most) : ::read(fd, into, most);
}

// The kernel's own file systems, whose regular files may be endless or wait
// for events (/proc/kmsg, a trace pipe): read without ever waiting. On any
// other file system a regular file holds what it holds, though a network or
// user-space one may need a moment to hand it over.
bool KernelFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return true;  // unknown: the careful way
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// Opens the regular file `path` names for reading (close-on-exec), in
// `fd`. A path that names anything else is refused before it is opened, and
// again on the opened descriptor should the name have changed in between;
// opening never waits. On the kernel's own file systems (/proc, /sys and
// the like), where a read may wait for good, the descriptor stays
// non-blocking; elsewhere its reads wait for the file's data. A write of
// this library over the file is waited for or settled (replace::GuardRead).
// Returns 0, or an errno or a refusal of refusals.def.
int OpenGuarded(const std::string& path, replace::ReadGuard& guard, int& fd) noexcept {
  fd = -1;
  // Looked at before opening: opening some devices already acts on them.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (int err = RefusalFor(st.st_mode)) return err;
  if (BeforeOpen()) BeforeOpen()(path);
  // Without blocking, should a FIFO have taken the name since; checked again
  // on what was opened. It stays so for the reads on the kernel's own file
  // systems: a file whose read would wait (/proc/kmsg) must not hold the
  // call. Elsewhere reads wait for the data, as they must on a file system
  // that would otherwise answer "try again" part-way through a document.
  files::Descriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (opened.fd < 0) return errno;
  if (::fstat(opened.fd, &st) != 0) return errno;
  if (int err = RefusalFor(st.st_mode)) return err;
  if (KernelFileSystem(opened.fd)) {
    fd = opened.Release();
    return 0;
  }
  if (int err = files::ClearNonBlocking(opened.fd)) return err;
  // A writer of this library may be writing over the file, or may have been
  // killed doing so: wait for it, or settle what it left.
  fd = opened.Release();
  return replace::GuardRead(path, fd, guard);
}

}  // namespace

int ReadToEnd(int fd, std::string& bytes, std::size_t limit) noexcept {
  const std::size_t start = bytes.size();
  try {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      if (static_cast<std::uintmax_t>(st.st_size) > limit) return EFBIG;  // refused before a byte is held
      bytes.reserve(start + static_cast<std::size_t>(st.st_size));
    }
    char chunk[65536];
    for (;;) {
      // Whole chunks (some files of /proc take no other size): at most one
      // chunk past the limit is ever held.
      ssize_t n = ReadSome(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      // A read that would wait is no end of the file: what came so far may
      // be a document cut short.
      if (n < 0) {
        const int err = errno;
        bytes.resize(start);
        return err;
      }
      if (n == 0) return 0;
      bytes.append(chunk, static_cast<std::size_t>(n));
      if (bytes.size() - start > limit) {
        bytes.resize(start);
        return EFBIG;
      }
    }
  } catch (const std::bad_alloc&) {
    bytes.resize(start);
    return ENOMEM;
  } catch (...) {
    bytes.resize(start);
    return EIO;
  }
}

int ReadRegularFile(const std::string& path, std::string& bytes, std::size_t limit) noexcept {
  std::string told;
  return ReadRegularFile(path, bytes, limit, told);
}

int ReadRegularFile(const std::string& path, std::string& bytes, std::size_t limit, std::string& told) noexcept {
  std::string().swap(bytes);
  told.clear();
  for (int attempt = 0;; ++attempt) {
    replace::ReadGuard guard;
    // Read at once past another program's lock twice; should the file change
    // under both reads, the third waits for the lock.
    guard.mayGoUnlocked = attempt < 2;
    int fd = -1;
    if (int err = OpenGuarded(path, guard, fd)) return err;
    try {
      if (told.empty()) told = replace::NotesText(path, guard.notes);
    } catch (...) {  // memory: the read goes on untold
    }
    int err = ReadToEnd(fd, bytes, limit);
    const bool changed = !err && guard.unlocked && !replace::StillAsBefore(fd, guard);
    ::close(fd);
    if (err || changed) std::string().swap(bytes);  // what a refused read held goes at once
    if (!changed && !err) {
      // What is kept aside beside the document, once the read is done
      // (finishing a keep-aside cut off changes that file's times).
      try {
        const std::string_view read(bytes);
        const std::string beside = replace::KeptBesideText(path, replace::KeptAsideOf(path, &read, true));
        if (!beside.empty()) told += (told.empty() ? "" : " ") + beside;
      } catch (...) {  // memory: the read is done, untold
      }
    }
    if (!changed) return err;
  }
}

void SetBeforeOpenForTesting(std::function<void(const std::string& path)> hook) { BeforeOpen() = std::move(hook); }

void SetReadForTesting(std::function<ssize_t(int fd, void* into, size_t most)> read) {
  ReadSeam() = std::move(read);
}

}  // namespace cte
