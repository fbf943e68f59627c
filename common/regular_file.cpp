#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

namespace cte {

namespace {

int RefusalFor(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : EINVAL;
}

std::function<void(const std::string&)>& BeforeOpen() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

int OpenRegularFile(const std::string& path) noexcept {
  // Looked at before opening: opening some devices already acts on them.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (int err = RefusalFor(st.st_mode)) {
    errno = err;
    return -1;
  }
  if (BeforeOpen()) BeforeOpen()(path);
  // Without blocking, should a FIFO have taken the name since; checked again
  // on what was opened. It stays so for the reads: a file whose read would
  // wait (/proc/kmsg) must not hold the call.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  int err = ::fstat(fd, &st) != 0 ? errno : RefusalFor(st.st_mode);
  if (err) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

int ReadToEnd(int fd, std::string& bytes, std::size_t limit) noexcept {
  const std::size_t start = bytes.size();
  try {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      if (static_cast<std::uintmax_t>(st.st_size) > limit) return EFBIG;  // refused before a byte is held
      bytes.reserve(start + static_cast<std::size_t>(st.st_size));
    }
    char chunk[65536];
    for (;;) {
      // Whole chunks (some files of /proc take no other size): at most one
      // chunk past the limit is ever held.
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
      if (n < 0) {
        const int err = errno;
        bytes.resize(start);
        return err;
      }
      if (n == 0) return 0;
      bytes.append(chunk, static_cast<std::size_t>(n));
      if (bytes.size() - start > limit) {
        bytes.resize(start);
        return EFBIG;
      }
    }
  } catch (const std::bad_alloc&) {
    bytes.resize(start);
    return ENOMEM;
  } catch (...) {
    bytes.resize(start);
    return EIO;
  }
}

int ReadRegularFile(const std::string& path, std::string& bytes, std::size_t limit) noexcept {
  std::string().swap(bytes);
  int fd = OpenRegularFile(path);
  if (fd < 0) return errno;
  int err = ReadToEnd(fd, bytes, limit);
  ::close(fd);
  if (err) std::string().swap(bytes);  // what a refused read held goes at once
  return err;
}

void SetBeforeOpenForTesting(std::function<void(const std::string& path)> hook) { BeforeOpen() = std::move(hook); }

}  // namespace cte
