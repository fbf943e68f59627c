#include "common/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "common/owned_files.h"
#include "common/path_rules.h"

namespace cte {

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What stand-ins carry after ".<name>": a tag no person types, so that a
// cleaner takes no person's file for one.
constexpr std::string_view kStandInTag = ".~#cte#";

// ".<name>.~#cte#" : stand-ins of one file share it. The name is shortened
// so that the whole stand-in's name stays within NAME_MAX.
std::string TempPrefix(const std::string& name) { return "." + name.substr(0, 200) + std::string(kStandInTag); }

// A counter as the stand-ins' names write it: decimal, no leading zero.
bool IsCount(std::string_view s) {
  if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Removes the folder's stand-ins (".<name>.~#cte#<owner mark><n>.tmp")
// whose writing process has ended; no other name.
void RemoveStaleTemps(const std::string& folder) {
  RemoveFilesOfEndedOwners(folder, [](std::string_view n) -> std::string_view {
    if (!n.starts_with('.') || !n.ends_with(".tmp")) return {};
    size_t at = n.rfind(kStandInTag);
    if (at == std::string_view::npos || at < 2 || at + kStandInTag.size() + 4 > n.size()) return {};
    std::string_view rest = n.substr(at + kStandInTag.size(), n.size() - at - kStandInTag.size() - 4);
    std::string_view mark = LeadingOwnerMark(rest);
    return !mark.empty() && IsCount(rest.substr(mark.size())) ? mark : std::string_view();
  });
}

// A stand-in goes stale only when its writer dies, which is rare, while
// a folder of documents may hold thousands of names: reading it on every
// rewrite would cost more than the rewrite. So a folder is scanned at the
// first rewrite in it by this process, and again on a rewrite at least
// kRescanAfter after its last scan. A folder is known by its device, inode
// and creation time, so a folder made anew under the same name is scanned.
constexpr std::chrono::seconds kRescanAfter{60};

struct FolderKey {
  dev_t dev;
  ino_t ino;
  int64_t bornNs;
  bool operator<(const FolderKey& o) const {
    return std::tie(dev, ino, bornNs) < std::tie(o.dev, o.ino, o.bornNs);
  }
};

// Whether the folder is due for a scan; when it is, it counts as scanned
// from now (one thread scans, the others go on).
bool ScanDue(const std::string& folder) {
  struct statx sx {};
  if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_INO | STATX_BTIME, &sx) != 0) return true;
  FolderKey key{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino,
                (sx.stx_mask & STATX_BTIME) ? int64_t{sx.stx_btime.tv_sec} * 1'000'000'000 + sx.stx_btime.tv_nsec : -1};
  const auto now = std::chrono::steady_clock::now();
  static std::mutex m;
  static std::map<FolderKey, std::chrono::steady_clock::time_point> lastScan;
  std::lock_guard lock(m);
  auto [it, fresh] = lastScan.try_emplace(key, now);
  if (fresh) return true;
  if (now - it->second < kRescanAfter) return false;
  it->second = now;
  return true;
}


// An extended attribute of the file being replaced.
struct Attribute {
  std::string name, value;
};

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The attributes a replace carries over: the access ACL, the user's own
// ("user.") and, for root, the trusted ones. "security." ones are the
// system's: labels the policy gives a new file, capabilities and integrity
// hashes that must not outlive the contents they were given for.
bool CarriedOver(std::string_view name) {
  return name == kAccessAcl || name.starts_with("user.") || name.starts_with("trusted.");
}

// Reads the attributes of the file `path` names (not a link) that a replace
// carries over. Returns 0 (none where the file system keeps none), or the
// errno of the read that failed.
int ReadAttributes(const std::string& path, std::vector<Attribute>& out) {
  std::string names;
  for (;;) {  // sized, then read; another size when they changed in between
    ssize_t n = ::llistxattr(path.c_str(), nullptr, 0);
    if (n < 0) return errno == ENOTSUP || errno == ENOSYS ? 0 : errno;
    names.resize(static_cast<size_t>(n));
    n = ::llistxattr(path.c_str(), names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<size_t>(n));
      break;
    }
    if (errno != ERANGE) return errno;
  }
  for (size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (!CarriedOver(name)) continue;
    Attribute a{name, {}};
    for (;;) {
      ssize_t n = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
      if (n >= 0) {
        a.value.resize(static_cast<size_t>(n));
        n = ::lgetxattr(path.c_str(), name.c_str(), a.value.data(), a.value.size());
      }
      if (n >= 0) {
        a.value.resize(static_cast<size_t>(n));
        out.push_back(std::move(a));
        break;
      }
      if (errno == ENODATA) break;  // removed meanwhile
      if (errno != ERANGE) return errno;
    }
  }
  return 0;
}

