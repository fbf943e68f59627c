#include "common/files/regular_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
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

// Takes the read turn of the folder of the file `path` leads to, where its
// disk keeps no attributes (`taken` says whether it came). Returns 0, or
// what held it off (kHeldBySave), or ENOMEM.
int TakeReadTurn(const std::string& path, replace::ReadGuard& guard, bool& taken) noexcept {
  taken = false;
  try {
    const std::string target = ResolveLinks(path);
    if (target.empty()) return 0;
    const std::string folder = replace::FolderOf(target);
    if (!replace::FolderKeepsNoAttributes(folder)) return 0;
    if (int err = replace::TakeFolderTurn(folder, replace::TurnKind::kRead, guard.turn)) return err;
  } catch (...) {
    return ENOMEM;
  }
  taken = guard.turn.held;
  return 0;
}

int OpenGuarded(const std::string& path, replace::ReadGuard& guard, int& fd) noexcept;

// What a look at `path` that failed with `err` comes to. On a disk that
// keeps no attributes a save's rename may take the name away for an
// instant: the name is looked for again under the folder's read turn, or,
// where the folder gives none, again a few moments later.
int LookAgainUnderTheTurn(const std::string& path, replace::ReadGuard& guard, int& fd, int err) noexcept {
  if (err != ENOENT || guard.turn.held || guard.lookedAgain) return err;
  guard.lookedAgain = true;
  try {
    bool taken = false;
    if (int failed = TakeReadTurn(path, guard, taken)) return failed;
    if (taken) return OpenGuarded(path, guard, fd);
    const std::string target = ResolveLinks(path);
    if (target.empty() || !replace::FolderKeepsNoAttributes(replace::FolderOf(target))) return err;
  } catch (...) {
    return err;
  }
  for (int again = 1; again <= 3; ++again) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * again));
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      guard.checkAfter = true;
      return OpenGuarded(path, guard, fd);
    }
    if (errno != ENOENT) return errno;
  }
  return err;
}

// Whether the read of `size` bytes through `fd`, opened as the file
// `path` names (looked at as guard.before), read the whole file as it was:
// not written or replaced meanwhile, and still the file of that name.
bool ReadTheFileAsItWas(const std::string& path, int fd, const replace::ReadGuard& guard, std::size_t size) {
  struct stat now {}, named {};
  const struct stat& was = guard.before;
  return ::fstat(fd, &now) == 0 && ::stat(path.c_str(), &named) == 0 && files::SameFile(now, was) &&
         files::SameFile(named, was) && now.st_size == was.st_size && size == static_cast<std::size_t>(was.st_size) &&
         now.st_mtim.tv_sec == was.st_mtim.tv_sec && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec &&
         now.st_ctim.tv_sec == was.st_ctim.tv_sec && now.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
}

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
  if (::stat(path.c_str(), &st) != 0) return LookAgainUnderTheTurn(path, guard, fd, errno);
  if (int err = RefusalFor(st.st_mode)) return err;
  if (BeforeOpen()) BeforeOpen()(path);
  // Without blocking, should a FIFO have taken the name since; checked again
  // on what was opened. It stays so for the reads on the kernel's own file
  // systems: a file whose read would wait (/proc/kmsg) must not hold the
  // call. Elsewhere reads wait for the data, as they must on a file system
  // that would otherwise answer "try again" part-way through a document.
  files::Descriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (opened.fd < 0) return LookAgainUnderTheTurn(path, guard, fd, errno);
  if (::fstat(opened.fd, &st) != 0) return errno;
  if (int err = RefusalFor(st.st_mode)) return err;
  if (KernelFileSystem(opened.fd)) {
    fd = opened.Release();
    return 0;
  }
  // A disk that keeps no attributes renames in steps a reader could see:
  // the file is opened again under the folder's read turn, and the read
  // checked after.
  if (!guard.turn.held && replace::KeepsNoAttributes(opened.fd)) {
    bool taken = false;
    if (int err = TakeReadTurn(path, guard, taken)) return err;
    guard.checkAfter = true;
    if (taken) return OpenGuarded(path, guard, fd);
  }
  if (guard.checkAfter) guard.before = st;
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

// How many times a read that found the file changed under it reads again.
constexpr int kMostReads = 5;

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
    const bool changed = !err && ((guard.unlocked && !replace::StillAsBefore(fd, guard)) ||
                                  (guard.checkAfter && !ReadTheFileAsItWas(path, fd, guard, bytes.size())));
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
    // A file that keeps changing under every read is being written by
    // another program all along.
    if (attempt >= kMostReads) return EBUSY;
  }
}

void SetBeforeOpenForTesting(std::function<void(const std::string& path)> hook) { BeforeOpen() = std::move(hook); }

void SetReadForTesting(std::function<ssize_t(int fd, void* into, size_t most)> read) {
  ReadSeam() = std::move(read);
}

}  // namespace cte
