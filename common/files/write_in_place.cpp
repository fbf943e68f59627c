// The write over a file in its own inode, and the settling of one broken
// off (the journal's steps are told in file_replace.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "common/files/file_replace_parts.h"
#include "common/files/owned_files.h"
#include "common/files/path_rules.h"
#include "common/files/regular_file.h"

namespace cte::replace {

namespace {

// The folder of `target` as an absolute path without links, so that the
// record finds the copy from any name of the file.
std::string AbsoluteFolderOf(const std::string& target) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(FolderOf(target).c_str(), nullptr), std::free);
  if (!real) return "";
  return real.get();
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
// kCopyNotRemovable where a proven copy's name may not be removed by the
// caller (another's copy in a sticky folder), or could not be proven for
// want of looking into it: its record must stay.
int RemoveProvenCopies(const CopyFolder& folder, const Record& record, const struct stat& file) {
  if (folder.found == CopyFolder::kCannotLook) return kCopyNotRemovable;
  bool removed = false;
  for (const std::string& name : {CopyNameOf(record), HiddenNameOf(record)}) {
    ProvenCopy copy = OpenProvenCopy(folder, name, record, file);
    if (copy.file.fd < 0) {
      if (copy.unreadable) return kCopyNotRemovable;
      continue;
    }
    Step(ReplaceStep::kCopyProven, JoinPath(folder.path, name));
    if (RemoveIfStill(folder.dir.fd, name, copy.file.fd) != 0) return kCopyNotRemovable;
    removed = true;
  }
  if (removed) SyncFolder(folder.dir.fd);
  return 0;
}

}  // namespace

Settled Settle(int fd, const Record& record) {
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
  // The text is whole and durable: only now may the copy go, then the
  // record. A copy kept aside stays for good.
  if (ofTheOriginal) {
    if (folder.found != CopyFolder::kFound) folder = OpenCopyFolder(record, file);
    if (int err = RemoveProvenCopies(folder, record, file)) {
      return {err == kCopyNotRemovable ? SettleResult::kCopyKept : SettleResult::kFailed, err};
    }
  }
  if (::fremovexattr(fd, kRecordAttribute) != 0 && errno != ENODATA) return {SettleResult::kFailed, errno};
  return {SettleResult::kDone};
}

int SettledAnswer(const Settled& s) {
  switch (s.result) {
    case SettleResult::kDone:
      return 0;
    case SettleResult::kUnproven:
      return kOriginalUnproven;
    case SettleResult::kUnreadable:
      return kCopyUnreadable;
    case SettleResult::kCopyKept:
      return kCopyNotRemovable;
    case SettleResult::kFailed:
      break;
  }
  return s.err ? s.err : EIO;
}

int OpenAndLock(const std::string& target, const struct stat& st, Descriptor& file, Lock& lock, bool mustRead) {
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
  const LockResult locked = LockWholeFile(file.fd, F_WRLCK, true);
  lock = locked.lock;
  if (lock == Lock::kBusy) return EBUSY;
  if (lock == Lock::kFailed) return locked.err;
  // Another writer may have replaced the file while this one waited.
  struct stat named {};
  if (::stat(target.c_str(), &named) != 0) return errno == ENOENT ? kFileChanged : errno;
  return SameFile(named, opened) ? 0 : kFileChanged;
}

namespace {

// The copy of a file written over, and the folder it is in.
struct CopyBeside {
  Descriptor folder;       // the file's folder, opened without links
  std::string folderPath;  // its absolute path, as the record has it
  FileBeside copy;
  Record record;