// Gives the new file `fd` the old file's attributes, its access ACL last:
// the ACL holds the mode's bits (the group's are its mask), so it goes on
// after the mode, which would otherwise rewrite the mask. A new file may
// have taken an ACL from the folder's default one; it goes when the old
// file had none. Returns 0, or the errno of the step that failed: a file
// whose ACL cannot be kept is not replaced.
int WriteAttributes(int fd, const std::vector<Attribute>& attributes, mode_t mode) {
  const Attribute* acl = nullptr;
  for (const auto& a : attributes) {
    if (a.name == kAccessAcl) {
      acl = &a;
      continue;
    }
    // Before the mode: the owner may need to write them.
    if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0) return errno;
  }
  if (::fchmod(fd, mode) != 0) return errno;
  if (acl) return ::fsetxattr(fd, kAccessAcl, acl->value.data(), acl->value.size(), 0) == 0 ? 0 : errno;
  if (::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP && errno != ENOSYS) return errno;
  return 0;
}

void SyncFolderNow(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Makes the folder's entries as they are now durable. A sync that starts
// after the caller's rename covers it, so threads renaming in one folder at
// the same time share syncs instead of queueing one each behind the disk:
// whoever finds no sync running starts one, the others wait for the first
// one that started after they came.
void SyncFolder(const std::string& folder) {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    uint64_t started = 0, finished = 0;
    bool running = false;
  };
  static std::mutex mapLock;
  static std::map<std::string, State> states;
  State* s;
  {
    std::lock_guard lock(mapLock);
    s = &states[folder];
  }
  std::unique_lock lock(s->m);
  const uint64_t needed = s->started + 1;
  while (s->finished < needed) {
    if (s->running) {
      s->cv.wait(lock);
      continue;
    }
    s->running = true;
    const uint64_t mine = ++s->started;
    lock.unlock();
    SyncFolderNow(folder);
    lock.lock();
    s->running = false;
    s->finished = mine;
    s->cv.notify_all();
  }
}

std::atomic<bool> namedTemporaryOnly{false};

std::mutex stepHookLock;
std::function<void(ReplaceStep, const std::string&)> stepHook;

void Step(ReplaceStep step, const std::string& file) {
  std::function<void(ReplaceStep, const std::string&)> hook;
  {
    std::lock_guard lock(stepHookLock);
    hook = stepHook;
  }
  if (hook) hook(step, file);
}

// Outcomes of the two ways that send the caller on: the file was not the one
// looked at, or the whole replace could not keep its owner or group.
constexpr int kFileChanged = -1;
constexpr int kOwnerNotKept = -2;

// Closes a descriptor when it goes.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The descriptor's file as a path that names it, for linkat.
std::string SelfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether a new file of the caller's can be given `st`'s owner and group:
// root may give any; anyone else keeps his own owner and may give a group
// he is in.
bool CanGiveOwnerAndGroup(const struct stat& st) {
  const uid_t euid = ::geteuid();
  if (euid == 0) return true;
  if (euid != st.st_uid) return false;
  if (::getegid() == st.st_gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int n = ::getgroups(count, groups.data());
  return n > 0 && std::find(groups.begin(), groups.begin() + n, st.st_gid) != groups.begin() + n;
}

// Copies what `from` holds from its start into `to` from its start, through
// neither descriptor's offset. Returns 0 with `copied` set, or the errno of
// the step that failed.
int CopyContents(int from, int to, off_t& copied) {
  loff_t in = 0, out = 0;
  bool plain = false;  // read and write, where the kernel cannot copy
  std::vector<char> buffer;
  for (;;) {
    if (!plain) {
      const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t{1} << 30, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != ENOSYS && errno != EXDEV && errno != EOPNOTSUPP && errno != EINVAL) return errno;
      if (n == 0) {
        // Some file systems answer 0 where they cannot copy: the size tells.
        struct stat st {};
        if (::fstat(from, &st) != 0) return errno;
        if (in >= st.st_size) break;
      }
      plain = true;
      buffer.resize(size_t{256} << 10);
    }
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), in);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::pwrite(to, buffer.data() + done, static_cast<size_t>(n - done), out);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w == 0 ? EIO : errno;
      done += w;
      out += w;
    }
    in += n;
  }
  copied = out;
  return 0;
}

// The name of the n-th copy of the file `name` (from 1): "<name>.original",
// then "<name>.original-<n>"; <name> is cut, at a character's start, so
// that the whole stays within NAME_MAX.
std::string CopyName(const std::string& name, int n) {
  const std::string suffix = ".original" + (n > 1 ? "-" + std::to_string(n) : std::string());
  size_t keep = std::min(name.size(), size_t{NAME_MAX} - suffix.size());
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + suffix;
}

