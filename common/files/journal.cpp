// The journal of a write over a file: the record on the file, the writer's
// mark on the copy, where the copy may be and what proves it, the hashes
// that tell which text is which, and the lock that keeps writers one at a
// time.
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

#include "common/files/file_replace_parts.h"
#include "common/files/owned_files.h"
#include "common/files/regular_file.h"

namespace cte::replace {

namespace {

std::atomic<long long> lockWaitMs{15000};

constexpr std::string_view kRecordHead = "cte-journal 3 ";
constexpr size_t kMaxRecord = 16384;

std::string Hex(const unsigned char* bytes, size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 15];
  }
  return hex;
}

bool IsHex(std::string_view s, size_t size) {
  return s.size() == size && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A number as the record writes it, within `most`.
std::optional<unsigned long long> Number(std::string_view s, unsigned long long most) {
  const auto n = DecimalNumber(s);
  return n && *n <= most ? n : std::nullopt;
}

// The copy's mark: the write's nonce and the file it is the copy of.
std::string MarkText(const Record& r, const struct stat& file) {
  return "cte-copy 3 " + r.nonce + " " + std::to_string(file.st_dev) + " " + std::to_string(file.st_ino);
}

// Whether `path` is one a writer records: absolute, without empty names,
// "." or "..", nor a NUL.
bool SoundDocumentPath(std::string_view path) {
  if (!path.starts_with('/') || path.size() < 2 || path.ends_with('/') || path.find('\0') != std::string_view::npos ||
      path.size() > PATH_MAX)
    return false;
  for (size_t from = 1; from <= path.size();) {
    size_t end = path.find('/', from);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(from, end - from);
    if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX) return false;
    from = end + 1;
  }
  return true;
}

// "cte-journal 3 <kind> <nonce> <old size> <old hash> <new size> <new hash>
// <copy number> <hidden tail, or -> <path length>\n<path>": the path last
// and counted, as a name may hold any byte but "/" and NUL.
std::string RecordText(const Record& r) {
  return std::string(kRecordHead) + (r.kind == CopyKind::kOriginal ? "w " : "u ") + r.nonce + " " +
         std::to_string(r.oldSize) + " " + r.oldHash + " " + std::to_string(r.newSize) + " " + r.newHash + " " +
         std::to_string(r.copyNumber) + " " + (r.hiddenTail.empty() ? "-" : r.hiddenTail) + " " +
         std::to_string(r.document.size()) + "\n" + r.document;
}

// The record `text` holds, read strictly: every field as RecordText writes
// it, every length checked against what follows. Anything else is not ours.
std::optional<Record> ParseRecord(std::string_view text) {
  if (!text.starts_with(kRecordHead)) return std::nullopt;
  text.remove_prefix(kRecordHead.size());
  const size_t eol = text.find('\n');
  if (eol == std::string_view::npos) return std::nullopt;
  std::string_view head = text.substr(0, eol);
  const std::string_view path = text.substr(eol + 1);
  std::string_view fields[9];
  size_t count = 0;
  for (;;) {
    const size_t space = head.find(' ');
    if (count == std::size(fields)) return std::nullopt;
    fields[count++] = head.substr(0, space);
    if (space == std::string_view::npos) break;
    head.remove_prefix(space + 1);
  }
  if (count != std::size(fields)) return std::nullopt;
  Record r;
  if (fields[0] != "w" && fields[0] != "u") return std::nullopt;
  r.kind = fields[0] == "w" ? CopyKind::kOriginal : CopyKind::kKeptAside;
  const auto oldSize = Number(fields[2], ~0ull), newSize = Number(fields[4], ~0ull);
  const auto copyNumber = Number(fields[6], static_cast<unsigned long long>(MostCopies(r.kind)));
  const auto pathLength = Number(fields[8], PATH_MAX);
  if (!IsHex(fields[1], 32) || !oldSize || !IsHex(fields[3], 64) || !newSize || !IsHex(fields[5], 64) ||
      !copyNumber || *copyNumber == 0 || !pathLength || *pathLength != path.size() || !SoundDocumentPath(path))
    return std::nullopt;
  if (fields[7] != "-" && !SoundHiddenTail(fields[7])) return std::nullopt;
  r.nonce = fields[1];
  r.oldSize = *oldSize;
  r.oldHash = fields[3];
  r.newSize = *newSize;
  r.newHash = fields[5];
  r.copyNumber = static_cast<int>(*copyNumber);
  if (fields[7] != "-") r.hiddenTail = fields[7];
  r.document = path;
  return r;
}

