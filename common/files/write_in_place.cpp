// The write over a file that is not replaced whole (see ReplaceFileContents):
// one writer at a time, a whole copy of the original beside it, a record of
// the write on the file itself, and the settling of a write broken off by
// the next call that reads or writes the file.
//
// The steps, for the file F and its copy C:
//  1. F is opened, checked to be the regular file looked at, and locked
//     (an exclusive open-file-description lock on the whole of F, waited on
//     for at most a bound). It is looked at again under the lock; a record
//     left on F by a writer that died is settled first (see Settle).
//  2. C is made beside F without a name (else under its name), given F's
//     readers (OpenCopyToTheFilesReaders), filled with F's bytes and synced;
//     a size that differs from F's means F changed meanwhile: look again.
//  3. The record goes on F as the attribute "user.cte.journal" and F is
//     synced: C's device, inode and birth time, the lengths of the original
//     and of the new text, and the new text's SHA-256. Only then is C named
//     "<name>.original" (or "-2", "-3"... where taken) and the folder synced.
//     A file system that keeps no user attributes refuses the write here,
//     nothing written (kCopyCannotBeRecorded).
//  4. The new bytes are written from F's start, F is cut to their length and
//     synced.
//  5. C is removed (if its name still names it), the folder synced, the
//     record removed, the lock let go.
// A failure in step 4 puts C's bytes back and goes on with step 5; where
// that fails too, C and the record stay for the next call to settle.
//
// Why the record is on F and not on C: only someone who may write F may set a
// user attribute on it, so a record there cannot be planted by whoever may
// only make files in the folder, and it names C by device, inode and birth
// time, so a file a person or a stranger put at C's name is never taken for
// the copy. The copy itself is trusted for nothing else: its bytes are used
// only where it is exactly as long as the recorded original and F does not
// hold the recorded new text.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "common/files/owned_files.h"
#include "common/files/path_rules.h"

#include "common/files/file_replace_parts.h"