constexpr int kMaxCopies = 1000;

// A whole copy of the file `fd`, beside it as CopyName(name, n) for the
// first n free, synced with its folder.
struct Copy {
  Descriptor file;
  std::string path;
  off_t size = 0;
};

// Fills the copy from `fd` and syncs it.
int FillCopy(int fd, Copy& copy) {
  if (int err = CopyContents(fd, copy.file.fd, copy.size)) return err;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (st.st_size != copy.size) return EIO;  // the file changed meanwhile, or the copy came short
  return ::fsync(copy.file.fd) == 0 ? 0 : errno;
}

// Makes the copy without a name, fills it, and then names it: a name taken
// meanwhile is passed over, never replaced. Returns 0, ENOTSUP where the file
// system cannot (the caller makes it named), or an errno.
int MakeUnnamedCopy(int fd, const std::string& folder, const std::string& name, Copy& copy) {
  if (namedTemporaryOnly) return ENOTSUP;
  copy.file.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (copy.file.fd < 0) return ENOTSUP;
  Step(ReplaceStep::kCopyCreated, "");
  if (int err = FillCopy(fd, copy)) return err;
  Step(ReplaceStep::kCopyFilled, "");
  const std::string self = SelfPath(copy.file.fd);
  for (int n = 1; n <= kMaxCopies; ++n) {
    copy.path = folder + "/" + CopyName(name, n);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, copy.path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) break;
  }
  copy.path.clear();
  ::close(copy.file.fd);
  copy.file.fd = -1;
  return ENOTSUP;
}

// Makes the copy under its name from the start and fills it. Returns 0 or
// an errno; on failure nothing is left.
int MakeNamedCopy(int fd, const std::string& folder, const std::string& name, Copy& copy) {
  for (int n = 1; copy.file.fd < 0; ++n) {
    if (n > kMaxCopies) return EEXIST;
    copy.path = folder + "/" + CopyName(name, n);
    copy.file.fd = ::open(copy.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copy.file.fd < 0 && errno != EEXIST) return errno;
  }
  Step(ReplaceStep::kCopyCreated, copy.path);
  if (int err = FillCopy(fd, copy)) {
    ::unlink(copy.path.c_str());
    return err;
  }
  Step(ReplaceStep::kCopyFilled, copy.path);
  return 0;
}

// Removes the copy's name, if it still names the copy.
void RemoveCopy(const Copy& copy) {
  struct stat named {}, held {};
  if (::lstat(copy.path.c_str(), &named) == 0 && ::fstat(copy.file.fd, &held) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino)
    ::unlink(copy.path.c_str());
}

// Writes `bytes` over the file `target` (looked at as `st`) in its own inode,
// with a copy of its bytes beside it meanwhile (see ReplaceFileContents).
int WriteInPlace(const std::string& target, const struct stat& st, std::string_view bytes) {
  // Not blocking while it is not known to be a regular file: another kind
  // put there meanwhile is not waited on.
  Descriptor file{::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
  const int fd = file.fd;
  if (fd < 0) return errno == ELOOP ? kFileChanged : errno;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return errno;
  if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino || !S_ISREG(opened.st_mode)) return kFileChanged;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  Step(ReplaceStep::kOriginalOpened, target);

  const std::string folder = FolderOf(target);
  const std::string name = NameOf(target);
  Copy copy;
  int err = MakeUnnamedCopy(fd, folder, name, copy);
  if (err == ENOTSUP) err = MakeNamedCopy(fd, folder, name, copy);
  if (err) return err;
  SyncFolder(folder);
  Step(ReplaceStep::kCopyDurable, copy.path);

  if (!WriteAll(fd, bytes)) {
    err = errno;
  } else {
    Step(ReplaceStep::kOriginalWritten, target);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
      err = errno;
    } else {
      Step(ReplaceStep::kOriginalCut, target);
      if (::fsync(fd) != 0) err = errno;
    }
  }
  if (err) {
    // The old bytes back; failing that, they stay in the copy.
    off_t restored = 0;
    if (CopyContents(copy.file.fd, fd, restored) != 0 || restored != copy.size || ::ftruncate(fd, copy.size) != 0 ||
        ::fsync(fd) != 0)
      return err;
    RemoveCopy(copy);
    SyncFolder(folder);
    return err;
  }
  Step(ReplaceStep::kOriginalSynced, target);
  RemoveCopy(copy);
  Step(ReplaceStep::kCopyRemoved, copy.path);
  SyncFolder(folder);
  return 0;
}

