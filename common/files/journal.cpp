// The journal of a write over a file: the record on the file, the writer's
// mark on the copy, the hashes that prove which text is which, and the lock
// that keeps writers one at a time.
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "common/files/file_replace_parts.h"
#include "common/files/owned_files.h"

namespace cte::replace {

namespace {

std::atomic<long long> lockWaitMs{15000};

constexpr std::string_view kRecordHead = "cte-journal 2 ";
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

// The copy's mark: the write's nonce and the file it is the copy of.
std::string MarkText(const Record& r, const struct stat& file) {
  return "cte-copy 2 " + r.nonce + " " + std::to_string(file.st_dev) + " " + std::to_string(file.st_ino);
}

}  // namespace

std::string NewNonce() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
  return Hex(bytes, sizeof bytes);
}

std::string Sha256(int fd, unsigned long long length) {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return "";
  std::vector<char> buffer(size_t{256} << 10);
  for (unsigned long long at = 0; at < length;) {
    const ssize_t n = ::pread(fd, buffer.data(), std::min<unsigned long long>(buffer.size(), length - at),
                              static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n));
    at += static_cast<unsigned long long>(n);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return "";
  return Hex(digest, size);
}

std::string Sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) return "";
  return Hex(digest, size);
}

bool HoldsText(int fd, unsigned long long size, const std::string& hash, bool exactly) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const auto has = static_cast<unsigned long long>(st.st_size);
  if (exactly ? has != size : has < size) return false;
  return Sha256(fd, size) == hash;
}

// "cte-journal 2 <nonce> <old size> <old hash> <new size> <new hash> <copy
// length> <hidden length>\n<copy path><hidden path>": the paths last and
// counted, as a name may hold any byte but "/" and NUL.
std::string RecordText(const Record& r) {
  char head[256];
  std::snprintf(head, sizeof head, "%s %llu %s %llu %s %zu %zu\n", r.nonce.c_str(), r.oldSize, r.oldHash.c_str(),
                r.newSize, r.newHash.c_str(), r.copy.size(), r.hidden.size());
  return std::string(kRecordHead) + head + r.copy + r.hidden;
}

std::optional<Record> ParseRecord(std::string_view text) {
  if (!text.starts_with(kRecordHead)) return std::nullopt;
  const size_t eol = text.find('\n');
  if (eol == std::string_view::npos) return std::nullopt;
  const std::string head(text.substr(kRecordHead.size(), eol - kRecordHead.size()));
  char nonce[33] = {}, oldHash[65] = {}, newHash[65] = {};
  Record r;
  size_t copyLength = 0, hiddenLength = 0;
  int used = 0;
  if (std::sscanf(head.c_str(), "%32s %llu %64s %llu %64s %zu %zu%n", nonce, &r.oldSize, oldHash, &r.newSize,
                  newHash, &copyLength, &hiddenLength, &used) != 7 ||
      static_cast<size_t>(used) != head.size())
    return std::nullopt;
  r.nonce = nonce;
  r.oldHash = oldHash;
  r.newHash = newHash;
  const std::string_view paths = text.substr(eol + 1);
  if (!IsHex(r.nonce, 32) || !IsHex(r.oldHash, 64) || !IsHex(r.newHash, 64) ||
      paths.size() != copyLength + hiddenLength)
    return std::nullopt;
  r.copy = paths.substr(0, copyLength);
  r.hidden = paths.substr(copyLength);
  auto sound = [](const std::string& p) { return p.starts_with('/') && p.find('\0') == std::string::npos; };
  if (!sound(r.copy) || (!r.hidden.empty() && !sound(r.hidden))) return std::nullopt;
  return r;
}

std::optional<Record> RecordOn(int fd) {
  std::string text(kMaxRecord, '\0');
  const ssize_t n = ::fgetxattr(fd, kRecordAttribute, text.data(), text.size());
  if (n < 0) return std::nullopt;
  text.resize(static_cast<size_t>(n));
  return ParseRecord(text);
}

bool CarriesRecord(int fd) {
  return ::fgetxattr(fd, kRecordAttribute, nullptr, 0) >= 0 || (errno != ENODATA && errno != ENOTSUP);
}

int WriteRecord(int fd, const Record& r) {
  const std::string text = RecordText(r);
  if (::fsetxattr(fd, kRecordAttribute, text.data(), text.size(), 0) != 0)
    return errno == ENOTSUP || errno == EOPNOTSUPP ? kCopyCannotBeRecorded : errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

int MarkCopy(int copy, const Record& r, const struct stat& file) {
  const std::string mark = MarkText(r, file);
  if (::fsetxattr(copy, kCopyMarkAttribute, mark.data(), mark.size(), 0) != 0)
    return errno == ENOTSUP || errno == EOPNOTSUPP ? kCopyCannotBeRecorded : errno;
  return 0;
}

ProvenCopy OpenProvenCopy(const std::string& path, const Record& r, const struct stat& file) {
  ProvenCopy out;
  if (path.empty()) return out;
  // Looked at before it is opened: a FIFO or a device put there is never
  // opened, and a link never followed.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) return out;
  out.present = true;
  if (!S_ISREG(named.st_mode) || SameFile(named, file)) return out;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0) {
    out.unreadable = errno == EACCES || errno == EPERM;
    return out;
  }
  struct stat opened {};
  if (::fstat(fd.fd, &opened) != 0 || !SameFile(opened, named) || !S_ISREG(opened.st_mode)) return out;
  // The mark first: only the writer could put it there, and it names this
  // write and this file. Then the bytes: exactly the original's.
  const std::string want = MarkText(r, file);
  std::string mark(want.size() + 1, '\0');
  const ssize_t n = ::fgetxattr(fd.fd, kCopyMarkAttribute, mark.data(), mark.size());
  if (n < 0 || mark.compare(0, static_cast<size_t>(n), want) != 0 || static_cast<size_t>(n) != want.size()) return out;
  if (!HoldsText(fd.fd, r.oldSize, r.oldHash, true)) return out;
  const int flags = ::fcntl(fd.fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK);
  out.file = std::move(fd);
  out.path = path;
  return out;
}

int RemoveIfStill(const std::string& path, int held) {
  struct stat named {}, open {};
  if (::lstat(path.c_str(), &named) != 0 || ::fstat(held, &open) != 0 || !SameFile(named, open)) return 0;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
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
    if (!wait || std::chrono::steady_clock::now() >= deadline) return {Lock::kBusy};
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

}  // namespace cte::replace

namespace cte {

void SetLockWaitForTesting(std::chrono::milliseconds wait) { replace::lockWaitMs = wait.count(); }

std::string InterruptedWriteCopy(const std::string& path) {
  std::string text(replace::kMaxRecord, '\0');
  const ssize_t n = ::getxattr(path.c_str(), replace::kRecordAttribute, text.data(), text.size());
  if (n < 0) return "";
  text.resize(static_cast<size_t>(n));
  const auto record = replace::ParseRecord(text);
  return record ? record->copy : "";
}

}  // namespace cte
