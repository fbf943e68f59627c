// The write over a file in its own inode, and the settling of one broken
// off. Each numbered step of file_replace.h's walk-through is one function
// here: OpenLockAndSettle (1), MakeFilledCopy (2), RecordAndNameCopy (3),
// WriteNewText (4), RemoveCopyAndRecord (5).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/file_replace_parts.h"
#include "common/files/owned_files.h"
#include "common/files/path_rules.h"
#include "common/files/regular_file.h"

namespace cte::replace {

namespace {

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

// Puts the copy's `size` bytes back into `fd`, cut and synced.
int PutBack(int copy, int fd, off_t size) {
  off_t restored = 0;
  if (int err = CopyContents(copy, fd, restored)) return err;
  if (restored != size) return EIO;
  if (::ftruncate(fd, size) != 0 || ::fsync(fd) != 0) return errno;
  return 0;
}

// Cuts the file to the new text it holds whole and syncs it.
int Complete(int fd, unsigned long long size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (static_cast<unsigned long long>(st.st_size) != size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)
    return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Removes the names of the record's copy that hold it, proven; none other.
// `file` is looked at as the copy was made of it. A name the caller may not
// remove, or may not look into, is left to its owner, told in `notes`, and
// `left` set. Returns 0, or the errno of the folder's sync.
int RemoveProvenCopies(const CopyFolder& folder, const Record& record, const struct stat& file, Notes& notes,
                       bool& left) {
  left = false;
  if (folder.found == CopyFolder::kCannotLook) {
    notes.copyLeftUnseen = true;
    left = true;
    return 0;
  }
  if (folder.found != CopyFolder::kFound) return 0;
  bool removed = false;
  for (const std::string& name : {CopyNameOf(record), HiddenNameOf(record)}) {
    ProvenCopy copy = OpenProvenCopy(folder, name, record, file);
    if (copy.file.fd < 0) {
      if (copy.unreadable) {
        notes.copyLeft = JoinPath(folder.path, name);
        notes.copyLeftUnread = true;
        left = true;
      }
      continue;
    }
    Step(ReplaceStep::kCopyProven, JoinPath(folder.path, name));
    if (RemoveIfStill(folder.dir.fd, name, copy.file.fd) != 0) {
      notes.copyLeft = JoinPath(folder.path, name);
      notes.copyLeftUnread = false;  // read and proven, perhaps put back
      left = true;
      continue;
    }
    removed = true;
  }
  return removed ? SyncFolder(folder.dir.fd) : 0;
}

}  // namespace

Settled Settle(int fd, const Record& record, Notes& notes) {
  if (!record.sound) return {SettleResult::kUnproven};
  struct stat file {};
  if (::fstat(fd, &file) != 0) return {SettleResult::kFailed, errno};
  const bool ofTheOriginal = record.kind == CopyKind::kOriginal;
  // The file's own hash tells what it holds: the whole new text (perhaps
  // with a tail of the original not yet cut), the untouched original, or
  // neither, when the original must come back from a copy proven to be it.
  // A write over an original never proven has no original to go back to.
  CopyFolder folder;
  if (HoldsText(fd, record.newSize, record.newHash, false)) {
    if (int err = Complete(fd, record.newSize)) return {SettleResult::kFailed, err};
  } else if (!ofTheOriginal) {
    return {SettleResult::kUnproven};
  } else if (!HoldsText(fd, record.oldSize, record.oldHash, true)) {
    folder = OpenCopyFolder(record, file);
    const ProvenCopy copy = FindProvenCopy(folder, record, file);
    if (copy.file.fd < 0) return {copy.unreadable ? SettleResult::kUnreadable : SettleResult::kUnproven};
    if (int err = PutBack(copy.file.fd, fd, static_cast<off_t>(record.oldSize))) return {SettleResult::kFailed, err};
  }
  Step(ReplaceStep::kSettledText, JoinPath(FolderOf(record.document), CopyNameOf(record)));
  // The text is whole and durable: the record has done its work. The copy
  // goes where the caller may remove it; elsewhere it stays its owner's
  // file, marked on the document as left (the record would hold up every
  // writer after), for a caller who may remove it; a copy kept aside stays
  // for good. Then the record goes.
  if (ofTheOriginal) {
    if (folder.found != CopyFolder::kFound) folder = OpenCopyFolder(record, file);
    bool left = false;
    if (int err = RemoveProvenCopies(folder, record, file, notes, left)) return {SettleResult::kFailed, err};
    if (left) static_cast<void>(WriteLeftover(fd, record, file));
  }
  if (::fremovexattr(fd, kRecordAttribute) != 0 && errno != ENODATA) return {SettleResult::kFailed, errno};
  return {SettleResult::kDone};
}

void MarkUnsettledCopyLeft(int fd, const Record& r, Notes& notes) {
  if (!r.sound || r.kind != CopyKind::kOriginal) return;
  struct stat file {};
  if (::fstat(fd, &file) != 0 || WriteLeftover(fd, r, file) != 0) return;
  const CopyFolder folder = OpenCopyFolder(r, file);
  struct stat copy {};
  if (folder.found == CopyFolder::kCannotLook) {
    notes.copyLeftUnseen = true;
  } else if (folder.found == CopyFolder::kFound &&
             ::fstatat(folder.dir.fd, CopyNameOf(r).c_str(), &copy, AT_SYMLINK_NOFOLLOW) == 0) {
    notes.copyLeft = JoinPath(folder.path, CopyNameOf(r));
    notes.copyLeftUnread = true;
  }
}

int SettledAnswer(const Settled& s) {
  switch (s.result) {
    case SettleResult::kDone:
      return 0;
    case SettleResult::kUnproven:
      return kOriginalUnproven;
    case SettleResult::kUnreadable:
      return kCopyUnreadable;
    case SettleResult::kFailed:
      break;
  }
  return s.err ? s.err : EIO;
}

int BusyAnswer(const LockResult& locked) {
  if (locked.lock == Lock::kFailed) return locked.err;
  if (locked.lock == Lock::kBusy) return locked.byReader ? kHeldByReader : EBUSY;
  return 0;
}

int OpenAndLock(const std::string& target, const struct stat& st, Descriptor& file, Lock& lock, bool mustRead,
                short type) {
  // Not blocking while it is not known to be a regular file: another kind
  // put there meanwhile is not waited on.
  constexpr int kFlags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  file = Descriptor(::open(target.c_str(), O_RDWR | kFlags));
  // The lock wants writing only: the owner's own write-only file is still
  // replaced whole.
  if (file.fd < 0 && errno == EACCES && !mustRead) file = Descriptor(::open(target.c_str(), O_WRONLY | kFlags));
  if (file.fd < 0) return errno == ELOOP || errno == ENOENT ? kFileChanged : errno;
  struct stat opened {};
  if (::fstat(file.fd, &opened) != 0) return errno;
  if (!SameFile(opened, st) || !S_ISREG(opened.st_mode)) return kFileChanged;
  if (int err = files::ClearNonBlocking(file.fd)) return err;
  // A read lock needs the file open for reading.
  const int access = ::fcntl(file.fd, F_GETFL);
  if (access < 0) return errno;
  if ((access & O_ACCMODE) == O_WRONLY) type = F_WRLCK;
  const LockResult locked = LockWholeFile(file.fd, type, true);
  lock = locked.lock;
  if (int err = BusyAnswer(locked)) return err;
  // Another writer may have replaced the file while this one waited.
  struct stat named {};
  if (::stat(target.c_str(), &named) != 0) return errno == ENOENT ? kFileChanged : errno;
  return SameFile(named, opened) ? 0 : kFileChanged;
}

int OpenTargetFolder(const std::string& target, const struct stat& st, Descriptor& folder, std::string& path) {
  // Absolute and without links, so that the record finds the copy from any
  // name of the file.
  std::unique_ptr<char, void (*)(void*)> real(::realpath(FolderOf(target).c_str(), nullptr), std::free);
  if (!real) return errno == ENOENT || errno == ENOTDIR ? kFileChanged : errno;
  path = real.get();
  // The folder the record names, and the file's name in it, are the ones
  // this write goes through.
  folder = Descriptor(files::OpenFolderNoLinks(path));
  if (folder.fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? kFileChanged : errno;
  struct stat named {};
  if (::fstatat(folder.fd, NameOf(target).c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? kFileChanged : errno;
  return SameFile(named, st) ? 0 : kFileChanged;
}

void SettleLeftovers(int fd) {
  // While a record is on the file its copy may be all there is of the
  // original: nothing a mark (which anyone who may write the file can set)
  // names is removed until the record is settled.
  struct stat file {};
  if (CarriesRecord(fd) || ::fstat(fd, &file) != 0) return;
  for (const Leftover& left : LeftoversOn(fd)) {
    bool stays = false;
    if (left.record) {
      // Whoever settled its write was told where it is; a caller who may
      // not remove it either is not told again.
      Notes untold;
      const CopyFolder folder = OpenCopyFolder(*left.record, file);
      if (RemoveProvenCopies(folder, *left.record, left.of, untold, stays) != 0) stays = true;
    }
    // A copy gone, moved or changed is no longer the writer's to remove,
    // and a mark that is not ours names none.
    if (!stays) static_cast<void>(::fremovexattr(fd, left.attribute.c_str()));
  }
}

namespace {

// The copy of a file written over, and the folder it is in.
struct CopyBeside {
  Descriptor folder;       // the file's folder, opened without links
  std::string folderPath;  // its absolute path, as the record has it
  FileBeside copy;
  Record record;
  bool recorded = false;        // the record on the file names it
  std::string linkedAs;         // its public name, once it has it
  bool unnamedUnlinked = false;  // made without a name, it could not be given one (no /proc)

  std::string PathOf(const std::string& name) const { return name.empty() ? "" : JoinPath(folderPath, name); }
};

// What a failed step of the copy leaves: nothing of the copy, and the file
// with the record it had. Best effort: the step's own error is the answer,
// and a name left is the stand-in cleaner's.
void UndoCopy(int fd, CopyKind kind, CopyBeside& c) {
  RemoveIfStill(c.folder.fd, c.copy.name, c.copy.file.fd);
  if (!c.linkedAs.empty()) RemoveIfStill(c.folder.fd, c.linkedAs, c.copy.file.fd);
  // A copy kept aside leaves its record: the file still holds what no
  // record proves.
  if (c.recorded && kind == CopyKind::kOriginal) ::fremovexattr(fd, kRecordAttribute);
  c.recorded = false;
  c.linkedAs.clear();
  c.copy = FileBeside{};
}

// Step 1: the file opened, checked and locked, its name looked at again
// under the lock, and a broken write on it settled. `kind` says what the
// copy is to hold: the original, or, where the broken write proves no text
// (or its copy is closed to the caller), what the file holds, kept aside.
int OpenLockAndSettle(const std::string& target, const struct stat& st, Descriptor& file, CopyKind& kind,
                      Notes& notes) {
  Lock lock = Lock::kFailed;
  if (int err = OpenAndLock(target, st, file, lock, true)) return err;
  // Without a lock, two writers (or a writer and a settling reader) could
  // each take the other's half-written text for a broken write.
  if (lock == Lock::kNoLocks) return kNoLocksHere;
  kind = CopyKind::kOriginal;
  std::optional<Record> record;
  if (int err = RecordOn(file.fd, record)) return err;
  if (record) {
    const Settled settled = Settle(file.fd, *record, notes);
    // What no record proves is replaced by a whole new text, and kept; the
    // record of a copy closed to the caller gives way to this write's, so
    // that copy is marked as left for whoever may remove it.
    if (settled.result == SettleResult::kUnreadable) MarkUnsettledCopyLeft(file.fd, *record, notes);
    if (settled.result == SettleResult::kUnproven || settled.result == SettleResult::kUnreadable)
      kind = CopyKind::kKeptAside;
    else if (int err = SettledAnswer(settled))
      return err;
  }
  SettleLeftovers(file.fd);
  // An original longer than any document could not be proven by a settler.
  struct stat now {};
  if (::fstat(file.fd, &now) != 0) return errno;
  if (static_cast<unsigned long long>(now.st_size) > kDocumentSizeLimit) return EFBIG;
  Step(ReplaceStep::kOriginalOpened, target);
  return 0;
}

// Step 2: the copy made in the file's folder under a hidden tagged name (or
// none), given the file's readers before it holds a byte, filled with the
// file's bytes, hashed, marked by the writer (a copy of the original) and
// synced.
int MakeFilledCopy(int fd, const std::string& name, const struct stat& st, CopyKind kind, bool unnamedFirst,
                   CopyBeside& c) {
  auto hiddenName = [&](int) { return NewHiddenName(name); };
  auto hold = [&](int f, const std::string& made) {
    return HoldAsOwner(f, c.folder.fd, made.empty() ? nullptr : made.c_str());
  };
  if (int err = MakeFileBeside(c.folder.fd, 0600, unnamedFirst, hiddenName, 11, hold, c.copy))
    return err == EACCES || err == EPERM ? kFolderNotWritable : err;
  Step(ReplaceStep::kCopyCreated, c.PathOf(c.copy.name));
  if (int err = OpenCopyToTheFilesReaders(c.copy.file.fd, fd, st)) return err;
  off_t copied = 0;
  if (int err = CopyContents(fd, c.copy.file.fd, copied)) return err;
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  // Someone who does not take the lock wrote meanwhile: look again.
  if (now.st_size != copied || now.st_size != st.st_size) return kFileChanged;
  Record& record = c.record;
  record.oldSize = static_cast<unsigned long long>(copied);
  if (int err = Sha256(c.copy.file.fd, record.oldSize, record.oldHash)) return err;
  if (kind == CopyKind::kOriginal) {
    if (int err = MarkCopy(c.copy.file.fd, record, now)) return err;
  }
  if (::fsync(c.copy.file.fd) != 0) return errno;
  Step(ReplaceStep::kCopyFilled, c.PathOf(c.copy.name));
  record.hiddenTail = HiddenTail(name, c.copy.name);
  return 0;
}

// Step 3: the record on the file, under the public name the copy is about
// to take, and the file synced; only then the copy given that name (never
// over an existing file), so that a copy under it is always whole and
// recorded; the folder synced, and the hidden name removed.
int RecordAndNameCopy(int fd, const std::string& name, CopyKind kind, CopyBeside& c) {
  Record& record = c.record;
  struct stat file {};
  if (::fstat(fd, &file) != 0) return errno;
  int linked = EEXIST;
  // A kept-aside name taken meanwhile sends the copy to the next free one,
  // a few times.
  for (int n = 1, tries = 0; n <= MostCopies(kind) && linked == EEXIST; ++n) {
    if (kind == CopyKind::kKeptAside &&
        (++tries > 2 * kMaxKeptAside || !FreeKeptAsideName(c.folder.fd, name, file.st_uid, n)))
      return kKeptAsideFull;
    const std::string candidate = CopyName(name, n, kind);
    struct stat taken {};
    if (::fstatat(c.folder.fd, candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (errno != ENOENT) return errno;
    record.copyNumber = n;
    if (int err = WriteRecord(fd, record)) return err;
    c.recorded = true;
    Step(ReplaceStep::kCopyRecorded, c.PathOf(candidate));
    linked = LinkBeside(c.folder.fd, c.copy, candidate);
    if (linked == 0) c.linkedAs = candidate;
  }
  if (linked == EEXIST && kind == CopyKind::kKeptAside) return kKeptAsideFull;
  if (linked != 0) {
    c.unnamedUnlinked = c.copy.name.empty() && linked != EEXIST;
    return linked;
  }
  if (int err = SyncFolder(c.folder.fd)) return err;
  // The public name holds it now; the hidden one goes (a killed writer's
  // is removed by the next settling or the stand-in cleaner).
  if (int err = RemoveIfStill(c.folder.fd, c.copy.name, c.copy.file.fd)) return err;
  c.copy.name.clear();
  Step(ReplaceStep::kCopyDurable, c.PathOf(CopyNameOf(record)));
  return 0;
}

// Steps 2 and 3 in the folder open as `folder` at `folderPath`, undone on
// failure. A copy of `kind` kKeptAside keeps what the file held for good, as
// a write over an original never proven must.
int MakeCopy(int fd, const std::string& target, const struct stat& st, int folder, const std::string& folderPath,
             std::string_view bytes, CopyKind kind, CopyBeside& c) {
  c.folder = Descriptor(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (c.folder.fd < 0) return errno;
  c.folderPath = folderPath;
  // The name in it is still the file's, now that it is locked.
  const std::string name = NameOf(target);
  struct stat named {};
  if (::fstatat(c.folder.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? kFileChanged : errno;
  if (!SameFile(named, st)) return kFileChanged;
  Record& record = c.record;
  record.kind = kind;
  record.document = JoinPath(c.folderPath, name);
  record.newSize = bytes.size();
  if (int err = NewNonce(record.nonce)) return err;
  if (int err = Sha256(bytes, record.newHash)) return err;
  for (bool unnamedFirst = !NamedFilesOnly();; unnamedFirst = false) {
    int err = MakeFilledCopy(fd, name, st, kind, unnamedFirst, c);
    if (!err) err = RecordAndNameCopy(fd, name, kind, c);
    if (!err) return 0;
    const bool retryNamed = c.unnamedUnlinked && unnamedFirst;
    UndoCopy(fd, kind, c);
    c.unnamedUnlinked = false;
    // No /proc to name an unnamed copy through: a named one instead.
    if (!retryNamed) return err;
  }
}

// Step 4: the new bytes written from the file's start, the file cut to
// them and synced.
int WriteNewText(int fd, const std::string& target, std::string_view bytes) {
  if (!WriteAll(fd, bytes)) return errno;
  Step(ReplaceStep::kOriginalWritten, target);
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  Step(ReplaceStep::kOriginalCut, target);
  if (::fsync(fd) != 0) return errno;
  Step(ReplaceStep::kOriginalSynced, target);
  return 0;
}

// Step 5: the copy of the original removed and the folder synced, then the
// record removed; a copy kept aside stays, and is told.
int RemoveCopyAndRecord(int fd, CopyKind kind, const CopyBeside& c, Notes& notes) {
  const std::string copyName = CopyNameOf(c.record);
  if (kind == CopyKind::kOriginal) {
    if (int err = RemoveIfStill(c.folder.fd, copyName, c.copy.file.fd)) return err;
    Step(ReplaceStep::kCopyRemoved, c.PathOf(copyName));
    if (int err = SyncFolder(c.folder.fd)) return err;
    // Last, and only once the copy is gone: a record whose copy is gone is
    // settled by the file's own hash. Something put under its name since
    // keeps the record, which proves the whole text the file holds.
    struct stat gone {};
    if (::fstatat(c.folder.fd, copyName.c_str(), &gone, AT_SYMLINK_NOFOLLOW) == 0) return 0;
  } else {
    notes.keptAside = c.PathOf(copyName);
  }
  if (::fremovexattr(fd, kRecordAttribute) != 0 && errno != ENODATA) return errno;
  return 0;
}

// A copy kept aside (kKeptAside) that turns out to keep nothing the folder
// does not hold goes, so that a save refused again and again (a full disk)
// keeps no copy after copy of one text: where its write was `refused`, the
// file holds exactly what it held (its own hash says so); else a file of
// its owner's under another of the document's kept-aside names holds the
// same bytes (its name in `already`). Whether it went.
bool DropNeedlessCopy(int fd, const CopyBeside& c, bool refused, std::string& already) {
  const std::string copyName = CopyNameOf(c.record);
  struct stat file {};
  if (::fstat(fd, &file) != 0) return false;
  if (refused) {
    if (!HoldsText(fd, c.record.oldSize, c.record.oldHash, true)) return false;
  } else {
    already = AlreadyKeptAside(c.folder.fd, NameOf(c.record.document), KeptAsideOwner(file.st_uid), c.copy.file.fd,
                               copyName);
    if (already.empty()) return false;
  }
  if (RemoveIfStill(c.folder.fd, copyName, c.copy.file.fd) != 0) return false;
  static_cast<void>(SyncFolder(c.folder.fd));
  return true;
}

}  // namespace

int WriteInPlace(const std::string& target, const struct stat& st, int folder, const std::string& folderPath,
                 std::string_view bytes, Notes& notes) {
  // A text longer than any document could not be proven whole by a settler.
  if (bytes.size() > kDocumentSizeLimit) return EFBIG;
  Descriptor file;
  CopyKind kind = CopyKind::kOriginal;
  if (int err = OpenLockAndSettle(target, st, file, kind, notes)) return err;
  CopyBeside c;
  if (int err = MakeCopy(file.fd, target, st, folder, folderPath, bytes, kind, c)) return err;
  const int err = WriteNewText(file.fd, target, bytes);
  std::string already;
  if (err) {
    // The old bytes back; failing that, they stay in the copy, which the
    // record names for the next call. What a record never proved keeps its
    // record (the file holds what it held), and its copy only where that
    // is not all back.
    if (PutBack(c.copy.file.fd, file.fd, static_cast<off_t>(c.record.oldSize)) != 0) return err;
    if (kind == CopyKind::kKeptAside) {
      DropNeedlessCopy(file.fd, c, true, already);
      return err;
    }
  }
  const int removed = RemoveCopyAndRecord(file.fd, kind, c, notes);
  if (!err && !removed && kind == CopyKind::kKeptAside && DropNeedlessCopy(file.fd, c, false, already)) {
    notes.keptAside.clear();
    notes.alreadyKeptAside = JoinPath(folderPath, already);
  }
  return err ? err : removed;
}

int SettleBeforeReplacing(const std::string& target, const struct stat& st, Descriptor& held, Notes& notes) {
  // Where nobody else may write the file no writer over it can be at work:
  // one look for a record left by a killed one is enough.
  const bool othersMayWrite = st.st_uid != ::geteuid() || (st.st_mode & 0022) != 0;
  // (A file the caller may not read hides its record's value: it is
  // looked at under the lock, by its name.) A copy left by a broken write
  // is removed first where the caller may.
  if (!othersMayWrite && ::lgetxattr(target.c_str(), kRecordAttribute, nullptr, 0) < 0 && errno != EACCES) {
    const int err = errno;
    if (err != ENODATA && !files::NotSupportedHere(err)) return err;
    if (LeftoversOn(-1, target.c_str()).empty()) return 0;
  }
  // A read lock keeps this library's writers out (they take the exclusive
  // one) but lets readers be: the rename leaves what they read whole.
  Lock lock = Lock::kFailed;
  if (int err = OpenAndLock(target, st, held, lock, false, F_RDLCK)) return err;
  std::optional<Record> record;
  // A record on a file the caller may write but not read (his own
  // write-only file) cannot be read, so proves nothing: what it holds goes
  // aside whole.
  if (int err = RecordOn(held.fd, record)) return err == EACCES ? kOriginalUnproven : err;
  // No writer of this library is at work under the shared lock: the copies
  // a settled write left may go.
  if (!record && lock == Lock::kHeld) SettleLeftovers(held.fd);
  if (!record) return 0;
  if (lock == Lock::kNoLocks) return kNoLocksHere;
  // Settling writes the file: the exclusive lock, taken afresh (two callers
  // each waiting to turn a shared lock into it would wait for each other),
  // and the record read again under it.
  held.Reset();
  if (int err = OpenAndLock(target, st, held, lock, false)) return err;
  if (int err = RecordOn(held.fd, record)) return err == EACCES ? kOriginalUnproven : err;
  const int settled = record ? SettledAnswer(Settle(held.fd, *record, notes)) : 0;
  if (settled == 0) SettleLeftovers(held.fd);
  // The file goes aside with its record, and the copy closed to the caller
  // would be named by nothing: marked as left, a mark the new file carries.
  if (settled == kCopyUnreadable) MarkUnsettledCopyLeft(held.fd, *record, notes);
  return settled;
}

}  // namespace cte::replace
