// The one way the toolkit replaces a file's contents: whole or not at all,
// keeping what the file was (its mode, its owner, its ACL and attributes,
// the symbolic link that names it) and refusing a file its caller may not
// write.
#pragma once

#include <string>
#include <string_view>

namespace cte {

// Replaces the contents of the file `path` names with `bytes`, or creates it
// (mode 0666 less the umask) when it does not exist. A symbolic link is
// followed, and the file it names is replaced; the link stays. An existing
// file keeps its mode, its access ACL, its "user." extended attributes (and,
// for root, its "trusted." ones) and, where the caller may set them, its
// owner and group; where its ACL or an attribute cannot be read or kept it
// is not replaced. A file the caller may not write (one with no write bit
// at all is not written even by root) is refused and left untouched. The
// bytes go to a temporary file in the same folder through one descriptor,
// are synced, and the temporary file is renamed over the file, so a reader
// sees the old file or the new one. A hard link to the old file keeps the
// old contents.
// Temporary files are named after their writing process (cte::OwnerMark)
// and held by it, so those left in the folder by a killed process are
// removed by a later write in that folder: it is looked through at the first
// write in it by a process, then at most once a minute. Returns 0, or the
// errno of the step that failed (EACCES for a file that may not be written,
// EISDIR or EINVAL for one that is not a regular file, ELOOP for a loop of
// links); on failure nothing is changed.
int ReplaceFileContents(const std::string& path, std::string_view bytes) noexcept;

// Writes all of `bytes` to `fd` from its current offset, going on after
// interrupted and short writes. False, with errno set, when a write fails.
bool WriteAll(int fd, std::string_view bytes) noexcept;

// The path of the file `path` names after following every symbolic link
// (a missing last component is allowed: it names a file to be created).
// Returns "" with errno set when a link cannot be read or loops.
std::string ResolveLinks(const std::string& path);

// Makes ReplaceFileContents use a named temporary file from the start, as it
// does where the file system cannot make a file without a name.
void UseNamedTemporaryFilesForTesting(bool named);

}  // namespace cte
