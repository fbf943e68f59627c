// The one way the toolkit reads a file a caller names: only a regular file
// is read. A folder, a FIFO, a device or a socket is refused at once, never
// waited on and never read, so a path such as a FIFO or /dev/zero cannot
// hold a call for good or fill memory. Symbolic links are followed.
#pragma once

#include <string>

namespace cte {

// Opens the regular file `path` names for reading (close-on-exec). A path
// that names anything else is refused before it is opened, and again on the
// opened descriptor should the name have changed in between; opening never
// waits. Returns the descriptor, or -1 with errno set: EISDIR for a folder,
// EINVAL for anything else that is not a regular file, else open's errno.
int OpenRegularFile(const std::string& path) noexcept;

// Appends everything the descriptor still holds to `bytes`. Returns 0, or
// the errno of the read that failed (ENOMEM when memory runs out).
int ReadToEnd(int fd, std::string& bytes) noexcept;

// The whole regular file `path` names, in `bytes` (replaced). Returns 0, or
// the errno of OpenRegularFile or of ReadToEnd.
int ReadRegularFile(const std::string& path, std::string& bytes) noexcept;

}  // namespace cte
