// The one way the toolkit replaces a file's contents, and the family of
// files behind it (this folder). A write takes one of two paths, and where
// what the file holds must be kept aside, one of three ways
// (replace::KeepAsideWay). Each step below says what a writer cut off
// right after it leaves, and what the next call finds and does with it.
//
// The whole replace: a new file, and the caller's own file with one link
// whose new file can be given its owner and group; also, on a disk that
// keeps no user attributes (FAT, exFAT: no journal can be kept there), a
// colleague's file with one link, where her new file already shows the
// file's owner and group (else nothing is written).
//  W0. On a disk that keeps no user attributes, whose rename a reader may
//      see in steps (fusefat takes the old name away before the new file
//      has it), the folder's turn is taken (folder_turn.cpp: a lock on the
//      folder, held alone by a save from before its look at the file to
//      the end, shared by every read there) and held to the end.
//  W1. Where another may write the file, its lock is taken (shared: it
//      keeps this library's writers out, not readers) and held to the end;
//      a broken write on it is settled first, under the exclusive lock.
//  W2. The stand-in S is made beside it, without a name or under
//      ".<name>.~#cte#<owner mark><n>.tmp" (held by its maker's lock),
//      filled, given the file's owner, group, mode, ACL and attributes,
//      synced and named. Cut off: a later save in the folder removes S once
//      its maker has ended and nobody holds it.
//  W3. The replace's turn over the file is taken (a lock of the whole
//      replaces' own), and the name checked to be still the file looked
//      at: another replace may have put a file there that this one never
//      looked at, locked or settled; then all again from the look.
//  W4. S is renamed over the name, or the file kept aside (kExchange,
//      kLinkBeforeRename); the folder is synced. A reader sees the old
//      file or the new.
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
//     write's nonce and F's device and inode) and synced. Cut off: C has no
//     name, or its hidden one only, which the stand-in cleaner removes.
//  3. The record goes on F ("user.cte.journal": the nonce, the SHA-256 and
//     length of the original and of the new text, the path F was written
//     through, and which of the names made from it C has) and F is synced.
//     Only then is C linked to its public name "<name>.original" (or "-2",
//     "-3"...; never over an existing file), the folder synced, and its
//     hidden name removed. Cut off: F holds the untouched original, which
//     its own hash proves; the record and C go.
//  4. The new bytes are written from F's start, F is cut to them and synced.
//     Cut off: F's hash proves the whole new text (then F is cut to it), or
//     the original comes back from C.
//  5. C is removed, the folder synced, and then the record removed. Cut
//     off: F holds the new text, which its hash proves; the record goes.
// Whoever settles does so under the exclusive lock. Once F holds a whole
// text the record has done its work and goes, whatever is left of C: a C
// the caller may not remove (or read) stays, its owner's, and the caller is
// told; a mark on F ("user.cte.leftover.<nonce>") names it until a call of
// someone who may remove it (its owner, the folder's) does so, holding
// nobody up. So does every record that goes while its C may stay (F kept
// aside because C is closed to the caller).
//
// The keep-aside ways, for a file whose broken write the record proves no
// text of (a read refuses it): what it holds stays beside it under
// "<name>.interrompido" (or "-2"..., at most kMaxKeptAside of the caller's
// own; others' files under these names are passed over), unless a file of
// its owner's under one of those names holds it already, byte for byte.
//  kExchange (replaced whole), after W3:
//   E1. The file is marked ("user.cte.kept": its device, inode and name).
//       Cut off: under its own name, with its record: refused as before,
//       and kept aside by the next save.
//   E2. Its name is exchanged with S's: the new text under the name, the
//       file under S's name, so that it never has two. Cut off: a later
//       save of this document that looks through the folder finds the
//       file marked for it under one of its stand-ins' names, its maker
//       ended and its lock free; where the file has that one name and is
//       the caller's (or, for root, the document owner's), it gives the
//       file its kept-aside name and finishes (E4). One the document's
//       owner is to finish is left to him; any other so marked (a second
//       name, another's file: anyone who may make names in the folder can
//       link a file she may write there, and mark it) stays and is told.
//       A save of another document leaves it to this one's.
//   E3. It is moved to its first free kept-aside name (never over a file,
//       and only while S's name still holds it). Cut off: under its
//       kept-aside name, recorded and marked.
//   E4. Its record and mark go, so that it reads as what it is; the folder
//       is synced (a sync that fails once the new text is in place answers
//       kWrittenUnconfirmed, not that nothing was written). Cut off: the
//       next read or save of the document by its owner (or root) that finds
//       a file under its kept-aside names marked for it, with one name and
//       held by no writer, finishes it.
//  kLinkBeforeRename (replaced whole where names cannot be exchanged:
//   renameat2 answers EINVAL, as NFS and most FUSE disks do):
//   L1. The file is marked (as E1) and given its kept-aside name as a
//       second one. Cut off: the document has two names; the next save that
//       holds the document's exclusive lock (never while a save is at work
//       on it) removes the kept-aside one and the mark, and keeps it aside
//       again itself.
//   L2. S is renamed over the name (W4), then E4.
//  kCopy (written over in place): steps 1 to 5 with C under the kept-aside
//   name, holding what F held, recorded as such ("u"), and kept for good;
//   but where its write is refused and F's hash shows it put back exactly,
//   or where a file of C's owner under another kept-aside name holds the
//   same bytes, C goes.
// A kept-aside text is told by what the folder holds, as a mail folder
// keeps a message's state in its name: every read and save of the
// document, and the text of every failure, names each regular file with
// one name under its kept-aside names (never the document itself), whose
// it is and whether it holds what the document holds, until someone
// removes it. No note is left on any other file, nor is any believed.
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
// owner (or root) alone have put it. What cannot be proven (no such copy,
// and F holds neither text; or a record that does not read strictly as one
// this library writes) is left as it is and reported: nothing is read from
// F. Whoever may write F can thus make a read fail, never hold up a whole
// F, nor make a call read or remove a file but one only its owner may write
// under the copy's own names beside a name of F.
#pragma once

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
// most once a minute, and by a replace of a document whose cut-off
// keep-aside the last look left); only names of exactly that form are
// removed. One that holds a file a killed writer was keeping aside (marked
// so) is not: a later replace of that document gives it its kept-aside
// name (E2).
int ReplaceFileContents(const std::string& path, std::string_view bytes) noexcept;

// The same, with what the caller is to be told though the write succeeded
// in `told` (the clerk's words; "" for nothing): where what the file held was
// kept aside by this call (or already was), every other file under its
// kept-aside names, a broken write's copy left that the caller may not
// remove, and a name given to a file replaced whole while it was written,
// which keeps the earlier text. kWrittenUnconfirmed where the new text is
// in place but the folder's sync failed.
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

}  // namespace cte
