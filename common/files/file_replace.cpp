// The choice of how a file is replaced, and the whole replace: a stand-in
// renamed over the file (see file_replace_parts.h for the other parts).
#include "common/files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

#include "common/files/file_replace_parts.h"
#include "common/files/owned_files.h"
#include "common/files/path_rules.h"

namespace cte {

namespace replace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return folder + (folder.ends_with('/') ? "" : "/") + std::string(name);
}

namespace {

std::atomic<bool> namedTemporaryOnly{false};
std::mutex stepHookLock;
std::function<void(ReplaceStep, const std::string&)> stepHook;

}  // namespace

bool NamedFilesOnly() { return namedTemporaryOnly; }

void Step(ReplaceStep step, const std::string& file) {
  std::function<void(ReplaceStep, const std::string&)> hook;
  {
    std::lock_guard lock(stepHookLock);
    hook = stepHook;
  }
  if (hook) hook(step, file);
}

}  // namespace replace

namespace {

using namespace replace;

// Removes the folder's stand-ins (".<name>.~#cte#<owner mark><n>.tmp")
// whose writing process has ended; no other name.
void RemoveStaleTemps(const std::string& folder) {
  RemoveFilesOfEndedOwners(folder, [](std::string_view n) -> std::string_view {
    TaggedName parts;
    if (!ParseTaggedName(n, StandInTag(), UniquePart::kCount, ".tmp", parts) || parts.before.size() < 2 ||
        !parts.before.starts_with('.'))
      return {};
    return parts.mark;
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

// Whether the file looked at as `st` is replaced whole, by a new file renamed
// over it: a new file, and one of the caller's with one link whose new file
// can be given its owner and group. Any other is written over in place.
bool ReplacedWhole(bool exists, const struct stat& st) {
  return !exists || (st.st_nlink == 1 && CanGiveOwnerAndGroup(st));
}

// What a whole replace came to.
struct RenameOutcome {
  int err = 0;
  // Its new file was refused the old one's owner or group after all (root
  // of a user namespace, or of a share that squashes root): nothing was
  // changed, and the file is written over instead.
  bool ownerRefused = false;
};

// Replaces the file `target` (looked at as `st` where it `exists`) by a new
// one renamed over it (see ReplaceFileContents).
RenameOutcome ReplaceByRename(const std::string& target, bool exists, const struct stat& st,
                              const std::vector<Attribute>& attributes, std::string_view bytes) {
  const std::string folder = FolderOf(target), name = NameOf(target);
  const std::string prefix = StandInPrefix(name);
  static std::atomic<unsigned> counter{0};
  auto tempName = [&](int) { return prefix + OwnerMark() + std::to_string(counter++) + ".tmp"; };
  // Open for reading where it may be, so that its sync needs no other
  // descriptor.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) dir = Descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return {errno};

  // A writer over this file may have been killed: its write is settled
  // first, and its lock kept until the rename, so that no writer over the
  // file is at work while it is renamed over.
  Descriptor held;
  if (exists) {
    if (int err = SettleBeforeReplacing(target, st, held)) return {err};
  }

  // A new file gets what any new file of the user gets; an existing one's
  // stand-in is closed to others until it has the old file's mode.
  const mode_t createMode = exists ? 0600 : 0666;
  std::string temp;
  bool ownerRefused = false;
  auto fill = [&](int fd) {
    if (!WriteAll(fd, bytes)) return errno;
    Step(ReplaceStep::kStandInWritten, temp);
    if (exists) {
      // The owner first: a change of owner clears set-id bits the mode
      // restores. A file that would change hands is written over instead.
      struct stat made {};
      if (::fstat(fd, &made) != 0) return errno;
      if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        ownerRefused = true;
        return EPERM;
      }
      if (int err = WriteAttributes(fd, attributes, st.st_mode & 07777)) return err;
    }
    return ::fsync(fd) != 0 ? errno : 0;
  };
  // Held (HoldAsOwner) from before it has a name until it has the file's: a
  // cleaner in another PID namespace, where the owner mark tells nothing,
  // leaves it alone. A named one taken by a cleaner first is given up.
  auto hold = [&](int fd, const std::string& made) {
    if (made.empty()) return HoldAsOwner(fd);
    Step(ReplaceStep::kStandInCreated, JoinPath(folder, made));
    return HoldAsOwner(fd, dir.fd, made.c_str());
  };

  // Written and synced while it has no name, the file costs the folder one
  // sync, after the rename, instead of two; and a writer killed before the
  // rename leaves nothing behind. Where the file system cannot make a file
  // without a name, or it cannot be named afterwards (no /proc), a named
  // stand-in is used.
  FileBeside standIn;
  int err = 0;
  for (bool unnamedFirst = !NamedFilesOnly();; unnamedFirst = false) {
    if ((err = MakeFileBeside(dir.fd, createMode, unnamedFirst, tempName, 11, hold, standIn))) return {err};
    temp = standIn.name.empty() ? "" : JoinPath(folder, standIn.name);
    if (!temp.empty()) Step(ReplaceStep::kStandInHeld, temp);
    if ((err = fill(standIn.file.fd))) {
      if (!temp.empty()) ::unlinkat(dir.fd, standIn.name.c_str(), 0);
      return {err, ownerRefused};
    }
    if (!temp.empty()) break;
    if (NameFileBeside(dir.fd, tempName, 1, standIn) == 0) {
      temp = JoinPath(folder, standIn.name);
      break;
    }
  }
  Step(ReplaceStep::kStandInReady, temp);
  if (::renameat(dir.fd, standIn.name.c_str(), dir.fd, name.c_str()) != 0) {
    err = errno;
    ::unlinkat(dir.fd, standIn.name.c_str(), 0);
    return {err};
  }
  // Only now let go: the file was synced, closing it reports nothing more.
  standIn.file.Reset();
  held.Reset();
  SyncFolder(dir.fd);
  return {};
}

}  // namespace

void UseNamedTemporaryFilesForTesting(bool named) { replace::namedTemporaryOnly = named; }

void SetReplaceStepHookForTesting(std::function<void(ReplaceStep step, const std::string& file)> hook) {
  std::lock_guard lock(replace::stepHookLock);
  replace::stepHook = std::move(hook);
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
    // Again when the file was swapped, removed or changed between the look
    // and the write.
    for (int attempt = 0;; ++attempt) {
      std::string target;
      bool exists = false;
      struct stat st {};
      if (int err = LookAtWriteTarget(path, target, exists, st)) return err;
      const std::string folder = FolderOf(target);
      if (ScanDue(folder)) RemoveStaleTemps(folder);

      int err = 0;
      bool inPlace = !ReplacedWhole(exists, st);
      if (!inPlace) {
        std::vector<Attribute> attributes;
        if (exists) {
          if (int failed = ReadAttributes(target, attributes)) return failed;
        }
        const RenameOutcome outcome = ReplaceByRename(target, exists, st, attributes, bytes);
        err = outcome.err;
        // A file whose broken write cannot be proven is written over, so
        // that what it holds is kept aside beside it.
        inPlace = outcome.ownerRefused || err == kOriginalUnproven;
      }
      if (inPlace) err = WriteInPlace(target, st, bytes);
      if (err != kFileChanged) return err;
      if (attempt == 3) return EAGAIN;
    }
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (...) {
    return kInternalError;
  }
}

}  // namespace cte
