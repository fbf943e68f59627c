// Small things the file-writing family does with descriptors, each in one
// place: closing one when it goes, telling whether two looks are one file,
// making reads wait again, reading "not supported here" from an errno, and
// opening a folder without following a symbolic link on the way.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace cte::files {

// Closes a descriptor when it goes.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Descriptor& operator=(Descriptor&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~Descriptor() { Reset(); }
  void Reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // Gives the descriptor up to the caller, who closes it.
  int Release() { return std::exchange(fd, -1); }
};

// Same device and inode.
inline bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Makes the reads and writes of `fd`, opened without blocking, wait again.
// Returns 0, or the errno of the step that failed.
int ClearNonBlocking(int fd) noexcept;

// Whether an errno says the file system or kernel does not do the thing at
// all (extended attributes, ACLs, a system call), rather than that it failed.
bool NotSupportedHere(int err) noexcept;

// Opens the folder `path` as an O_PATH descriptor without following any
// symbolic link on the way, the last name's included (openat2 with
// RESOLVE_NO_SYMLINKS, or one name at a time with O_NOFOLLOW where the
// kernel has no openat2). "." and ".." are refused in an absolute path.
// Returns the descriptor, or -1 with errno set (ELOOP or ENOTDIR where a
// link is met).
int OpenFolderNoLinks(const std::string& path) noexcept;

}  // namespace cte::files
