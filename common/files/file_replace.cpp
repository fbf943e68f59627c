// The choice of how a file is replaced, and the whole replace: a stand-in
// renamed over the file (see file_replace_parts.h for the other parts).
#include "common/files/file_replace.h"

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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/files/file_replace_parts.h"
#include "common/files/owned_files.h"
#include "common/files/path_rules.h"
#include "common/files/descriptors.h"

namespace cte {

namespace replace {

namespace {

std::atomic<bool> namedTemporaryOnly{false};
std::atomic<bool> linkToKeepAside{false};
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

// Removes the stand-ins and unrecorded copies (".<name>.~#cte#<owner
// mark><n>.tmp") of the folder open as `folder` at `folderPath` whose
// writing process has ended; no other name. A file a writer cut off was
// keeping aside there stays: where it was keeping the document `document`
// (of `documentOwner`) aside, this save finishes that (LookAtCutOffKeepAside),
// or tells it in `notes`. The documents whose saves are still to finish
// theirs are returned.
std::set<std::string> RemoveStaleTemps(int folder, const std::string& folderPath, const std::string& document,
                                       uid_t documentOwner, Notes& notes) {
  std::set<std::string> waiting;
  RemoveFilesOfEndedOwners(folder, [&](std::string_view entry) -> std::string_view {
    const std::string_view mark = HiddenNameOwner(entry);
    if (mark.empty() || !OwnerHasEnded(mark)) return mark;
    const CutOffKeepAside kept =
        LookAtCutOffKeepAside(folder, folderPath, std::string(entry), document, documentOwner, notes);
    if (!kept.waitsFor.empty()) waiting.insert(kept.waitsFor);
    return kept.keptAside ? std::string_view() : mark;
  });
  return waiting;
}

// A stand-in goes stale only when its writer dies, which is rare, while
// a folder of documents may hold thousands of names: reading it on every
// rewrite would cost more than the rewrite. So a folder is scanned at the
// first rewrite in it by this process, again on a rewrite at least
// kRescanAfter after its last scan, and on a rewrite of a document whose
// cut-off keep-aside the last scan left to that document's saves. A folder
// is known by its device, inode and creation time, so a folder made anew
// under the same name is scanned.
constexpr std::chrono::seconds kRescanAfter{60};

struct FolderKey {
  dev_t dev;
  ino_t ino;
  int64_t bornNs;
  bool operator<(const FolderKey& o) const {
    return std::tie(dev, ino, bornNs) < std::tie(o.dev, o.ino, o.bornNs);
  }
};

// When each folder was scanned, and which documents' saves its last scan
// left a cut-off keep-aside to.
class FolderScans {
 public:
  // Whether the folder open as `folder` is due for a scan by a save of
  // `document`; when it is, it counts as scanned from now (one thread
  // scans, the others go on), and `key` says which it is.
  bool Due(int folder, const std::string& document, FolderKey& key) {
    struct statx sx {};
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) return true;
    key = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino,
           (sx.stx_mask & STATX_BTIME) ? int64_t{sx.stx_btime.tv_sec} * 1'000'000'000 + sx.stx_btime.tv_nsec : -1};
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_);
    auto [it, fresh] = scans_.try_emplace(key, Scan{now, {}});
    if (fresh) return true;
    if (now - it->second.at < kRescanAfter && !it->second.waiting.contains(document)) return false;
    it->second = Scan{now, {}};
    return true;
  }
  // The documents whose saves the scan of `key` left a keep-aside to.
  void Left(const FolderKey& key, std::set<std::string> waiting) {
    std::lock_guard lock(m_);
    if (auto it = scans_.find(key); it != scans_.end()) it->second.waiting.merge(waiting);
  }