// Whether the file `fd` has an extended attribute called `name`; true where
// its names cannot be listed.
bool HasAttributeNamed(int fd, std::string_view name) {
  std::string names(1024, '\0');
  ssize_t n;
  while ((n = ::flistxattr(fd, names.data(), names.size())) < 0 && errno == ERANGE && names.size() < (1u << 20))
    names.resize(names.size() * 4);
  if (n < 0) return !files::NotSupportedHere(errno);
  names.resize(static_cast<size_t>(n));
  for (size_t at = 0; at < names.size();) {
    const size_t end = names.find('\0', at);
    if (std::string_view(names).substr(at, end - at) == name) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

// Whether the file looked at as `copy` has no name but the record's names
// in `folder` that name it.
bool NoOtherName(const CopyFolder& folder, const Record& r, const struct stat& copy) {
  nlink_t names = 0;
  for (const std::string& name : {CopyNameOf(r), HiddenNameOf(r)}) {
    struct stat st {};
    if (!name.empty() && ::fstatat(folder.dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, copy))
      ++names;
  }
  return copy.st_nlink == names;
}

}  // namespace

std::string CopyNameOf(const Record& r) { return CopyName(NameOf(r.document), r.copyNumber, r.kind); }

std::string HiddenNameOf(const Record& r) { return HiddenName(NameOf(r.document), r.hiddenTail); }

int NewNonce(std::string& nonce) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return kInternalError;
  nonce = Hex(bytes, sizeof bytes);
  return 0;
}

int Sha256(int fd, unsigned long long length, std::string& hex) {
  hex.clear();
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return ENOMEM;
  std::vector<char> buffer(size_t{256} << 10);
  for (unsigned long long at = 0; at < length;) {
    const ssize_t n = ::pread(fd, buffer.data(), std::min<unsigned long long>(buffer.size(), length - at),
                              static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return kFileChanged;  // shorter than it was looked at
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1) return ENOMEM;
    at += static_cast<unsigned long long>(n);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return ENOMEM;
  hex = Hex(digest, size);
  return 0;
}

int Sha256(std::string_view bytes, std::string& hex) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) return ENOMEM;
  hex = Hex(digest, size);
  return 0;
}

bool HoldsText(int fd, unsigned long long size, const std::string& hash, bool exactly) {
  // No text this library writes over a file in place is longer, so a
  // record claiming one costs no hashing.
  if (size > kDocumentSizeLimit) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const auto has = static_cast<unsigned long long>(st.st_size);
  if (exactly ? has != size : has < size) return false;
  std::string has_hash;
  return Sha256(fd, size, has_hash) == 0 && has_hash == hash;
}

int RecordOn(int fd, std::optional<Record>& out, const char* path) {
  out.reset();
  std::string text(kMaxRecord, '\0');
  const ssize_t n = fd >= 0 ? ::fgetxattr(fd, kRecordAttribute, text.data(), text.size())
                            : ::getxattr(path, kRecordAttribute, text.data(), text.size());
  Record unsound;
  unsound.sound = false;
  if (n < 0) {
    const int err = errno;
    if (err == ENODATA || files::NotSupportedHere(err)) return 0;
    // A file the caller may not read keeps its attributes' values from
    // him, not their names: whether there is a record at all.
    if (err == EACCES && fd >= 0 && !HasAttributeNamed(fd, kRecordAttribute)) return 0;
    if (err == ERANGE) out = unsound;  // longer than any of ours
    return err == ERANGE ? 0 : err;
  }
  text.resize(static_cast<size_t>(n));
  const auto record = ParseRecord(text);
  out = record ? *record : unsound;
  return 0;
}

bool CarriesRecord(int fd) {
  return ::fgetxattr(fd, kRecordAttribute, nullptr, 0) >= 0 || (errno != ENODATA && !files::NotSupportedHere(errno));
}

int WriteLeftover(int fd, const Record& r, const struct stat& of) {
  const std::string text = "cte-leftover 3 " + std::to_string(of.st_dev) + " " + std::to_string(of.st_ino) + "\n" +
                           RecordText(r);
  const std::string name = std::string(kLeftoverPrefix) + r.nonce;
  if (::fsetxattr(fd, name.c_str(), text.data(), text.size(), 0) != 0) return errno;
  return 0;
}

