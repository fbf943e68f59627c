// The write over a file in its own inode, and the settling of one broken
// off (the journal's steps are told in file_replace.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "common/files/file_replace_parts.h"
#include "common/files/owned_files.h"
#include "common/files/path_rules.h"

namespace cte::replace {

namespace {

constexpr int kMaxCopies = 1000;

// The public name of the n-th copy of the file `name` (from 1):
// "<name>.original", then "<name>.original-<n>"; <name> is cut, at a
// character's start, so that the whole stays within NAME_MAX.
std::string CopyName(const std::string& name, int n) {
  const std::string suffix = ".original" + (n > 1 ? "-" + std::to_string(n) : std::string());
  size_t keep = std::min(name.size(), size_t{NAME_MAX} - suffix.size());
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + suffix;
}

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
// caller (another's copy in a sticky folder, a folder closed to him), or
// could not be proven for want of reading it: its record must stay.
int RemoveProvenCopies(const Record& record, const struct stat& file) {
  bool removed = false;
  for (const std::string* path : {&record.copy, &record.hidden}) {
    ProvenCopy copy = OpenProvenCopy(*path, record, file);
    if (copy.file.fd < 0) {
      // A name the caller cannot look into may still be the copy.
      if (copy.present && copy.unreadable) return kCopyNotRemovable;
      continue;
    }
    if (RemoveIfStill(*path, copy.file.fd) != 0) return kCopyNotRemovable;
    removed = true;
  }
  if (removed) SyncFolder(FolderOf(record.copy));
  return 0;
}

}  // namespace

Settled Settle(int fd, const Record& record) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return {SettleResult::kFailed, errno};
  // The file's own hash tells what it holds: the whole new text (perhaps
  // with a tail of the original not yet cut), the untouched original, or
  // neither, when the original must come back from a copy proven to be it.
  if (HoldsText(fd, record.newSize, record.newHash, false)) {
    if (int err = Complete(fd, record.newSize)) return {SettleResult::kFailed, err};
  } else if (!HoldsText(fd, record.oldSize, record.oldHash, true)) {
    ProvenCopy copy = OpenProvenCopy(record.copy, record, file);
    if (copy.file.fd < 0) copy = OpenProvenCopy(record.hidden, record, file);
    if (copy.file.fd < 0) return {SettleResult::kUnproven};
    if (int err = PutBack(copy.file.fd, fd, static_cast<off_t>(record.oldSize))) return {SettleResult::kFailed, err};
  }
  Step(ReplaceStep::kSettledText, record.copy);
  // The text is whole and durable: only now may the copy go, then the record.
  if (int err = RemoveProvenCopies(record, file)) {
    return {err == kCopyNotRemovable ? SettleResult::kCopyKept : SettleResult::kFailed, err};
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
  const int flags = ::fcntl(file.fd, F_GETFL);
  if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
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

// The copy of the file `fd` beside it, made under a hidden tagged name (or
// none), given the file's readers, filled, marked and synced; then recorded
// on the file under its public name, named so and its folder synced (the
// journal's steps 2 to 4). On failure nothing of it is left.
int MakeCopy(int fd, const std::string& target, const struct stat& st, std::string_view bytes, FileBeside& copy,
             Record& record) {
  const std::string name = NameOf(target), folder = AbsoluteFolderOf(target);
  if (folder.empty()) return errno ? errno : ENOENT;
  const std::string hiddenPrefix = folder + "/" + StandInPrefix(name);
  static std::atomic<unsigned> counter{0};
  auto hiddenName = [&](int) { return hiddenPrefix + OwnerMark() + std::to_string(counter++) + ".tmp"; };
  auto hold = [](int f, const std::string& path) { return HoldAsOwner(f, path.empty() ? nullptr : path.c_str()); };
  bool recorded = false;
  auto undo = [&](int err) {
    if (!copy.path.empty()) RemoveIfStill(copy.path, copy.file.fd);
    if (!record.copy.empty()) RemoveIfStill(record.copy, copy.file.fd);
    if (recorded) ::fremovexattr(fd, kRecordAttribute);
    copy = FileBeside{};
    return err;
  };

  record.nonce = NewNonce();
  record.newSize = bytes.size();
  record.newHash = Sha256(bytes);
  if (record.nonce.empty() || record.newHash.empty()) return ENOMEM;

  for (bool unnamedFirst = !NamedFilesOnly();; unnamedFirst = false) {
    if (int err = MakeFileBeside(folder, 0600, unnamedFirst, hiddenName, 11, hold, copy)) return undo(err);
    Step(ReplaceStep::kCopyCreated, copy.path);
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
    if (int err = MarkCopy(copy.file.fd, record, now)) return undo(err);
    if (::fsync(copy.file.fd) != 0) return undo(errno);
    Step(ReplaceStep::kCopyFilled, copy.path);
    record.hidden = copy.path;

    // Recorded under the public name it is about to take, then named so:
    // a copy under that name is always whole and recorded.
    const std::string self = copy.path.empty() ? "/proc/self/fd/" + std::to_string(copy.file.fd) : copy.path;
    int linked = EEXIST;
    for (int n = 1; n <= kMaxCopies && linked == EEXIST; ++n) {
      const std::string candidate = folder + "/" + CopyName(name, n);
      struct stat taken {};
      if (::lstat(candidate.c_str(), &taken) == 0) continue;
      record.copy = candidate;
      if (int err = WriteRecord(fd, record)) {
        record.copy.clear();
        return undo(err);
      }
      recorded = true;
      Step(ReplaceStep::kCopyRecorded, candidate);
      linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), copy.path.empty() ? AT_SYMLINK_FOLLOW : 0)
                   == 0 ? 0 : errno;
      if (linked) record.copy.clear();
    }
    if (linked == 0) break;
    undo(0);
    recorded = false;
    record.copy.clear();
    if (linked == EEXIST || !copy.path.empty() || !unnamedFirst) return linked;
    // No /proc to name an unnamed copy through: a named one instead.
  }
  SyncFolder(folder);
  // The public name holds it now; the hidden one goes (a killed writer's
  // is removed by the next settling or the stand-in cleaner).
  if (!copy.path.empty()) {
    RemoveIfStill(copy.path, copy.file.fd);
    copy.path.clear();
  }
  Step(ReplaceStep::kCopyDurable, record.copy);
  return 0;
}

}  // namespace

