#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace cte {

namespace {

int RefusalFor(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : EINVAL;
}

}  // namespace

int OpenRegularFile(const std::string& path) noexcept {
  // Looked at before opening: opening some devices already acts on them.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (int err = RefusalFor(st.st_mode)) {
    errno = err;
    return -1;
  }
  // Without blocking, should a FIFO have taken the name since; checked again
  // on what was opened.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  int err = ::fstat(fd, &st) != 0 ? errno : RefusalFor(st.st_mode);
  if (!err && ::fcntl(fd, F_SETFL, 0) != 0) err = errno;
  if (err) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

int ReadToEnd(int fd, std::string& bytes) noexcept {
  try {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(bytes.size() + static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return 0;
      bytes.append(chunk, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (...) {
    return EIO;
  }
}

int ReadRegularFile(const std::string& path, std::string& bytes) noexcept {
  bytes.clear();
  int fd = OpenRegularFile(path);
  if (fd < 0) return errno;
  int err = ReadToEnd(fd, bytes);
  ::close(fd);
  return err;
}

}  // namespace cte