std::vector<Leftover> LeftoversOn(int fd, const char* path) {
  std::vector<Leftover> out;
  std::string names(1024, '\0');
  ssize_t n;
  for (;;) {
    n = fd >= 0 ? ::flistxattr(fd, names.data(), names.size()) : ::llistxattr(path, names.data(), names.size());
    if (n >= 0 || errno != ERANGE || names.size() >= (1u << 20)) break;
    names.resize(names.size() * 4);
  }
  if (n <= 0) return out;
  names.resize(static_cast<size_t>(n));
  for (size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (!name.starts_with(kLeftoverPrefix)) continue;
    Leftover left;
    left.attribute = name;
    std::string text(kMaxRecord + 64, '\0');
    const ssize_t got = fd >= 0 ? ::fgetxattr(fd, name.c_str(), text.data(), text.size())
                                : ::lgetxattr(path, name.c_str(), text.data(), text.size());
    if (got < 0 && errno != ERANGE) continue;  // removed meanwhile, or closed to the caller
    if (got >= 0) {
      text.resize(static_cast<size_t>(got));
      // "cte-leftover 3 <device> <inode>\n<record>"
      constexpr std::string_view kHead = "cte-leftover 3 ";
      const size_t eol = text.find('\n');
      if (text.starts_with(kHead) && eol != std::string::npos) {
        const std::string_view head = std::string_view(text).substr(kHead.size(), eol - kHead.size());
        const size_t space = head.find(' ');
        const auto dev = space == std::string_view::npos ? std::nullopt : DecimalNumber(head.substr(0, space));
        const auto ino = space == std::string_view::npos ? std::nullopt : DecimalNumber(head.substr(space + 1));
        auto record = ParseRecord(std::string_view(text).substr(eol + 1));
        if (dev && ino && record && record->kind == CopyKind::kOriginal &&
            name == std::string(kLeftoverPrefix) + record->nonce) {
          left.record = std::move(record);
          left.of.st_dev = static_cast<dev_t>(*dev);
          left.of.st_ino = static_cast<ino_t>(*ino);
        }
      }
    }
    out.push_back(std::move(left));
    if (out.size() >= 64) break;  // a file carries a few at most; more are junk, looked at later
  }
  return out;
}

