// Stand-ins for two of the C library's calls, which a test makes fail as a
// disk or a share would: setting an extended attribute (a full disk, a
// file system that keeps none), and open-file locks (a share without a
// lock service). The library's own calls reach them. They are defined
// here: include this in one source file of a test program only.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace cte::testing {

// The attribute whose setting fails (none where null), and with what.
inline std::atomic<const char*> refusedAttribute{nullptr};
inline std::atomic<int> refusedAttributeError{ENOSPC};
// Whether open-file locks answer ENOLCK.
inline std::atomic<bool> noLocks{false};

}  // namespace cte::testing

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept {
  const char* refused = cte::testing::refusedAttribute.load();
  if (refused && std::strcmp(name, refused) == 0) {
    errno = cte::testing::refusedAttributeError;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsetxattr, fd, name, value, size, flags));
}

extern "C" int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  const long arg = va_arg(args, long);
  va_end(args);
  if (cte::testing::noLocks && (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW)) {
    errno = ENOLCK;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fcntl, fd, cmd, arg));
}
