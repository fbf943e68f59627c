// What a reader does about a write over the file it reads: waits for a live
// writer of this library, settles a dead one's write where it may, else
// reads the proven original; and never waits on another program's lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "common/files/file_replace_parts.h"
#include "common/files/path_rules.h"

namespace cte::replace {

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the reader of `path`, open as `fd` (looked at as `st`), may
// write the file, and so settle what a writer left on it: not on a disk
// mounted read-only (a snapshot, a backup's mount), where not even root
// may, whatever the file's bits say.
bool MaySettle(const std::string& path, int fd, const struct stat& st) {
  struct statvfs vfs {};
  if (::fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return false;
  const std::string target = ResolveLinks(path);
  return !target.empty() && CheckWritable(target, st) == 0;
}

// Settles the broken write on the file `target` (looked at as `st`) under
// its exclusive lock. Returns 0 (also where another settled it first), or
// what stops the read.
int SettleForReading(const std::string& target, const struct stat& st, Notes& notes) {
  Descriptor held;
  Lock lock = Lock::kFailed;
  const int err = OpenAndLock(target, st, held, lock, true);
  if (err == kFileChanged) return 0;  // read again, whatever is there now
  if (err) return err;
  if (lock != Lock::kHeld) return 0;
  std::optional<Record> record;
  if (int failed = RecordOn(held.fd, record)) return failed;
  if (!record) return 0;
  return SettledAnswer(Settle(held.fd, *record, notes));
}

}  // namespace

namespace {

// What a reader's lock came to.
enum class ReaderLock {
  kLocked,    // in `locked`: held, or no locks here; or an error
  kUnlocked,  // another program's lock and no record of ours: read at once
};

// Takes the reader's shared lock on `fd`: at once, else, where a record of
// ours says a writer of this library is at work, waiting for it.
ReaderLock LockForReading(int fd, ReadGuard& guard, LockResult& locked) {
  locked = LockWholeFile(fd, F_RDLCK, false);
  if (locked.lock != Lock::kBusy) return ReaderLock::kLocked;
  // A writer of this library records its write before it writes a byte
  // over the file: without a record, the lock is another program's (an
  // editor's) or a writer still making its copy, and there is nothing to
  // wait for. StillAsBefore checks the read.
  if (guard.mayGoUnlocked && !CarriesRecord(fd)) {
    if (::fstat(fd, &guard.before) != 0) {
      locked = {Lock::kFailed, errno};
      return ReaderLock::kLocked;
    }
    guard.unlocked = true;
    return ReaderLock::kUnlocked;
  }
  locked = LockWholeFile(fd, F_RDLCK, true);
  return ReaderLock::kLocked;
}

// What a reader who may not settle the broken write `record` on `fd`
// (looked at as `st`) reads: the file where it holds a text the record
// proves whole and no writer can be at work (`locked`), else the original
// from its proven copy, whose descriptor then takes `fd`'s place. Returns 0
// or the refusal that stops the read.
int ReadPastABrokenWrite(int& fd, const Record& record, const struct stat& st, bool locked) {
  // What a write over an original never proven held is no text, and a
  // record that proves nothing proves no text whole.
  const bool ofTheOriginal = record.sound && record.kind == CopyKind::kOriginal;
  const bool whole = record.sound && (HoldsText(fd, record.newSize, record.newHash, true) ||
                                      (ofTheOriginal && HoldsText(fd, record.oldSize, record.oldHash, true)));
  if (whole && locked) return 0;
  // Else the original, from its proven copy; where no lock can be had the
  // file may be mid-write, so the copy comes first.
  ProvenCopy copy;
  if (ofTheOriginal) copy = FindProvenCopy(OpenCopyFolder(record, st), record, st);
  if (copy.file.fd >= 0) {
    ::close(fd);
    fd = copy.file.Release();
    return 0;
  }
  if (whole) return 0;
  return copy.unreadable ? kCopyUnreadable : kOriginalUnproven;
}

}  // namespace

int GuardRead(const std::string& path, int& fd, ReadGuard& guard) noexcept {
  auto fail = [&](int err) {
    ::close(fd);
    fd = -1;
    return err;
  };
  try {
    bool settled = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
      LockResult locked{Lock::kFailed};
      if (LockForReading(fd, guard, locked) == ReaderLock::kUnlocked) return 0;
      if (locked.lock == Lock::kBusy) return fail(EBUSY);
      if (locked.lock == Lock::kFailed) return fail(locked.err);
      std::optional<Record> record;
      if (int err = RecordOn(fd, record)) return fail(err);
      if (!record) {
        // No writer of this library is at work under the shared lock: the
        // copies a settled write left go where this reader may write the
        // file and remove them.
        if (locked.lock == Lock::kHeld && !LeftoversOn(fd).empty()) {
          struct stat st {};
          if (::fstat(fd, &st) == 0 && MaySettle(path, fd, st)) SettleLeftovers(fd);
        }
        return 0;
      }

      // A broken write: no live writer holds the file (or no lock can tell).
      struct stat st {};
      if (::fstat(fd, &st) != 0) return fail(errno);
      if (locked.lock == Lock::kHeld && !settled && MaySettle(path, fd, st)) {
        // The shared lock goes so that this call may take the exclusive one.
        Unlock(fd);
        if (int err = SettleForReading(ResolveLinks(path), st, guard.notes)) return fail(err);
        settled = true;
        continue;  // read under the shared lock again
      }
      if (int err = ReadPastABrokenWrite(fd, *record, st, locked.lock == Lock::kHeld)) return fail(err);
      return 0;
    }
    return fail(EBUSY);
  } catch (const std::bad_alloc&) {
    return fail(ENOMEM);
  } catch (...) {
    return fail(kInternalError);
  }
}

bool StillAsBefore(int fd, const ReadGuard& guard) {
  struct stat now {};
  if (::fstat(fd, &now) != 0 || CarriesRecord(fd)) return false;
  const struct stat& was = guard.before;
  return now.st_size == was.st_size && SameTime(now.st_mtim, was.st_mtim) && SameTime(now.st_ctim, was.st_ctim);
}

}  // namespace cte::replace
