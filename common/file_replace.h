// The one way the toolkit replaces a file's contents: whole or not at all,
// keeping what the file was (its owner and group, its mode, its ACL and
// attributes, its other hard links, the symbolic link that names it) and
// refusing a file its caller may not write.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cte {

// Replaces the contents of the file `path` names with `bytes`, or creates it
// (mode 0666 less the umask) when it does not exist. A symbolic link is
// followed, and the file it names is replaced; the link stays. A file the
// caller may not write (one with no write bit at all is not written even by
// root) is refused and left untouched. Returns 0, or the errno of the step
// that failed (EACCES for a file that may not be written, EISDIR or EINVAL
// for one that is not a regular file, ELOOP for a loop of links, EAGAIN for
// a file replaced by someone else again and again while this call looked).
//
// A new file, and an existing one whose new file can be given its owner and
// group (the caller is root, or owns it and may give it its group: its
// effective or a supplementary group) and that has no other hard link, is
// replaced whole: the bytes go to a stand-in in the same folder through one
// descriptor, which gets the old file's owner and group, mode, access ACL,
// "user." extended attributes (and, for root, "trusted." ones; never the
// system's "security." ones, such as a file capability, which belong to the
// old contents), is synced and renamed over the file, so a reader sees the
// old file or the new one. Where the ACL or an attribute cannot be read or
// kept, the file is not replaced. The stand-in is open to the caller alone
// (0600) until it has the old file's mode. Stand-ins are named
// ".<name>.~#cte#<owner mark><n>.tmp" (cte::OwnerMark) and held by their
// writer, so those left in the folder by a killed writer are removed by a
// later replace in that folder: it is looked through at the first replace
// in it by a process, then at most once a minute. Only names of exactly that
// form are removed; a file merely like it (".notes.~2024-5-1.tmp") stays.
//
// Any other existing file (a colleague's, written through the group bits or
// a named ACL entry; one in a set-group-id folder whose group the caller
// cannot give; one with more than one hard link), and one whose new file
// was refused its owner or group after all, keeps its inode: the new bytes
// are written over it, as careful editors do.
//  1. The file is opened and checked to be the regular file looked at (one
//     the caller may write but not read is refused with EACCES: it cannot
//     be copied).
//  2. A whole copy of its bytes is made beside it, open to the caller alone
//     (0600), synced and named, with the folder synced: "<name>.original",
//     or "<name>.original-2", "-3"... where that name is taken (an existing
//     file is never overwritten; <name> is shortened to fit NAME_MAX). The
//     copy is filled before it is named where the file system allows, so a
//     file of that name holds the whole original.
//  3. The new bytes are written from the file's start, the file is cut to
//     their length and synced.
//  4. The copy is removed and the folder synced.
// A failure before step 3 leaves the file untouched and removes the copy.
// A failure in or after step 3 writes the copy's bytes back into the file
// and removes the copy; where that fails too, the copy stays, holding the
// whole original, and the error is returned. A process killed at any moment
// leaves the whole original, the whole new file, or the whole original in
// its copy; no cleaner removes a copy. The owner, group, mode, ACL,
// attributes and hard links stay as they were; the system itself clears
// set-id bits when someone other than the owner writes, and a file
// capability on any write.
int ReplaceFileContents(const std::string& path, std::string_view bytes) noexcept;

// Writes all of `bytes` to `fd` from its current offset, going on after
// interrupted and short writes. False, with errno set, when a write fails.
bool WriteAll(int fd, std::string_view bytes) noexcept;

// The path of the file `path` names after following every symbolic link
// (a missing last component is allowed: it names a file to be created).
// Returns "" with errno set when a link cannot be read or loops.
std::string ResolveLinks(const std::string& path);

// Makes ReplaceFileContents use named stand-ins and copies from the start, as
// it does where the file system cannot make a file without a name.
void UseNamedTemporaryFilesForTesting(bool named);

// The moments of a replace a test may step in at, in order.
enum class ReplaceStep {
  // Whole replace; `file` is the stand-in ("" while it has no name).
  kStandInCreated,  // named stand-in made, not yet held
  kStandInHeld,     // named stand-in held, still empty
  kStandInWritten,  // the new bytes in it; its owner, mode and attributes not yet set
  kStandInReady,    // synced and named, about to be renamed over the file
  // Writing over the file; `file` is the file at kOriginal steps, its copy
  // at kCopy ones.
  kOriginalOpened,   // the file open and checked
  kCopyCreated,      // the copy made, empty ("" while it has no name)
  kCopyFilled,       // the old bytes in it and synced ("" while it has no name)
  kCopyDurable,      // the copy named and its folder synced
  kOriginalWritten,  // the new bytes written from the start, the file not yet cut
  kOriginalCut,      // the file cut to their length, not yet synced
  kOriginalSynced,   // the file synced, the copy still there
  kCopyRemoved,      // the copy removed, its folder not yet synced
};

// Runs `hook` at each step (on the calling thread); empty to remove it.
void SetReplaceStepHookForTesting(std::function<void(ReplaceStep step, const std::string& file)> hook);

}  // namespace cte
