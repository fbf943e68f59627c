// What a write may take as its target. The toolkit follows symbolic links
// itself and writes over an existing file without creating it, so the
// kernel's guards for folders open to everybody (fs.protected_symlinks,
// fs.protected_regular) never see its writes, whatever the system's
// setting. These rules apply them on every system, to root too.
#pragma once

#include <sys/stat.h>

#include <string>

#include "common/files/refusals.h"

namespace cte {

// Whether a folder (looked at as `folder`) is one where anybody of a group
// or everybody may put names, and only the owner of a name may take it
// away: the sticky bit with write access for others or for the group, as
// /tmp. A group's folder counts too, as with fs.protected_regular=2: a
// member of the group can plant a name there as easily.
bool IsOpenStickyFolder(const struct stat& folder);

// Whether an entry of `folder` owned by `owner` is a stranger's to the caller
// (effective uid): in an open sticky folder, owned by neither the caller nor
// the folder's owner. Root is no exception. An entry of a folder that cannot
// be looked at is not called a stranger's: its use fails by itself.
bool IsStrangersEntry(const std::string& folder, uid_t owner);

// May the caller write the existing file `path` (looked at as `st`)? Root
// passes every permission check, but a file with no write bit was made
// read-only on purpose. Returns 0, EISDIR for a folder, EINVAL for what is
// not a regular file, kStrangersEntry for a stranger's file in an open
// sticky folder, or the errno of the access check (EACCES).
int CheckWritable(const std::string& path, const struct stat& st);

// The path of the file `path` names after following every symbolic link in
// it (a missing last component is allowed: it names a file to be created,
// and so is any part after a missing folder), in `target`. A stranger's link
// in an open sticky folder is not followed. Returns 0, kStrangersEntry, or
// the errno of the step that failed (ELOOP for a loop of links).
int ResolveLinksForWriting(const std::string& path, std::string& target);

// ResolveLinksForWriting's path, or "" with errno set (EACCES, the kernel's
// answer, for a stranger's link).
std::string ResolveLinks(const std::string& path);

// What a write to `path` meets: the file it names after the links, looked
// at. Returns 0 with `target`, `exists` and (where it exists) `st` set, or
// what ResolveLinksForWriting, stat or CheckWritable refused.
int LookAtWriteTarget(const std::string& path, std::string& target, bool& exists, struct stat& st);

}  // namespace cte
