// The one way the toolkit replaces a file's contents. What it promises
// depends on the file: the caller's own file with one link (and a new file)
// is replaced whole, so a reader sees the old file or the new one whatever
// happens; any other existing file is written over in place, with a whole
// copy of its original beside it meanwhile, one writer at a time, and a
// write broken off (its writer killed, the machine stopped) is settled by
// the next call of this library that reads or writes the file. Either way
// the file keeps what it was (its owner and group, its mode, its ACL and
// attributes, its other hard links, the symbolic link that names it), and a
// file its caller may not write is refused and left untouched.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace cte {

// ReplaceFileContents's answer where the file would be written over in place
// but its file system cannot keep the record of the write (no user extended
// attributes): nothing was written. Not an errno; cte::WriteFailureText
// tells the clerk what to do.
inline constexpr int kCopyCannotBeRecorded = -2;

// Replaces the contents of the file `path` names with `bytes`, or creates it
// (mode 0666 less the umask) when it does not exist. A symbolic link is
// followed, and the file it names is replaced; the link stays. A file the
// caller may not write (one with no write bit at all is not written even by
// root), or may write but not read, is refused and left untouched; so is a
// file or symbolic link of another user (neither the caller's nor the
// folder owner's) in a sticky folder others may write, root included
// (cte::kStrangersEntry, common/files/path_rules.h).
// Returns 0, or: the errno of the step that failed (EACCES for a file that
// may not be written, EISDIR or EINVAL for one that is not a regular file,
// ELOOP for a loop of links, EAGAIN for a file replaced, removed or changed
// by someone else again and again while this call looked, EBUSY for a file
// another writer held for longer than a call waits, some seconds),
// kStrangersEntry, or kCopyCannotBeRecorded. On any failure the file holds its original.
//
// Replaced whole: a new file, and an existing one of the caller's (or any,
// for root) with one link whose new file can be given its owner and group.
// The bytes go to a stand-in beside it, which gets the file's owner, group,
// mode, access ACL, "user." and (for root) "trusted." attributes (never the
// system's "security." ones, such as a file capability, which belong to the
// old contents), is synced and renamed over the file. The stand-in is open
// to the caller alone until it has the file's mode. Stand-ins are named
// ".<name>.~#cte#<owner mark><n>.tmp" (cte::OwnerMark); those a killed
// writer left are removed by a later replace in the folder (looked through
// at the first replace in it by a process, then at most once a minute);
// only names of exactly that form are removed.
//
// Written over in place: any other existing file (a colleague's, written
// through the group bits or a named ACL entry; one in a set-group-id folder
// whose group the caller cannot give; one with more than one hard link; one
// whose new file was refused its owner after all). It keeps its inode.
// Writers of this library take turns on it (a lock on the file, waited on
// for some seconds; where the file system takes no locks they do not), and
// readers through cte::ReadRegularFile wait for a writer too. Meanwhile a
// whole copy of its original stands beside it as "<name>.original" (or
// "-2", "-3"... where that is taken; an existing file is never
// overwritten), readable by whoever may read the file (its group where the
// writer may give it, its mode's and ACL's read bits) and by its owner.
// A writer killed at any moment leaves the whole original, the whole new
// text, or a record on the file naming the copy that holds the whole
// original: the next call that reads or writes the file settles it
// (completes the new text or puts the original back, and removes the copy);
// a reader who may not write the file reads the original from the copy.
// The steps are described in write_in_place.cpp.
int ReplaceFileContents(const std::string& path, std::string_view bytes) noexcept;

// Writes all of `bytes` to `fd` from its current offset, going on after
// interrupted and short writes. False, with errno set, when a write fails.
bool WriteAll(int fd, std::string_view bytes) noexcept;

// The path of the file `path` names after following every symbolic link
// (a missing last component is allowed: it names a file to be created).
// Returns "" with errno set when a link cannot be read or loops, or is a
// stranger's in a sticky folder others may write (EACCES).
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
  kOriginalOpened,   // the file open, checked and locked
  kCopyCreated,      // the copy made, empty ("" while it has no name; a named one is already recorded)
  kCopyFilled,       // the old bytes in it and synced ("" while it has no name)
  kCopyDurable,      // the copy recorded on the file, named, and its folder synced
  kOriginalWritten,  // the new bytes written from the start, the file not yet cut
  kOriginalCut,      // the file cut to their length, not yet synced
  kOriginalSynced,   // the file synced, the copy still there
  kCopyRemoved,      // the copy removed, its folder not yet synced
};

// Runs `hook` at each step (on the calling thread); empty to remove it.
void SetReplaceStepHookForTesting(std::function<void(ReplaceStep step, const std::string& file)> hook);

// How long a call waits for another writer's lock on a file (some seconds
// unless a test sets it).
void SetLockWaitForTesting(std::chrono::milliseconds wait);

}  // namespace cte
