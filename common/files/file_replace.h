// The one way the toolkit replaces a file's contents, and the family of
// files behind it (this folder). A write takes one of two paths:
//
// Replaced whole: a new file, and the caller's own file with one link whose
// new file can be given its owner and group. The bytes go to a stand-in
// beside it (".<name>.~#cte#<owner mark><n>.tmp"), which gets the file's
// owner, group, mode, access ACL and attributes, is synced and renamed over
// the file; the folder is synced. A reader sees the old file or the new.
// Where another may write the file, its lock is taken before anything else
// and held until the rename, so no writer over it is overtaken (a shared
// one, which keeps this library's writers out but not readers, unless a
// broken write must be settled). A file whose broken write the record
// proves no text of is first moved to a kept-aside name (its name
// exchanged with the stand-in's, so that it never has two).
//
// Written over in place: any other existing file (a colleague's, one with
// several links). It keeps its inode, and a journal keeps it whole, as a
// database's rollback journal does:
//  1. The file F is opened, checked to be the regular file looked at, and
//     locked (an exclusive lock, waited on for some seconds; where the file
//     system gives no locks the write is refused). The name is looked at
//     again under the lock, and a broken write on F is settled first.
//  2. F's folder is opened by its path without links, and F's name in it
//     checked to be F. The copy C is made there under a hidden tagged name
//     (or none, O_TMPFILE), given F's readers before it holds a byte, filled
//     with F's bytes, hashed, marked by the writer ("user.cte.original": the
//     write's nonce and F's device and inode) and synced.
//  3. The record goes on F ("user.cte.journal": the nonce, the SHA-256 and
//     length of the original and of the new text, the path F was written
//     through, and which of the names made from it C has) and F is synced.
//     Only then is C linked to its public name "<name>.original" (or "-2",
//     "-3"...; never over an existing file), the folder synced, and its
//     hidden name removed.
//  4. The new bytes are written from F's start, F is cut to them and synced.
//  5. C is removed, the folder synced, and then the record removed.
// The next call that reads or writes F and finds a record with no live
// writer settles it under the exclusive lock: F's own hash tells whether it
// holds the whole new text (then cut to it) or the untouched original;
// otherwise the original comes back from C. Once F holds a whole text the
// record has done its work and goes, whatever is left of C: a C the caller
// may not remove (or read) stays, its owner's, and the caller is told; a
// mark on F ("user.cte.leftover.<nonce>") names it until a call of someone
// who may remove it (its owner, the folder's) does so, holding nobody up.
//
// Where the copy may be, and so what a record can make a call read or
// remove, is bound by place and name, never by the record's word: C is
// sought only in the folder of the path the record says F was written
// through, opened without following a link, and only where that name still
// names F itself (the same device and inode, looked at through the folder's
// descriptor); and only under the names the writer makes from that name.
// Every look, open and removal goes through that descriptor, so no path is
// resolved twice. There C is used only when the cheap facts hold (a regular
// file, not F, no name but the record's, exactly the original's length, at
// most kDocumentSizeLimit, and nobody but its owner may write it: no group
// or other write bit, no ACL entry granting it), then it carries the
// writer's mark for this write and this file, and then hashes to the
// original; and removed only so proven. The mark is an attribute whoever
// may write a file can set: only on a file nobody else may write can its
// owner (or root) alone have put it.
// What cannot be proven (no such copy, and F holds neither text; or a
// record that does not read strictly as one this library writes) is left
// as it is and reported: nothing is read from F. A whole new text written over
// it replaces it, F's present contents kept aside beside it under
// "<name>.interrompido" (or "-2"..., at most kMaxKeptAside of the caller's
// own; others' files under these names are passed over): where the caller
// may replace F whole, F is marked, its name exchanged with the stand-in's
// and F then moved to its kept-aside name, so that F never has two names (a
// cleaner finding a marked F under a stand-in's name, its writer gone, gives
// it its kept-aside name); else in a copy. Where names cannot be exchanged,
// F is given its kept-aside name as a second one before the rename; such a
// second name cut off before the rename is removed by the next save that
// may. Whoever may
// write F can thus make a read fail, never hold up a whole F, nor make a
// call read or remove a file but one only its owner may write under the
// copy's own names beside a name of F.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "common/files/copy_names.h"
#include "common/files/refusals.h"