// Replaces the file `target` (looked at as `st` where it `exists`) by a new
// one renamed over it (see ReplaceFileContents). Returns 0, an errno, or
// kOwnerNotKept with nothing changed.
int ReplaceByRename(const std::string& target, bool exists, const struct stat& st,
                    const std::vector<Attribute>& attributes, std::string_view bytes) {
  const std::string folder = FolderOf(target);
  const std::string prefix = TempPrefix(NameOf(target));
  static std::atomic<unsigned> counter{0};
  auto tempName = [&] { return folder + "/" + prefix + OwnerMark() + std::to_string(counter++) + ".tmp"; };

  // A new file gets what any new file of the user gets; an existing one's
  // stand-in is closed to others until it has the old file's mode.
  const mode_t createMode = exists ? 0600 : 0666;
  std::string temp;
  auto fill = [&](int fd) {
    if (!WriteAll(fd, bytes)) return errno;
    Step(ReplaceStep::kStandInWritten, temp);
    if (exists) {
      // The owner first: a change of owner clears set-id bits the mode
      // restores. A file that would change hands is written over instead.
      struct stat made {};
      if (::fstat(fd, &made) != 0) return errno;
      if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0)
        return kOwnerNotKept;
      if (int err = WriteAttributes(fd, attributes, st.st_mode & 07777)) return err;
    }
    return ::fsync(fd) != 0 ? errno : 0;
  };

  // Written and synced while it has no name, the file costs the folder one
  // sync, after the rename, instead of two; and a writer killed before the
  // rename leaves nothing behind. Where the file system cannot make a file
  // without a name, or it cannot be named afterwards (no /proc), a named
  // stand-in is used. Either is held (HoldAsOwner) from before it has a
  // name until it has the file's: a cleaner in another PID namespace, where
  // the owner mark tells nothing, leaves it alone.
  int err = 0;
  int fd = namedTemporaryOnly ? -1 : ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
  if (fd >= 0) {
    HoldAsOwner(fd);
    err = fill(fd);
    if (err) {
      ::close(fd);
      return err;
    }
    temp = tempName();
    if (::linkat(AT_FDCWD, SelfPath(fd).c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      ::close(fd);
      fd = -1;
      temp.clear();
    }
  }
  if (fd < 0) {
    for (int attempt = 0; fd < 0; ++attempt) {
      temp = tempName();
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
      if (fd < 0) {
        if (errno != EEXIST || attempt == 10) return errno;
        continue;
      }
      Step(ReplaceStep::kStandInCreated, temp);
      if (!HoldAsOwner(fd, temp.c_str())) {  // a cleaner took it first: another name
        ::close(fd);
        fd = -1;
        if (attempt == 10) return EEXIST;
      }
    }
    Step(ReplaceStep::kStandInHeld, temp);
    err = fill(fd);
  }
  if (!err) Step(ReplaceStep::kStandInReady, temp);
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) ::unlink(temp.c_str());
  // Only now let go: the file was synced, closing it reports nothing more.
  ::close(fd);
  if (err) return err;
  SyncFolder(folder);
  return 0;
}

}  // namespace

void UseNamedTemporaryFilesForTesting(bool named) { namedTemporaryOnly = named; }

void SetReplaceStepHookForTesting(std::function<void(ReplaceStep step, const std::string& file)> hook) {
  std::lock_guard lock(stepHookLock);
  stepHook = std::move(hook);
}

bool WriteAll(int fd, std::string_view bytes) noexcept {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int ReplaceFileContents(const std::string& path, std::string_view bytes) noexcept {
  try {
    // Again when the file was swapped between the look and the open.
    for (int attempt = 0;; ++attempt) {
      std::string target;
      bool exists = false;
      struct stat st {};
      if (int err = LookAtWriteTarget(path, target, exists, st)) return err;
      const std::string folder = FolderOf(target);
      if (ScanDue(folder)) RemoveStaleTemps(folder);

      int err = kOwnerNotKept;
      if (!exists || (st.st_nlink == 1 && CanGiveOwnerAndGroup(st))) {
        std::vector<Attribute> attributes;
        if (exists) {
          if (int failed = ReadAttributes(target, attributes)) return failed;
        }
        err = ReplaceByRename(target, exists, st, attributes, bytes);
      }
      if (err == kOwnerNotKept) err = WriteInPlace(target, st, bytes);
      if (err != kFileChanged) return err;
      if (attempt == 3) return EAGAIN;
    }
  } catch (...) {
    return ENOMEM;
  }
}

}  // namespace cte