namespace cte::replace {

namespace {

constexpr int kMaxCopies = 1000;

std::atomic<long long> lockWaitMs{15000};

// The name of the n-th copy of the file `name` (from 1): "<name>.original",
// then "<name>.original-<n>"; <name> is cut, at a character's start, so
// that the whole stays within NAME_MAX.
std::string CopyName(const std::string& name, int n) {
  const std::string suffix = ".original" + (n > 1 ? "-" + std::to_string(n) : std::string());
  size_t keep = std::min(name.size(), size_t{NAME_MAX} - suffix.size());
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + suffix;
}

// A file's identity as the record writes it: device, inode and, where the
// file system tells it, birth time (an inode number is reused, a birth time
// is not).
struct Identity {
  unsigned long long dev = 0, ino = 0;
  long long bornSec = -1, bornNsec = -1;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) return std::nullopt;
  Identity id{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
  if (sx.stx_mask & STATX_BTIME) {
    id.bornSec = sx.stx_btime.tv_sec;
    id.bornNsec = sx.stx_btime.tv_nsec;
  }
  return id;
}

// What the record on a file written over holds.
struct Record {
  Identity copy;
  unsigned long long oldSize = 0, newSize = 0;
  std::string newHash;  // SHA-256, 64 hex digits
};

std::string RecordText(const Record& r) {
  char text[256];
  std::snprintf(text, sizeof text, "1 %llu %llu %lld %lld %llu %llu %s", r.copy.dev, r.copy.ino, r.copy.bornSec,
                r.copy.bornNsec, r.oldSize, r.newSize, r.newHash.c_str());
  return text;
}

std::optional<Record> ParseRecord(const std::string& text) {
  Record r;
  char hash[65] = {};
  int used = 0;
  if (std::sscanf(text.c_str(), "1 %llu %llu %lld %lld %llu %llu %64[0-9a-f]%n", &r.copy.dev, &r.copy.ino,
                  &r.copy.bornSec, &r.copy.bornNsec, &r.oldSize, &r.newSize, hash, &used) != 7 ||
      static_cast<size_t>(used) != text.size() || std::string_view(hash).size() != 64)
    return std::nullopt;
  r.newHash = hash;
  return r;
}

// The record on the file `fd`: nullopt when there is none (or none the
// file system can keep), else what it says; a record that cannot be read
// as one is no record of ours.
std::optional<Record> RecordOn(int fd) {
  char text[256];
  const ssize_t n = ::fgetxattr(fd, kRecordAttribute, text, sizeof text);
  if (n < 0) return std::nullopt;
  return ParseRecord(std::string(text, static_cast<size_t>(n)));
}

// The SHA-256 of the first `length` bytes of `fd` (of `bytes` when fd < 0),
// in hex; "" when they cannot be read.
std::string Sha256(int fd, unsigned long long length, std::string_view bytes = {}) {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return "";
  if (fd < 0) {
    EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size());
  } else {
    std::vector<char> buffer(size_t{256} << 10);
    for (unsigned long long at = 0; at < length;) {
      const ssize_t n = ::pread(fd, buffer.data(), std::min<unsigned long long>(buffer.size(), length - at),
                                static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return "";
      EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n));
      at += static_cast<unsigned long long>(n);
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return "";
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    static constexpr char kHex[] = "0123456789abcdef";
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

// Takes a lock of `type` (F_RDLCK or F_WRLCK) on the whole of `fd`, one
// that belongs to the open file (not to the process, so threads of one
// process take turns too) and that network file systems pass to their
// servers. Waits for another's lock at most the bound. Returns 0 (also where
// the file system takes no locks: the write goes on as it would without),
// EBUSY when the bound passed, or an errno.
int LockWholeFile(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs.load());
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    if (LocksUnavailable(errno)) return 0;
    if (errno != EAGAIN && errno != EACCES) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return EBUSY;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

void Unlock(int fd) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  ::fcntl(fd, F_OFD_SETLK, &fl);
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

// Removes the name `path` if it still names the file `held`.
void RemoveIfStill(const std::string& path, int held) {
  struct stat named {}, open {};
  if (::lstat(path.c_str(), &named) == 0 && ::fstat(held, &open) == 0 && SameFile(named, open))
    ::unlink(path.c_str());
}

// The copy the record names, found among "<name>.original", "-2"...: its
// path, whether it is whole (exactly as long as the original was: one its
// writer left half-filled is not), and a descriptor to read it, where the
// caller may. None when no such name holds that very file (known by
// device, inode and birth time without opening it). The names are looked
// through while they exist, past a few gaps (a person may remove one).
struct FoundCopy {
  Descriptor file;  // -1 where the caller may not read it
  std::string path;
  bool whole = false;
};

std::optional<Identity> IdentityAt(const std::string& path, struct statx& sx) {
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return std::nullopt;
  Identity id{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
  if (sx.stx_mask & STATX_BTIME) {
    id.bornSec = sx.stx_btime.tv_sec;
    id.bornNsec = sx.stx_btime.tv_nsec;
  }
  return id;
}

FoundCopy FindCopy(const std::string& target, const Record& record) {
  const std::string folder = FolderOf(target), name = NameOf(target);
  for (int n = 1, missing = 0; n <= kMaxCopies && missing < 8; ++n) {
    FoundCopy found;
    found.path = folder + "/" + CopyName(name, n);
    struct statx sx {};
    const auto id = IdentityAt(found.path, sx);
    if (!id) {
      ++missing;
      continue;
    }
    missing = 0;
    if (!(*id == record.copy) || !S_ISREG(sx.stx_mode) || sx.stx_nlink != 1) continue;
    found.whole = sx.stx_size == record.oldSize;
    found.file = Descriptor(::open(found.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (found.file.fd >= 0 && !(IdentityOf(found.file.fd) == id)) continue;  // swapped meanwhile
    return found;
  }
  return {};
}

// Removes the name `path` if it still names the file `id`.
void RemoveIfStillIs(const std::string& path, const Identity& id) {
  struct statx sx {};
  if (IdentityAt(path, sx) == id) ::unlink(path.c_str());
}

// Whether the file `fd` holds the record's new text, perhaps followed by a
// tail of the original that was not yet cut.
bool HoldsTheNewText(int fd, const Record& record) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) < record.newSize) return false;
  return Sha256(fd, record.newSize) == record.newHash;
}

// Settles the write the record on `fd` tells of, its writer gone: `fd` is
// the file `target`, open for writing and locked. Where the file holds the
// new text, it is cut to it; else the original goes back from the copy.
// Then the copy goes, and the record. Returns 0 or an errno (the record and
// the copy then stay).
int Settle(int fd, const std::string& target, const Record& record) {
  FoundCopy copy = FindCopy(target, record);
  if (HoldsTheNewText(fd, record)) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (static_cast<unsigned long long>(st.st_size) != record.newSize &&
        ::ftruncate(fd, static_cast<off_t>(record.newSize)) != 0)
      return errno;
    if (::fsync(fd) != 0) return errno;
  } else if (copy.whole) {
    if (copy.file.fd < 0) return EACCES;  // the only whole original: it stays
    if (int err = PutBack(copy.file.fd, fd, static_cast<off_t>(record.oldSize))) return err;
  }
  // No whole copy and no new text: the writer ended before its copy was
  // whole and named, so before it wrote a byte over the file.
  if (!copy.path.empty()) {
    RemoveIfStillIs(copy.path, record.copy);
    SyncFolder(FolderOf(target));
  }
  if (::fremovexattr(fd, kRecordAttribute) != 0 && errno != ENODATA) return errno;
  return 0;
}

// Opens the file `target` for writing and takes its lock, checking that it
// is the regular file `st` and that the name still names it once locked.
int OpenAndLock(const std::string& target, const struct stat& st, Descriptor& file) {
  // Not blocking while it is not known to be a regular file: another kind
  // put there meanwhile is not waited on.
  file = Descriptor(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) return errno == ELOOP || errno == ENOENT ? kFileChanged : errno;
  struct stat opened {};
  if (::fstat(file.fd, &opened) != 0) return errno;
  if (!SameFile(opened, st) || !S_ISREG(opened.st_mode)) return kFileChanged;
  const int flags = ::fcntl(file.fd, F_GETFL);
  if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  if (int err = LockWholeFile(file.fd, F_WRLCK)) return err;
  // Another writer may have replaced the file while this one waited.
  struct stat named {};
  if (::stat(target.c_str(), &named) != 0) return errno == ENOENT ? kFileChanged : errno;
  return SameFile(named, opened) ? 0 : kFileChanged;
}

// The copy of the file `fd` beside it: made, opened to the file's readers,
// filled and synced, recorded on the file and named (steps 2 and 3).
int MakeCopy(int fd, const std::string& target, const struct stat& st, std::string_view bytes, FileBeside& copy,
             bool& recorded) {
  const std::string folder = FolderOf(target), name = NameOf(target);
  auto nameFor = [&](int n) { return folder + "/" + CopyName(name, n); };
  Record record;
  record.newSize = bytes.size();
  record.newHash = Sha256(-1, 0, bytes);
  if (record.newHash.empty()) return ENOMEM;
  auto writeRecord = [&]() -> int {
    const auto id = IdentityOf(copy.file.fd);
    if (!id) return errno;
    record.copy = *id;
    const std::string text = RecordText(record);
    if (::fsetxattr(fd, kRecordAttribute, text.data(), text.size(), 0) != 0)
      return errno == ENOTSUP || errno == EOPNOTSUPP ? kCopyCannotBeRecorded : errno;
    recorded = true;
    return ::fsync(fd) == 0 ? 0 : errno;
  };
  struct stat before {};
  if (::fstat(fd, &before) != 0) return errno;
  record.oldSize = static_cast<unsigned long long>(before.st_size);
  auto fill = [&]() -> int {
    off_t copied = 0;
    if (int err = CopyContents(fd, copy.file.fd, copied)) return err;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return errno;
    // Someone who does not take the lock wrote meanwhile: look again.
    if (static_cast<unsigned long long>(copied) != record.oldSize || now.st_size != copied) return kFileChanged;
    return ::fsync(copy.file.fd) == 0 ? 0 : errno;
  };
  auto undo = [&](int err) {
    if (!copy.path.empty()) RemoveIfStill(copy.path, copy.file.fd);
    if (recorded) ::fremovexattr(fd, kRecordAttribute);
    recorded = false;
    copy = FileBeside{};
    return err;
  };

  for (bool unnamedFirst = !NamedFilesOnly();; unnamedFirst = false) {
    if (int err = MakeFileBeside(folder, 0600, unnamedFirst, nameFor, kMaxCopies, nullptr, copy)) return undo(err);
    if (copy.path.empty()) {
      Step(ReplaceStep::kCopyCreated, "");
      if (int err = OpenCopyToTheFilesReaders(copy.file.fd, fd, st)) return undo(err);
      // Filled, then recorded, then named: a copy under its name is whole.
      if (int err = fill()) return undo(err);
      Step(ReplaceStep::kCopyFilled, "");
      if (int err = writeRecord()) return undo(err);
      const int err = NameFileBeside(nameFor, kMaxCopies, copy);
      if (err == 0) return 0;
      undo(0);
      if (err == EEXIST) return EEXIST;
      continue;  // no /proc to name it through: under a name from the start
    }
    // Named from the start: recorded at once, so that a copy a writer left
    // half-filled is known as its and removed by the next call (which knows
    // it without reading it).
    if (int err = writeRecord()) return undo(err);
    Step(ReplaceStep::kCopyCreated, copy.path);
    if (int err = OpenCopyToTheFilesReaders(copy.file.fd, fd, st)) return undo(err);
    if (int err = fill()) return undo(err);
    Step(ReplaceStep::kCopyFilled, copy.path);
    return 0;
  }
}

}  // namespace

int WriteInPlace(const std::string& target, const struct stat& st, std::string_view bytes) {
  Descriptor file;
  if (int err = OpenAndLock(target, st, file)) return err;
  const int fd = file.fd;
  if (const auto record = RecordOn(fd)) {
    if (int err = Settle(fd, target, *record)) return err;
  }
  Step(ReplaceStep::kOriginalOpened, target);

  const std::string folder = FolderOf(target);
  FileBeside copy;
  bool recorded = false;
  if (int err = MakeCopy(fd, target, st, bytes, copy, recorded)) return err;
  SyncFolder(folder);
  Step(ReplaceStep::kCopyDurable, copy.path);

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
    struct stat held {};
    if (::fstat(copy.file.fd, &held) != 0 || PutBack(copy.file.fd, fd, held.st_size) != 0) return err;
  } else {
    Step(ReplaceStep::kOriginalSynced, target);
  }
  RemoveIfStill(copy.path, copy.file.fd);
  Step(ReplaceStep::kCopyRemoved, copy.path);
  SyncFolder(folder);
  // Last: a record whose copy is gone tells the next call nothing is to do.
  ::fremovexattr(fd, kRecordAttribute);
  return err;
}