  std::string PathOf(const std::string& name) const { return name.empty() ? "" : JoinPath(folderPath, name); }
};

// The copy of the file `fd` beside it, made under a hidden tagged name (or
// none), given the file's readers, filled, marked and synced; then recorded
// on the file under its public name, named so and its folder synced (the
// journal's steps 2 to 4). A copy of `kind` kKeptAside keeps what the file
// held for good, as a write over an original never proven must. On
// failure nothing of it is left, and the file keeps the record it had.
int MakeCopy(int fd, const std::string& target, const struct stat& st, std::string_view bytes, CopyKind kind,
             CopyBeside& c) {
  const std::string name = NameOf(target);
  c.folderPath = AbsoluteFolderOf(target);
  if (c.folderPath.empty()) return errno == ENOENT || errno == ENOTDIR ? kFileChanged : errno ? errno : ENOENT;
  // The folder the record names, and the file's name in it, are the ones
  // this write goes through.
  c.folder = Descriptor(files::OpenFolderNoLinks(c.folderPath));
  if (c.folder.fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? kFileChanged : errno;
  struct stat named {};
  if (::fstatat(c.folder.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, st))
    return kFileChanged;

  const std::string hiddenPrefix = StandInPrefix(name);
  static std::atomic<unsigned> counter{0};
  auto hiddenName = [&](int) { return hiddenPrefix + OwnerMark() + std::to_string(counter++) + ".tmp"; };
  auto hold = [&](int f, const std::string& made) { return HoldAsOwner(f, c.folder.fd, made.empty() ? nullptr : made.c_str()); };
  Record& record = c.record;
  FileBeside& copy = c.copy;
  bool recorded = false;
  auto undo = [&](int err) {
    RemoveIfStill(c.folder.fd, copy.name, copy.file.fd);
    // A copy kept aside leaves its record: the file still holds what no
    // record proves.
    if (recorded && kind == CopyKind::kOriginal) ::fremovexattr(fd, kRecordAttribute);
    recorded = false;
    copy = FileBeside{};
    return err;
  };

  record.kind = kind;
  record.document = JoinPath(c.folderPath, name);
  record.nonce = NewNonce();
  record.newSize = bytes.size();
  record.newHash = Sha256(bytes);
  if (record.nonce.empty() || record.newHash.empty()) return ENOMEM;

  for (bool unnamedFirst = !NamedFilesOnly();; unnamedFirst = false) {
    if (int err = MakeFileBeside(c.folder.fd, 0600, unnamedFirst, hiddenName, 11, hold, copy)) return undo(err);
    Step(ReplaceStep::kCopyCreated, c.PathOf(copy.name));
    // Its readers before a byte is in it, and before it has a name anyone
    // would look for.
    if (int err = OpenCopyToTheFilesReaders(copy.file.fd, fd, st)) return undo(err);
    off_t copied = 0;
    if (int err = CopyContents(fd, copy.file.fd, copied)) return undo(err);
    struct stat now {};
    if (::fstat(fd, &now) != 0) return undo(errno);
    // Someone who does not take the lock wrote meanwhile: look again.
    if (now.st_size != copied || now.st_size != st.st_size) return undo(kFileChanged);
    record.oldSize = static_cast<unsigned long long>(copied);
    record.oldHash = Sha256(copy.file.fd, record.oldSize);
    if (record.oldHash.empty()) return undo(EIO);
    if (kind == CopyKind::kOriginal) {
      if (int err = MarkCopy(copy.file.fd, record, now)) return undo(err);
    }
    if (::fsync(copy.file.fd) != 0) return undo(errno);
    Step(ReplaceStep::kCopyFilled, c.PathOf(copy.name));
    record.hiddenTail = copy.name.empty() ? ""
                                          : copy.name.substr(hiddenPrefix.size(),
                                                             copy.name.size() - hiddenPrefix.size() - 4);

    // Recorded under the public name it is about to take, then named so:
    // a copy under that name is always whole and recorded.
    int linked = EEXIST;
    for (int n = 1; n <= kMaxCopies && linked == EEXIST; ++n) {
      const std::string candidate = CopyName(name, n, kind);
      struct stat taken {};
      if (::fstatat(c.folder.fd, candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
      record.copyNumber = n;
      if (int err = WriteRecord(fd, record)) return undo(err);
      recorded = true;
      Step(ReplaceStep::kCopyRecorded, c.PathOf(candidate));
      linked = LinkBeside(c.folder.fd, copy, candidate);
    }
    if (linked == 0) break;
    const bool wasNamed = !copy.name.empty();
    undo(0);
    if (linked == EEXIST || wasNamed || !unnamedFirst) return linked;
    // No /proc to name an unnamed copy through: a named one instead.
  }
  SyncFolder(c.folder.fd);
  // The public name holds it now; the hidden one goes (a killed writer's
  // is removed by the next settling or the stand-in cleaner).
  RemoveIfStill(c.folder.fd, copy.name, copy.file.fd);
  copy.name.clear();
  Step(ReplaceStep::kCopyDurable, c.PathOf(CopyNameOf(record)));
  return 0;
}

}  // namespace

int WriteInPlace(const std::string& target, const struct stat& st, std::string_view bytes) {
  // A text longer than any document could not be proven whole by a settler.
  if (bytes.size() > kDocumentSizeLimit) return EFBIG;
  Descriptor file;
  Lock lock = Lock::kFailed;
  if (int err = OpenAndLock(target, st, file, lock, true)) return err;
  const int fd = file.fd;
  // Without a lock, two writers (or a writer and a settling reader) could
  // each take the other's half-written text for a broken write.
  if (lock == Lock::kNoLocks) return kNoLocksHere;
  CopyKind kind = CopyKind::kOriginal;
  if (const auto record = RecordOn(fd)) {
    const Settled settled = Settle(fd, *record);
    // What no record proves is replaced by a whole new text, and kept.
    if (settled.result == SettleResult::kUnproven)
      kind = CopyKind::kKeptAside;
    else if (int err = SettledAnswer(settled))
      return err;
  }
  // Nor could an original longer than any document.
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if (static_cast<unsigned long long>(now.st_size) > kDocumentSizeLimit) return EFBIG;
  Step(ReplaceStep::kOriginalOpened, target);

  CopyBeside c;
  if (int err = MakeCopy(fd, target, st, bytes, kind, c)) return err;
  const Record& record = c.record;

  int err = 0;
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
    // The old bytes back; failing that, they stay in the copy, which the
    // record names for the next call. What a record never proved keeps its
    // record, and its copy aside.
    if (PutBack(c.copy.file.fd, fd, static_cast<off_t>(record.oldSize)) != 0) return err;
    if (kind == CopyKind::kKeptAside) return err;
  } else {
    Step(ReplaceStep::kOriginalSynced, target);
  }
  if (kind == CopyKind::kOriginal) {
    const std::string copyName = CopyNameOf(record);
    RemoveIfStill(c.folder.fd, copyName, c.copy.file.fd);
    Step(ReplaceStep::kCopyRemoved, c.PathOf(copyName));
    SyncFolder(c.folder.fd);
    // Last, and only once the copy is gone: a record whose copy is gone is
    // settled by the file's own hash.
    struct stat gone {};
    if (::fstatat(c.folder.fd, copyName.c_str(), &gone, AT_SYMLINK_NOFOLLOW) == 0) return err;
  }
  ::fremovexattr(fd, kRecordAttribute);
  return err;
}

int SettleBeforeReplacing(const std::string& target, const struct stat& st, Descriptor& held) {
  // Where nobody else may write the file no writer over it can be at work:
  // one look for a record left by a killed one is enough.
  const bool othersMayWrite = st.st_uid != ::geteuid() || (st.st_mode & 0022) != 0;
  if (!othersMayWrite) {
    if (::lgetxattr(target.c_str(), kRecordAttribute, nullptr, 0) < 0) return 0;
  }
  Lock lock = Lock::kFailed;
  if (int err = OpenAndLock(target, st, held, lock, false)) return err;
  const auto record = RecordOn(held.fd);
  if (!record) return 0;
  if (lock == Lock::kNoLocks) return kNoLocksHere;
  return SettledAnswer(Settle(held.fd, *record));
}

}  // namespace cte::replace

namespace cte {

std::string KeptAsideName(const std::string& path) noexcept {
  try {
    const std::string target = ResolveLinks(path);
    if (target.empty()) return {};
    const std::string folder = replace::FolderOf(target), name = replace::NameOf(target);
    for (int n = 1; n <= replace::kMaxCopies; ++n) {
      const std::string aside = replace::JoinPath(folder, replace::CopyName(name, n, replace::CopyKind::kKeptAside));
      struct stat st {};
      if (::lstat(aside.c_str(), &st) != 0 && errno == ENOENT) return aside;
    }
  } catch (...) {
  }
  return {};
}

}  // namespace cte