 private:
  struct Scan {
    std::chrono::steady_clock::time_point at;
    std::set<std::string> waiting;
  };
  std::mutex m_;
  std::map<FolderKey, Scan> scans_;
};

FolderScans& Scans() {
  static FolderScans scans;
  return scans;
}

// Looks through the folder open as `folder` at `folderPath` for what
// killed writers left, where it is due, for a save of `document`.
void CleanFolder(int folder, const std::string& folderPath, const std::string& document, uid_t documentOwner,
                 Notes& notes) {
  FolderKey key{};
  if (!Scans().Due(folder, document, key)) return;
  Scans().Left(key, RemoveStaleTemps(folder, folderPath, document, documentOwner, notes));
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

// KeepAsideByLink's link.
int LinkToKeptAsideName(int folder, const std::string& name, int held, const struct stat& file, std::string& aside) {
  for (int tries = 0; tries <= 2 * kMaxKeptAside; ++tries) {
    int n = 0;
    if (!FreeKeptAsideName(folder, name, file.st_uid, n)) return kKeptAsideFull;
    aside = CopyName(name, n, CopyKind::kKeptAside);
    int err = LinkOpenFile(folder, held, aside);
    if (err == ENOENT) {
      // No /proc to link it through: by its name, checked to be it.
      err = ::linkat(folder, name.c_str(), folder, aside.c_str(), 0) == 0 ? 0 : errno;
      struct stat linked {}, kept {};
      if (err == 0) {
        int failed = 0;
        if (::fstatat(folder, aside.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(held, &kept) != 0)
          failed = errno;
        else if (!SameFile(linked, kept))
          failed = kFileChanged;  // another file took the name meanwhile
        if (failed) {
          ::unlinkat(folder, aside.c_str(), 0);  // the link this call made
          aside.clear();
          return failed;
        }
      }
    }
    if (err != EEXIST) return err;  // else taken meanwhile: the next free one
  }
  return kKeptAsideFull;
}

// L1: marks the file `held`, named `name` in the folder open as `folder`,
// and gives it its first free kept-aside name (in `aside`) as a second
// link: no copying, and no bound on its size. Returns 0, kKeptAsideFull
// where all are taken, kFileChanged where the name no longer names it, or
// an errno, with the mark gone.
int KeepAsideByLink(int folder, const std::string& name, int held, std::string& aside) {
  struct stat file {};
  if (::fstat(held, &file) != 0) return errno;
  if (int err = MarkKeptAside(held, name)) return err;
  const int err = LinkToKeptAsideName(folder, name, held, file, aside);
  if (err) static_cast<void>(::fremovexattr(held, kKeepAsideAttribute));
  return err;
}

// A keep-aside by link (where names cannot be exchanged) cut off between
// its link and the rename leaves the file under one of its kept-aside names
// as well, so that a write over it would go into both; a kept-aside name is
// never the document itself. Under the file's exclusive lock (no writer of
// this library is then at work on it) that name and the keep-aside's mark
// are removed: a save keeps the file aside again, whole, where it must.
// Whether one was removed; where the caller may not remove it (a colleague
// in a sticky folder), it stays for one who may.
bool UndoKeepAsideCutOff(int folder, const std::string& target, const struct stat& st) {
  if (st.st_nlink < 2) return false;
  const std::string name = NameOf(target);
  std::string aside;
  for (int n = 1; n <= MostCopies(CopyKind::kKeptAside) && aside.empty(); ++n) {
    const std::string candidate = CopyName(name, n, CopyKind::kKeptAside);
    struct stat named {};
    if (::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && n > kMaxKeptAside) return false;
    } else if (SameFile(named, st)) {
      aside = candidate;
    }
  }
  Descriptor file;
  Lock lock = Lock::kFailed;
  if (aside.empty() || OpenAndLock(target, st, file, lock, false) != 0 || lock != Lock::kHeld) return false;
  struct stat named {};
  if (::fstatat(folder, aside.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, st) ||
      ::unlinkat(folder, aside.c_str(), 0) != 0)
    return false;
  static_cast<void>(::fremovexattr(file.fd, kKeepAsideAttribute));
  return true;
}

// What a whole replace came to.
struct RenameOutcome {
  int err = 0;
  // Its new file was refused the old one's owner or group after all (root
  // of a user namespace, or of a share that squashes root): nothing was
  // changed, and the file is written over instead.
  bool ownerRefused = false;
};

// The new file of a whole replace, in the folder open as `folder` at
// `folderPath`: `bytes` in it, given the old file's owner, group, mode and
// attributes (where it `exists`, looked at as `st`), synced, and named
// beside the file `name` (`standIn`). Written and synced while it has no
// name, it costs the folder one sync, after the rename, instead of two; and
// a writer killed before the rename leaves nothing behind. Where the file
// system cannot make a file without a name, or it cannot be named
// afterwards (no /proc), a named stand-in is used. Returns 0 or an errno
// (EPERM with `ownerRefused` where the new file could not be given the old
// one's owner or group), or kFolderNotWritable; nothing is left on failure.
int MakeStandIn(int folder, const std::string& folderPath, const std::string& name, bool exists,
                const struct stat& st, const std::vector<Attribute>& attributes, std::string_view bytes,
                FileBeside& standIn, bool& ownerRefused) {
  auto tempName = [&](int) { return NewHiddenName(name); };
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
    Step(ReplaceStep::kStandInCreated, JoinPath(folderPath, made));
    return HoldAsOwner(fd, folder, made.c_str());
  };
  for (bool unnamedFirst = !NamedFilesOnly();; unnamedFirst = false) {
    if (int err = MakeFileBeside(folder, createMode, unnamedFirst, tempName, 11, hold, standIn))
      return err == EACCES || err == EPERM ? kFolderNotWritable : err;
    temp = standIn.name.empty() ? "" : JoinPath(folderPath, standIn.name);
    if (!temp.empty()) Step(ReplaceStep::kStandInHeld, temp);
    if (int err = fill(standIn.file.fd)) {
      RemoveIfStill(folder, standIn.name, standIn.file.fd);
      return err;
    }
    if (!temp.empty()) break;
    if (NameFileBeside(folder, tempName, 1, standIn) == 0) break;
  }
  Step(ReplaceStep::kStandInReady, JoinPath(folderPath, standIn.name));
  return 0;
}

// Whether renameat2 answered that this file system cannot exchange names.
bool CannotExchange(int err) { return err == EINVAL || err == ENOSYS; }

// The way kExchange: puts the stand-in in the place of the file `name` of
// the folder open as `folder` at `folderPath`, the file (held, locked, as
// `held`) going to its first free kept-aside name (`aside`) without ever
// having it as a second one: marked (E1), its name exchanged with the
// stand-in's (E2), then moved (E3); RenameOver finishes it (E4). Returns 0,
// or an errno or kKeptAsideFull with the file back under its name
// (CannotExchange: nothing was changed).
int ExchangeKeepingAside(int folder, const std::string& folderPath, const std::string& name,
                         const FileBeside& standIn, const Descriptor& held, std::string& aside) {
  struct stat file {};
  if (::fstat(held.fd, &file) != 0) return errno;
  // Refused before anything changes where no name is free.
  int n = 0;
  if (!FreeKeptAsideName(folder, name, file.st_uid, n)) return kKeptAsideFull;
  if (int err = MarkKeptAside(held.fd, name)) return err;
  Step(ReplaceStep::kKeptAsideMarked, JoinPath(folderPath, name));
  if (::renameat2(folder, standIn.name.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0) {
    const int err = errno;
    static_cast<void>(::fremovexattr(held.fd, kKeepAsideAttribute));
    return err;
  }
  Step(ReplaceStep::kKeptAsideExchanged, JoinPath(folderPath, standIn.name));
  if (int err = MoveToKeptAsideName(folder, standIn.name, held.fd, name, file.st_uid, aside)) {
    // Back as it was, where the stand-in's name still holds it; failing
    // that, a later save of the document names it.
    if (err != kFileChanged &&
        ::renameat2(folder, standIn.name.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0)
      static_cast<void>(::fremovexattr(held.fd, kKeepAsideAttribute));
    return err;
  }
  Step(ReplaceStep::kKeptAsideNamed, JoinPath(folderPath, aside));
  return 0;
}

// Whether the file `held` is still the one the name `name` of the folder
// holds, once this replace's turn over it is taken (TakeRenameTurn): another
// replace that looked at the same file may have renamed over it meanwhile,
// and the file it put there is one this replace never looked at, locked or
// settled, which others may have written over since. A file held only by
// its path (one nobody else may write) takes no turns: another save of the
// same user's is all that could have replaced it, and the later save wins.
// Returns 0, kFileChanged (look again), or an errno.
int StillTheFileHeld(int folder, const std::string& name, const Descriptor& held) {
  bool taken = false;
  if (int err = TakeRenameTurn(held.fd, taken)) return err;
  if (!taken) return 0;
  Step(ReplaceStep::kRenameTurnTaken, name);
  struct stat named {}, file {};
  if (::fstat(held.fd, &file) != 0) return errno;
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? kFileChanged : errno;
  return SameFile(named, file) ? 0 : kFileChanged;
}

// Renames the stand-in over the file `name` of the folder open as `folder`
// at `folderPath`, the file held (locked, as `held`) kept aside `way`
// (kExchange falls back to kLinkBeforeRename where names cannot be
// exchanged), which `notes` tell; then syncs the folder. Only the file held
// is replaced: should another replace have put another there meanwhile,
// nothing is done and kFileChanged answered. Returns 0 or an errno,
// kFileChanged or kKeptAsideFull; on failure the stand-in and a name given
// to keep the file aside go.
int RenameOver(int folder, const std::string& folderPath, const std::string& name, FileBeside& standIn,
               Descriptor& held, KeepAsideWay way, Notes& notes) {
  auto giveUp = [&](int err) {
    RemoveIfStill(folder, standIn.name, standIn.file.fd);
    return err;
  };
  if (held.fd >= 0) {
    if (int err = StillTheFileHeld(folder, name, held)) return giveUp(err);
  }
  std::string aside;
  if (way == KeepAsideWay::kExchange) {
    const int err = ExchangeKeepingAside(folder, folderPath, name, standIn, held, aside);
    if (CannotExchange(err))
      way = KeepAsideWay::kLinkBeforeRename;
    else if (err)
      return giveUp(err);
  }
  if (way == KeepAsideWay::kLinkBeforeRename) {
    if (int err = KeepAsideByLink(folder, name, held.fd, aside)) return giveUp(err);
    Step(ReplaceStep::kKeptAsideLinked, JoinPath(folderPath, aside));
  }
  if (way != KeepAsideWay::kExchange && ::renameat(folder, standIn.name.c_str(), folder, name.c_str()) != 0) {
    const int err = errno;
    if (!aside.empty()) {
      RemoveIfStill(folder, aside, held.fd);
      static_cast<void>(::fremovexattr(held.fd, kKeepAsideAttribute));
    }
    return giveUp(err);
  }
  if (way == KeepAsideWay::kLinkBeforeRename) Step(ReplaceStep::kKeptAsideRenamed, JoinPath(folderPath, aside));
  // The file replaced keeps no name but its kept-aside one: any other was
  // given to it while this call wrote (its link count was looked at
  // before), and still holds the earlier text, which its maker is told.
  const bool keptAside = way != KeepAsideWay::kNone;
  struct stat replaced {};
  if (held.fd >= 0 && ::fstat(held.fd, &replaced) == 0 && replaced.st_nlink > (keptAside ? 1u : 0u))
    notes.namesLeft = replaced.st_nlink - (keptAside ? 1u : 0u);
  if (keptAside) {
    notes.keptAside = JoinPath(folderPath, aside);
    // E4: what it held is kept as it was, no write of this library's over
    // it: its record and mark go, so that it reads as what it is. Should
    // that fail (or this call be cut off), the next read or save of the
    // document finishes it; the write is done.
    UnmarkKeptAside(held.fd, &notes.keptAside);
  }
  // Only now let go: the file was synced, closing it reports nothing more.
  standIn.file.Reset();
  held.Reset();
  // The new text is in place: a sync that fails now says so, not that
  // nothing was written.
  return SyncFolder(folder) == 0 ? 0 : kWrittenUnconfirmed;
}

// Replaces the file `target` (looked at as `st` where it `exists`), in the
// folder open as `folder` at `folderPath`, by a new one renamed over it (see
// ReplaceFileContents). A file whose broken write the record proves no
// text of is kept aside by a second name, and told in `notes`.
RenameOutcome ReplaceByRename(int folder, const std::string& folderPath, const std::string& target, bool exists,
                              const struct stat& st, std::string_view bytes, Notes& notes) {
  const std::string name = NameOf(target);
  // A writer over this file may have been killed: its write is settled
  // first, and the lock kept until the rename, so that no writer over the
  // file is at work while it is renamed over.
  Descriptor held;
  KeepAsideWay way = KeepAsideWay::kNone;
  std::vector<Attribute> attributes;
  if (exists) {
    const int err = SettleBeforeReplacing(target, st, held, notes);
    if (err == kOriginalUnproven || err == kCopyUnreadable)
      way = linkToKeepAside ? KeepAsideWay::kLinkBeforeRename : KeepAsideWay::kExchange;
    else if (err)
      return {err};
    // What settling left on the file goes over with it.
    if (int failed = ReadAttributes(target, attributes)) return {failed};
    // Held to the rename, so that a name given to it meanwhile is seen.
    if (held.fd < 0) {
      held = Descriptor(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat opened {};
      if (held.fd < 0 || ::fstat(held.fd, &opened) != 0 || !SameFile(opened, st)) return {kFileChanged};
    }
  }
  // What the file holds, kept aside already by an earlier save, byte for
  // byte, is not kept again: it is replaced as any other.
  if (way != KeepAsideWay::kNone) {
    Descriptor readable(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (readable.fd >= 0 && ::fstat(readable.fd, &opened) == 0 && SameFile(opened, st)) {
      if (std::string already = AlreadyKeptAside(folder, name, st.st_uid, readable.fd); !already.empty()) {
        notes.alreadyKeptAside = JoinPath(folderPath, already);
        way = KeepAsideWay::kNone;
      }
    }
  }
  FileBeside standIn;
  bool ownerRefused = false;
  if (int err = MakeStandIn(folder, folderPath, name, exists, st, attributes, bytes, standIn, ownerRefused))
    return {err, ownerRefused};
  return {RenameOver(folder, folderPath, name, standIn, held, way, notes)};
}

// Puts in `notes` what the folder open as `folder` at `folderPath` holds
// under the kept-aside names of the document `name` just saved with
// `bytes`, but what this save kept aside, which `notes` tell already; and
// finishes a keep-aside of the document cut off once its name was taken.
void TellKeptBeside(int folder, const std::string& folderPath, const std::string& name, std::string_view bytes,
                    Notes& notes) {
  struct stat saved {};
  if (::fstatat(folder, name.c_str(), &saved, AT_SYMLINK_NOFOLLOW) != 0) return;
  notes.beside = KeptAsideBeside(folder, folderPath, name, &saved, &bytes, true);
  std::erase_if(notes.beside.files, [&](const KeptAsideFile& f) { return f.path == notes.keptAside; });
}

// Takes the save's turn (TakeFolderTurn) on the folder of the file `path`
// leads to where its disk keeps no attributes, before the first look at
// the file: there a save's rename takes the name away for an instant.
// Returns 0, or what held it off.
int TakeSaveTurnWhereNeeded(const std::string& path, FolderTurn& turn) {
  const std::string target = ResolveLinks(path);
  if (target.empty()) return 0;  // told by the look
  const std::string folder = FolderOf(target);
  return FolderKeepsNoAttributes(folder) ? TakeFolderTurn(folder, TurnKind::kSave, turn) : 0;
}

// The folder of `target` opened without links, and its absolute path: for
// an existing file, checked to hold its name as the file looked at as `st`.
// Returns 0, kFileChanged, or an errno.
int OpenWriteFolder(const std::string& target, bool exists, const struct stat& st, Descriptor& folder,
                    std::string& folderPath) {
  if (exists) return OpenTargetFolder(target, st, folder, folderPath);
  std::unique_ptr<char, void (*)(void*)> real(::realpath(FolderOf(target).c_str(), nullptr), std::free);
  if (!real) return errno;
  folderPath = real.get();
  folder = Descriptor(files::OpenFolderNoLinks(folderPath));
  if (folder.fd < 0) return errno == ELOOP || errno == ENOTDIR || errno == ENOENT ? kFileChanged : errno;
  return 0;
}

}  // namespace

bool replace::ReplacesWhole(const struct stat& st) { return ReplacedWhole(true, st); }

void UseNamedTemporaryFilesForTesting(bool named) { replace::namedTemporaryOnly = named; }

void UseLinkToKeepAsideForTesting(bool link) { replace::linkToKeepAside = link; }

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
  std::string told;
  return ReplaceFileContents(path, bytes, told);
}

int ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& told) noexcept {
  try {
    told.clear();
    // What an attempt settled stays told when a later one writes.
    Notes notes;
    // On a disk that keeps no attributes, held from the look to the rename
    // (folder_turn.cpp).
    FolderTurn turn;
    // Again when the file was swapped, removed or changed between the look
    // and the write.
    for (int attempt = 0;; ++attempt) {
      if (!turn.held) {
        if (int err = TakeSaveTurnWhereNeeded(path, turn)) return err;
      }
      std::string target;
      bool exists = false;
      struct stat st {};
      if (int err = LookAtWriteTarget(path, target, exists, st)) return err;
      // Opened once, without links, for the whole write.
      Descriptor folder;
      std::string folderPath;
      int err = OpenWriteFolder(target, exists, st, folder, folderPath);
      const bool keepsNoAttributes = err == 0 && FolderKeepsNoAttributes(folderPath);
      if (keepsNoAttributes && !turn.HeldOn(folder.fd)) {
        // The save's turn, exclusive of every read and save in the folder;
        // then all again from the look, under it.
        if (int failed = TakeFolderTurn(folder.fd, TurnKind::kSave, turn)) return failed;
        if (turn.held) err = kFileChanged;
      }
      if (err == 0 && exists && UndoKeepAsideCutOff(folder.fd, target, st)) err = kFileChanged;
      if (err == 0) {
        CleanFolder(folder.fd, folderPath, NameOf(target), exists ? st.st_uid : ::geteuid(), notes);
        // Where the disk keeps no attributes no journal can be kept: a file
        // with one name is replaced whole, its new file showing the owner
        // and group the disk gives every file (else it is written over in
        // place, which that disk refuses).
        bool inPlace = !ReplacedWhole(exists, st) && !(keepsNoAttributes && st.st_nlink == 1);
        const bool triedWhole = !inPlace;
        if (!inPlace) {
          const RenameOutcome outcome = ReplaceByRename(folder.fd, folderPath, target, exists, st, bytes, notes);
          err = outcome.err;
          inPlace = outcome.ownerRefused;
        }
        if (inPlace) err = WriteInPlace(target, st, folder.fd, folderPath, bytes, notes);
        // The read lock that held the write off past the wait may be a
        // save's, which lets go by itself: told so, not as a reader to be
        // closed.
        uid_t who = 0;
        if (err == kHeldByReader && SaveAtWork(folder.fd, who)) err = kHeldBySave;
        // A disk that keeps no attributes (FAT, exFAT) has no journal; where
        // it keeps no owners either, a new file already has the file's, and
        // a whole replace keeps all it has (else it changes nothing).
        if (err == kCopyCannotBeRecorded && st.st_nlink == 1 && !triedWhole) {
          const RenameOutcome outcome = ReplaceByRename(folder.fd, folderPath, target, exists, st, bytes, notes);
          if (!outcome.ownerRefused) err = outcome.err;
        }
        if (err == 0) {
          TellKeptBeside(folder.fd, folderPath, NameOf(target), bytes, notes);
          told = NotesText(path, notes);
        }
      }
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
