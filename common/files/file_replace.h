// The one way the toolkit replaces a file's contents, and the family of
// files behind it (this folder). A write takes one of two paths:
//
// Replaced whole: a new file, and the caller's own file with one link whose
// new file can be given its owner and group. The bytes go to a stand-in
// beside it (".<name>.~#cte#<owner mark><n>.tmp"), which gets the file's
// owner, group, mode, access ACL and attributes, is synced and renamed over
// the file; the folder is synced. A reader sees the old file or the new.
// Where another may write the file, its lock is taken before anything else
// and held until the rename, so no writer over it is overtaken.
//
// Written over in place: any other existing file (a colleague's, one with
// several links). It keeps its inode, and a journal keeps it whole, as a
// database's rollback journal does:
//  1. The file F is opened, checked to be the regular file looked at, and
//     locked (an exclusive lock, waited on for some seconds; where the file
//     system gives no locks the write is refused). The name is looked at
//     again under the lock, and a broken write on F is settled first.
//  2. The copy C is made under a hidden tagged name (or none, O_TMPFILE),
//     given F's readers before it holds a byte, filled with F's bytes,
//     hashed, marked by the writer ("user.cte.original": the write's nonce
//     and F's device and inode; only who may write C can set it) and synced.
//  3. The record goes on F ("user.cte.journal": the nonce, the SHA-256 and
//     length of the original and of the new text, and where C is) and F is
//     synced. Only then is C linked to its public name "<name>.original"
//     (or "-2", "-3"...; never over an existing file), the folder synced,
//     and its hidden name removed.
//  4. The new bytes are written from F's start, F is cut to them and synced.
//  5. C is removed, the folder synced, and then the record removed.
// The next call that reads or writes F and finds a record with no live
// writer settles it under the exclusive lock: F's own hash tells whether it
// holds the whole new text (then cut to it) or the untouched original;
// otherwise the original comes back from C, used only when C carries the
// mark and hashes to the original. C is removed only when so proven; where
// the caller may not remove it, the record stays. What cannot be proven
// (no such copy, and F holds neither text) is left as it is and reported:
// nothing is read from or written over F. Whoever may put a record or a
// file on disk can thus make a call fail, never make it read or remove a
// file that was not already open to him.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace cte {

// Refusals of ReplaceFileContents and ReadRegularFile that are not an errno;
// cte::WriteFailureText and cte::ReadFailureText tell the clerk what to do.
// The file system keeps no user extended attributes, so a write over the
// file could not be journalled: nothing was written.
inline constexpr int kCopyCannotBeRecorded = 0x10001;
// The file system gives no locks, so a write over the file could not be
// kept apart from another's: nothing was written.
inline constexpr int kNoLocksHere = 0x10002;
// A write over the file was broken off, and its original can be neither
// proved (the file does not hash to it) nor found (no copy proven to be
// it): the record stays, nothing was read or written.
inline constexpr int kOriginalUnproven = 0x10003;
// A write over the file broken off left a copy that the caller may not
// remove (another's, in a sticky folder): the file is whole, but its
// record stays until someone who may remove the copy settles it, so
// nothing was written.
inline constexpr int kCopyNotRemovable = 0x10004;

// Replaces the contents of the file `path` names with `bytes`, or creates it
// (mode 0666 less the umask) when it does not exist. A symbolic link is
// followed, and the file it names is replaced; the link stays. A file the
// caller may not write (one with no write bit at all is not written even by
// root) is refused and left untouched; so is a file or symbolic link of
// another user (neither the caller's nor the folder owner's) in a sticky
// folder others may write, root included (cte::kStrangersEntry,
// common/files/path_rules.h). The file keeps what it was: its owner and
// group, mode, ACL, attributes and other hard links.
// Returns 0, or: the errno of the step that failed (EACCES for a file that
// may not be written, EISDIR or EINVAL for one that is not a regular file,
// ELOOP for a loop of links, EAGAIN for a file replaced, removed or changed
// by someone else again and again while this call looked, EBUSY for a file
// another writer held for longer than a call waits, some seconds),
// kStrangersEntry, or one of the refusals above. On any failure the file
// holds a whole text: its original, or (where a broken write was settled)
// the text that write completed.
//
// Stand-ins a killed writer left are removed by a later replace in the
// folder (looked through at the first replace in it by a process, then at
// most once a minute); only names of exactly that form are removed.
int ReplaceFileContents(const std::string& path, std::string_view bytes) noexcept;

// Where the record on the file `path` says the copy of its original was
// made, for a clerk to be told; "" when there is no record of ours.
std::string InterruptedWriteCopy(const std::string& path);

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
  kCopyCreated,      // the copy made, empty ("" while it has no name)
  kCopyFilled,       // the old bytes in it, marked and synced ("" while it has no name)
  kCopyRecorded,     // the record on the file, naming the copy's public name, not yet linked
  kCopyDurable,      // the copy under its public name, its folder synced
  kOriginalWritten,  // the new bytes written from the start, the file not yet cut
  kOriginalCut,      // the file cut to their length, not yet synced
  kOriginalSynced,   // the file synced, the copy still there
  kCopyRemoved,      // the copy removed, its folder not yet synced
  // Settling a broken write; `file` is the copy's public name.
  kSettledText,      // the file holds a whole text, synced; the copy and record not yet gone
};

// Runs `hook` at each step (on the calling thread); empty to remove it.
void SetReplaceStepHookForTesting(std::function<void(ReplaceStep step, const std::string& file)> hook);

// How long a call waits for another writer's lock on a file (some seconds
// unless a test sets it).
void SetLockWaitForTesting(std::chrono::milliseconds wait);

}  // namespace cte