int SettleBeforeReplacing(const std::string& target, const struct stat& st, Descriptor& held) {
  char probe[1];
  if (::lgetxattr(target.c_str(), kRecordAttribute, probe, 0) < 0) return 0;  // none: the common way, one look
  if (int err = OpenAndLock(target, st, held)) return err;
  if (const auto record = RecordOn(held.fd)) return Settle(held.fd, target, *record);
  return 0;
}

int GuardRead(const std::string& path, int& fd) noexcept {
  auto fail = [&](int err) {
    ::close(fd);
    fd = -1;
    return err;
  };
  try {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int locked = LockWholeFile(fd, F_RDLCK);
      if (locked && locked != EBUSY) return fail(locked);
      const auto record = RecordOn(fd);
      // No record: no write of this library in progress. A lock held past
      // the bound without one is someone else's (an editor's): the file is
      // read as it is.
      if (!record) return 0;
      if (locked) return fail(EBUSY);  // a writer of this library, still at it
      const std::string target = ResolveLinks(path);
      if (target.empty()) return fail(errno ? errno : ENOENT);
      struct stat st {};
      if (::fstat(fd, &st) != 0) return fail(errno);
      const bool mayWrite = CheckWritable(target, st) == 0;
      if (mayWrite) {
        // The shared lock goes so that this call may take the exclusive one.
        Unlock(fd);
        Descriptor held;
        int err = OpenAndLock(target, st, held);
        if (err == 0) {
          if (const auto again = RecordOn(held.fd)) err = Settle(held.fd, target, *again);
        }
        if (err != 0 && err != kFileChanged) return fail(err);
        continue;  // read under the shared lock again
      }
      // A reader who may not write reads the original from its copy, unless
      // the file holds the whole new text.
      struct stat now {};
      if (::fstat(fd, &now) == 0 && static_cast<unsigned long long>(now.st_size) == record->newSize &&
          HoldsTheNewText(fd, *record))
        return 0;
      FoundCopy copy = FindCopy(target, *record);
      if (!copy.whole) return 0;  // not yet whole: the file was not yet written
      if (copy.file.fd < 0) return fail(EACCES);
      const int flags = ::fcntl(copy.file.fd, F_GETFL);
      if (flags >= 0) ::fcntl(copy.file.fd, F_SETFL, flags & ~O_NONBLOCK);
      ::close(fd);
      fd = copy.file.fd;
      copy.file.fd = -1;
      return 0;
    }
    return fail(EBUSY);
  } catch (...) {
    return fail(ENOMEM);
  }
}

}  // namespace cte::replace

namespace cte {

void SetLockWaitForTesting(std::chrono::milliseconds wait) { replace::lockWaitMs = wait.count(); }

}  // namespace cte