namespace cte {

using replace::kMaxKeptAside;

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
// another writer held for longer than a call waits, some seconds, EFBIG for
// a file or a text over kDocumentSizeLimit to be written over in place), or
// a refusal of refusals.def. On any failure the file holds a whole text:
// its original, or (where a broken write was settled) the text that write
// completed. A file whose broken write cannot be proven (which a read
// refuses, kOriginalUnproven, or kCopyUnreadable where the copy is closed to
// the caller) is written all the same: `bytes` are a whole new text, and
// what the file held stays beside it (KeptAsideName): the file itself
// where it is replaced whole, else a copy (at most
// kDocumentSizeLimit); at most kMaxKeptAside such of the caller's own per
// document (others' files under those names are passed over), then
// kKeptAsideFull. A broken write whose file holds a text its record proves
// whole is done with, whatever is left of its copy: one the caller may not
// remove stays its owner's.
//
// Stand-ins a killed writer left are removed by a later replace in the
// folder (looked through at the first replace in it by a process, then at
// most once a minute); only names of exactly that form are removed. One
// that holds a file a killed writer was keeping aside (marked so) is not:
// its owner's replace gives it its kept-aside name, and tells it where it
// is the file replaced's.
int ReplaceFileContents(const std::string& path, std::string_view bytes) noexcept;

// The same, with what the caller is to be told though the write succeeded
// in `told` (the clerk's words; "" for nothing): where what the file held was
// kept aside (by this call, or by a broken one), a broken write's copy left
// that the caller may not remove, and a name given to a file replaced whole
// while it was written, which keeps the earlier text.
int ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& told) noexcept;

// Where the copy of the original of a broken write on the file `path` was
// made, for a clerk to be told: only where the record's folder, opened
// without links, holds a name of the file itself; "" otherwise, and where
// there is no record of ours.
std::string InterruptedWriteCopy(const std::string& path) noexcept;

// The name a write over the file `path`, whose original cannot be proven,
// would keep its present contents under: the first free one of
// "<name>.interrompido", "-2"... beside the file the path leads to, looked
// for as the write looks; "" where kMaxKeptAside of them are the caller's.
std::string KeptAsideName(const std::string& path) noexcept;

// Writes all of `bytes` to `fd` from its current offset, going on after
// interrupted and short writes. False, with errno set, when a write fails.
bool WriteAll(int fd, std::string_view bytes) noexcept;

// Makes ReplaceFileContents use named stand-ins and copies from the start, as
// it does where the file system cannot make a file without a name.
void UseNamedTemporaryFilesForTesting(bool named);

// Makes ReplaceFileContents keep a file aside by a second link before the
// rename, as it does where the file system cannot exchange two names.
void UseLinkToKeepAsideForTesting(bool link);

// The moments of a replace a test may step in at, in order.
enum class ReplaceStep {
  // Whole replace; `file` is the stand-in ("" while it has no name).
  kStandInCreated,  // named stand-in made, not yet held
  kStandInHeld,     // named stand-in held, still empty
  kStandInWritten,  // the new bytes in it; its owner, mode and attributes not yet set
  kStandInReady,    // synced and named, about to be renamed over the file
  kKeptAsideMarked,    // the file replaced marked as being kept aside, its name not yet exchanged
  kKeptAsideExchanged, // the stand-in under the file's name, the file under the stand-in's
  kKeptAsideNamed,     // the file under its kept-aside name, still marked
  kKeptAsideLinked,    // no exchange here: the file given its kept-aside name as a second one, the stand-in
                       // not yet renamed over it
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
  // Settling a broken write; `file` is the copy's public name, then each
  // name of the copy as it is proven.
  kSettledText,      // the file holds a whole text, synced; the copy and record not yet gone
  kCopyProven,       // a name of the copy proven to hold it, about to be removed
};

// Runs `hook` at each step (on the calling thread); empty to remove it.
void SetReplaceStepHookForTesting(std::function<void(ReplaceStep step, const std::string& file)> hook);

// How long a call waits for another writer's lock on a file (some seconds
// unless a test sets it).
void SetLockWaitForTesting(std::chrono::milliseconds wait);

}  // namespace cte