int WriteInPlace(const std::string& target, const struct stat& st, std::string_view bytes) {
  Descriptor file;
  Lock lock = Lock::kFailed;
  if (int err = OpenAndLock(target, st, file, lock, true)) return err;
  const int fd = file.fd;
  // Without a lock, two writers (or a writer and a settling reader) could
  // each take the other's half-written text for a broken write.
  if (lock == Lock::kNoLocks) return kNoLocksHere;
  if (const auto record = RecordOn(fd)) {
    if (int err = SettledAnswer(Settle(fd, *record))) return err;
  }
  Step(ReplaceStep::kOriginalOpened, target);

  FileBeside copy;
  Record record;
  if (int err = MakeCopy(fd, target, st, bytes, copy, record)) return err;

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
    // record names for the next call.
    if (PutBack(copy.file.fd, fd, static_cast<off_t>(record.oldSize)) != 0) return err;
  } else {
    Step(ReplaceStep::kOriginalSynced, target);
  }
  RemoveIfStill(record.copy, copy.file.fd);
  Step(ReplaceStep::kCopyRemoved, record.copy);
  SyncFolder(FolderOf(record.copy));
  // Last, and only once the copy is gone: a record whose copy is gone is
  // settled by the file's own hash.
  struct stat gone {};
  if (::lstat(record.copy.c_str(), &gone) != 0) ::fremovexattr(fd, kRecordAttribute);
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