int WriteRecord(int fd, const Record& r) {
  const std::string text = RecordText(r);
  if (::fsetxattr(fd, kRecordAttribute, text.data(), text.size(), 0) != 0)
    return files::NotSupportedHere(errno) ? kCopyCannotBeRecorded : errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

int MarkCopy(int copy, const Record& r, const struct stat& file) {
  const std::string mark = MarkText(r, file);
  if (::fsetxattr(copy, kCopyMarkAttribute, mark.data(), mark.size(), 0) != 0)
    return files::NotSupportedHere(errno) ? kCopyCannotBeRecorded : errno;
  return 0;
}

CopyFolder OpenCopyFolder(const Record& r, const struct stat& file) {
  CopyFolder out;
  out.path = FolderOf(r.document);
  out.dir = Descriptor(files::OpenFolderNoLinks(out.path));
  if (out.dir.fd < 0) {
    out.found = errno == EACCES || errno == EPERM ? CopyFolder::kCannotLook : CopyFolder::kNotItsName;
    return out;
  }
  // The folder holds a name of the file itself: the one it was written
  // through, which a settler through another name finds from the record.
  struct stat named {};
  if (::fstatat(out.dir.fd, NameOf(r.document).c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    out.found = errno == EACCES || errno == EPERM ? CopyFolder::kCannotLook : CopyFolder::kNotItsName;
  } else {
    out.found = SameFile(named, file) ? CopyFolder::kFound : CopyFolder::kNotItsName;
  }
  if (out.found != CopyFolder::kFound) out.dir.Reset();
  return out;
}

ProvenCopy OpenProvenCopy(const CopyFolder& folder, const std::string& name, const Record& r,
                          const struct stat& file) {
  ProvenCopy out;
  if (name.empty() || folder.found == CopyFolder::kNotItsName) return out;
  if (folder.found == CopyFolder::kCannotLook) {
    out.unreadable = true;  // it may be there
    return out;
  }
  // The cheap facts first, looked at before it is opened: a FIFO or a
  // device is never opened, a link never followed, and a file of another
  // length (a sparse terabyte) never read.
  struct stat named {};
  if (::fstatat(folder.dir.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    out.unreadable = errno == EACCES || errno == EPERM;
    return out;
  }
  if (!S_ISREG(named.st_mode) || SameFile(named, file) || r.oldSize > kDocumentSizeLimit ||
      static_cast<unsigned long long>(named.st_size) != r.oldSize || !NoOtherName(folder, r, named))
    return out;
  Descriptor fd(::openat(folder.dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0) {
    out.unreadable = errno == EACCES || errno == EPERM;
    return out;
  }
  struct stat opened {};
  if (::fstat(fd.fd, &opened) != 0 || !SameFile(opened, named) || !S_ISREG(opened.st_mode)) return out;
  // Whoever may write a file may set its mark: only a file nobody but its
  // owner may write (as the writer makes its copies) can have been marked
  // by its owner (or root) alone.
  if (OthersMayWrite(fd.fd, opened)) return out;
  // The mark next: only the writer could put it there, and it names this
  // write and this file. Then the bytes: exactly the original's.
  const std::string want = MarkText(r, file);
  std::string mark(want.size() + 1, '\0');
  const ssize_t n = ::fgetxattr(fd.fd, kCopyMarkAttribute, mark.data(), mark.size());
  if (n < 0 || static_cast<size_t>(n) != want.size() || mark.compare(0, want.size(), want) != 0) return out;
  if (!HoldsText(fd.fd, r.oldSize, r.oldHash, true)) return out;
  if (files::ClearNonBlocking(fd.fd) != 0) return out;
  out.file = std::move(fd);
  return out;
}

ProvenCopy FindProvenCopy(const CopyFolder& folder, const Record& r, const struct stat& file) {
  ProvenCopy copy = OpenProvenCopy(folder, CopyNameOf(r), r, file);
  if (copy.file.fd >= 0) return copy;
  ProvenCopy hidden = OpenProvenCopy(folder, HiddenNameOf(r), r, file);
  if (hidden.file.fd >= 0) return hidden;
  // Neither proven: whether one may still be there, unread.
  copy.unreadable = copy.unreadable || hidden.unreadable;
  return copy;
}

LockResult LockWholeFile(int fd, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs.load());
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return {Lock::kHeld};
    if (errno == EINTR) continue;
    if (LocksUnavailable(errno)) return {Lock::kNoLocks};
    if (errno != EAGAIN && errno != EACCES) return {Lock::kFailed, errno};
    if (!wait || std::chrono::steady_clock::now() >= deadline) {
      // Who stands in the way: a reader's lock only, or a writer's.
      struct flock other = fl;
      const bool byReader = type == F_WRLCK && ::fcntl(fd, F_OFD_GETLK, &other) == 0 && other.l_type == F_RDLCK;
      return {Lock::kBusy, 0, byReader};
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

std::chrono::milliseconds LockWait() { return std::chrono::milliseconds(lockWaitMs.load()); }

void Unlock(int fd) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  ::fcntl(fd, F_OFD_SETLK, &fl);
}

int TakeRenameTurn(int fd, bool& taken) {
  taken = false;
  // flock: a lock apart from the fcntl ones the readers and writers take.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs.load());
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      taken = true;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EBADF || LocksUnavailable(errno)) return 0;  // no turns to take here
    if (errno != EWOULDBLOCK) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return EBUSY;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace cte::replace

namespace cte {

void SetLockWaitForTesting(std::chrono::milliseconds wait) { replace::lockWaitMs = wait.count(); }

std::string InterruptedWriteCopy(const std::string& path) noexcept {
  try {
    std::optional<replace::Record> record;
    struct stat st {};
    if (replace::RecordOn(-1, record, path.c_str()) != 0 || !record || !record->sound ||
        record->kind != replace::CopyKind::kOriginal || ::stat(path.c_str(), &st) != 0)
      return {};
    // A place only where it holds a name of the document: a record anyone
    // who may write the document could have set names any other.
    const replace::CopyFolder folder = replace::OpenCopyFolder(*record, st);
    if (folder.found != replace::CopyFolder::kFound) return {};
    return replace::JoinPath(folder.path, replace::CopyNameOf(*record));
  } catch (...) {
    return {};
  }
}

}  // namespace cte
