// The parts of cte::ReplaceFileContents, each in a file of its own:
//  file_replace.cpp    the choice of a path, and the whole replace by rename
//  write_in_place.cpp  the write over a file with its copy, and the settling
//                      of a write broken off
//  journal.cpp         the record, the copy's mark, the hashes, the lock
//  read_guard.cpp      what a reader does about a write over the file
//  file_beside.cpp     a new file in the target's folder
//  file_attributes.cpp the attributes a replace keeps, and the copy's readers
//  folder_sync.cpp     the folder syncs threads share
//  folder_turn.cpp     the turns saves and reads take on a disk that keeps
//                      no attributes
//  copy_names.cpp      the names of the files beside the document
//  kept_aside.cpp      the texts kept aside beside it, and how they are told
// Only these files, the reader (regular_file.cpp) and the texts
// (failure_texts.cpp) include it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/copy_names.h"
#include "common/files/descriptors.h"
#include "common/files/document_size.h"
#include "common/files/refusals.h"
#include "common/files/replace_testing.h"

namespace cte::replace {

// The file was not the one looked at (swapped, removed, changed while it was
// copied): the caller looks again. Below every errno and refusal.
constexpr int kFileChanged = -1;
static_assert(kFileChanged < 0 && !IsRefusal(kFileChanged));

using files::Descriptor;
using files::SameFile;

// A file under one of a document's kept-aside names, as the folder shows it.
struct KeptAsideFile {
  std::string path;  // absolute, beside the document
  uid_t owner = 0;
  enum Match {
    kSame,        // it holds exactly what the document holds
    kDifferent,   // it holds something else
    kUncompared,  // it could not be read, or there was nothing to compare it with
  } match = kUncompared;
};

// What the folder holds under a document's kept-aside names.
struct KeptBeside {
  std::vector<KeptAsideFile> files;  // the first ones, each told
  unsigned long long more = 0;       // past them, counted
};

// What a write did that its caller is told of, though it succeeded.
struct Notes {
  std::string keptAside;  // where what the file held was kept aside by this write
  std::string alreadyKeptAside;  // where what the file held, not kept again, already was
  std::vector<std::string> keptAsideLeft;  // a file a cut-off save was keeping aside, left under a stand-in's name
  std::string copyLeft;   // a broken write's copy left where it is, not the caller's to remove
  bool copyLeftUnread = false;  // that copy the caller could not read either, to prove it
  bool copyLeftUnseen = false;  // one the caller may not even look for
  unsigned long namesLeft = 0;  // names the replaced file was given during the write, which keep its text
  KeptBeside beside;      // every file under the document's kept-aside names but `keptAside`
};

// The clerk's words for `notes` on the file `path` ("" for none;
// failure_texts.cpp, beside the other texts).
std::string NotesText(const std::string& path, const Notes& notes);

// The clerk's words for the files `beside` under the kept-aside names of
// the file `path` ("" for none): each one's place, owner, and whether it
// holds what the document holds.
std::string KeptBesideText(const std::string& path, const KeptBeside& beside);

// Runs the test's step hook, if any.
void Step(ReplaceStep step, const std::string& file);

// Whether a test asked for named files only.
bool NamedFilesOnly();

// --- file_replace.cpp

// How a save keeps aside what a document held where no record proves it,
// chosen once per save. The steps of each, and what a cleaner does with
// the state a cut-off leaves, are in file_replace.h.
enum class KeepAsideWay {
  kNone,              // nothing kept: the stand-in is renamed over the document
  kExchange,          // replaced whole: marked, its name exchanged with the stand-in's, then moved
  kLinkBeforeRename,  // replaced whole where names cannot be exchanged: a second name, then the rename
  kCopy,              // written over in place: a copy under the kept-aside name (CopyKind::kKeptAside)
};

// Whether the caller's write over the existing file looked at as `st`
// replaces it whole, by a new file renamed over it; else it is written over
// in place.
bool ReplacesWhole(const struct stat& st);

// --- folder_sync.cpp

// Makes the entries of the folder open as `folder` (O_PATH will do, at the
// cost of opening it again) as they are now durable; threads syncing one
// folder at once share syncs. Returns 0, or the errno of the sync.
int SyncFolder(int folder);

// --- file_attributes.cpp

// The attribute of a file being written over that records its copy (see
// write_in_place.cpp); never carried over to a new file.
inline constexpr const char* kRecordAttribute = "user.cte.journal";

// The mark of a file replaced whole that is being kept aside, from just
// before its name is exchanged with its stand-in's (or given its kept-aside
// name as a second one) until it has that name alone: "cte-kept 1 <device>
// <inode> <document name>" (kept_aside.cpp). Never carried over to a new
// file.
inline constexpr const char* kKeepAsideAttribute = "user.cte.kept";

// An extended attribute of the file being replaced.
struct Attribute {
  std::string name, value;
};

// Reads the attributes of the file `path` names (not a link) that a replace
// carries over. Returns 0 (none where the file system keeps none), or the
// errno of the read that failed.
int ReadAttributes(const std::string& path, std::vector<Attribute>& out);

// Gives the new file `fd` the attributes read, then `mode`, then the access
// ACL. Returns 0, or the errno of the step that failed.
int WriteAttributes(int fd, const std::vector<Attribute>& attributes, mode_t mode);

// Whether anyone but its owner may write the file `fd` (looked at as `st`):
// a group or other write bit, or an ACL entry that grants writing. True
// where its ACL cannot be read.
bool OthersMayWrite(int fd, const struct stat& st);

// Opens the copy `copy` of the file `file` (looked at as `st`) to those who
// may read the file: its group where the writer may give it, its mode's read
// bits, its ACL's entries made read-only, and a named entry that lets its
// owner read where the writer is someone else. Returns 0, or the errno of a
// step that failed; a file system that keeps no ACL keeps the mode alone.
int OpenCopyToTheFilesReaders(int copy, int file, const struct stat& st);

// --- file_beside.cpp: the files a write makes beside its target

// A new file in a folder, open for reading and writing.
struct FileBeside {
  Descriptor file;
  std::string name;  // its name in the folder; "" while it has none
};

// Makes a file in the folder open as `folder` with `mode`, without a name
// where the file system allows and `unnamedFirst` (O_TMPFILE; `name` stays
// ""), else under the first free name of nameFor(1), nameFor(2)... (never
// an existing one, nor through a link). `hold` runs on a named file as soon
// as it is made: false gives that name up for the next. Returns 0, or the
// errno of the step that failed.
int MakeFileBeside(int folder, mode_t mode, bool unnamedFirst, const std::function<std::string(int)>& nameFor,
                   int most, const std::function<bool(int fd, const std::string& name)>& hold, FileBeside& out);

// Gives the open file `fd` the name `to` in the folder, never over an
// existing name, through /proc. Returns 0, or the errno of the link (EEXIST
// where `to` is taken, ENOENT where /proc is missing).
int LinkOpenFile(int folder, int fd, const std::string& to);

// Gives the file `f` the name `to` in the folder, never over an existing
// name: a named file by a second link, one made without a name through
// /proc. Returns 0, or the errno of the link (EEXIST where `to` is taken,
// ENOENT where /proc is missing).
int LinkBeside(int folder, const FileBeside& f, const std::string& to);

// Gives a file made without a name the first free name of nameFor(n).
// Returns 0, or EEXIST when all are taken, or the errno of the link.
int NameFileBeside(int folder, const std::function<std::string(int)>& nameFor, int most, FileBeside& f);

// Removes `name` from the folder if it still names the file `held`.
// Returns 0 (also where it names another file or none), or the errno of the
// removal.
int RemoveIfStill(int folder, const std::string& name, int held);

// --- journal.cpp: the record, the mark, the hashes and the lock

// The copy's mark, set by its writer alone (only whoever may write the
// copy may set it): the write's nonce and the file it is the copy of.
inline constexpr const char* kCopyMarkAttribute = "user.cte.original";

// What the record on a file written over says.
struct Record {
  bool sound = true;                              // false: it does not read as one this library writes, and proves nothing
  CopyKind kind = CopyKind::kOriginal;            // kKeptAside: the original was never proven
  std::string nonce;                              // 32 hex digits, the write's own
  unsigned long long oldSize = 0, newSize = 0;
  std::string oldHash, newHash;                   // SHA-256, 64 hex digits
  std::string document;                           // the path written through: absolute, no link, no "." or ".."
  int copyNumber = 0;                             // the copy's public name, CopyName(its name, this, kind)
  std::string hiddenTail;                         // "<owner mark><n>" of its hidden name; "" for none
};

// The names of the record's copy in the document's folder: the public one,
// and the hidden one ("" for none).
std::string CopyNameOf(const Record& r);
std::string HiddenNameOf(const Record& r);

// A fresh nonce in `nonce`. Returns 0, or kInternalError when no random
// bytes can be had.
int NewNonce(std::string& nonce);

// The SHA-256 of `bytes` in hex in `hex`. Returns 0, or ENOMEM when memory
// runs out.
int Sha256(std::string_view bytes, std::string& hex);
// The SHA-256 of the first `length` bytes of `fd` in `hex`. Returns 0,
// kFileChanged where the file is shorter, or the errno of the read (ENOMEM
// where the digest cannot be had).
int Sha256(int fd, unsigned long long length, std::string& hex);

// Whether `fd` holds the text of `size` bytes hashing to `hash`: exactly,
// or (not `exactly`) followed by anything. A text over kDocumentSizeLimit
// is held by no file: nothing is hashed.
bool HoldsText(int fd, unsigned long long size, const std::string& hash, bool exactly);

// The record on the file `fd`, or on the file `path` names (following
// links) where `fd` is -1, in `out` if it carries the record attribute (else
// empty). One that does not read strictly as a record this library writes
// (a forged one, or one of another version) is not `sound`: it proves
// nothing, so the file is no more read as whole than where its copy is
// gone. Returns 0, or the errno of a read that failed (`out` empty).
int RecordOn(int fd, std::optional<Record>& out, const char* path = nullptr);

// Whether the file `fd` carries the record attribute at all.
bool CarriesRecord(int fd);

// A copy of a broken write that the caller who settled it could not remove
// is marked on the file: "user.cte.leftover.<nonce>", the record and the
// device and inode of the file the copy was made of. It holds nothing up,
// and goes once someone who may remove the copy has done so.
inline constexpr std::string_view kLeftoverPrefix = "user.cte.leftover.";
struct Leftover {
  std::string attribute;          // its name on the file
  std::optional<Record> record;   // none where it does not read as one of ours
  struct stat of {};              // st_dev and st_ino of the file the copy was made of
};

// Marks the copy of `r`'s write, made of the file looked at as `of`, as left
// on the file `fd`. Returns 0 or an errno.
int WriteLeftover(int fd, const Record& r, const struct stat& of);

// The leftover marks on the file `fd`, or on the file `path` names (not
// following a link) where `fd` is -1; none where they cannot be read.
std::vector<Leftover> LeftoversOn(int fd, const char* path = nullptr);

// Puts the record on the file `fd` and syncs it. Returns 0,
// kCopyCannotBeRecorded, or an errno (ENOSPC where there is no room for it).
int WriteRecord(int fd, const Record& r);

// Marks the copy `copy` of the file looked at as `file` as the record's.
// Returns 0, kCopyCannotBeRecorded, or an errno.
int MarkCopy(int copy, const Record& r, const struct stat& file);

// The folder of the path the record says its file was written through.
struct CopyFolder {
  enum Found {
    kFound,       // opened, and the name there is the file's
    kNotItsName,  // gone, reached through a link, or the name is not the file's: no copy is there
    kCannotLook,  // the caller may not look (the copy may be there)
  } found = kNotItsName;
  Descriptor dir;    // O_PATH, where found
  std::string path;  // the folder's path, for texts and steps
};

// Opens the folder of `r.document` without following a link and checks
// that its name there is the file looked at as `file`.
CopyFolder OpenCopyFolder(const Record& r, const struct stat& file);

// A copy found in the record's folder, proven to be the original.
struct ProvenCopy {
  Descriptor file;          // open for reading; -1 when not proven
  bool unreadable = false;  // something may be at the name that the caller may not open (or look for)
};

// Proves the entry `name` of `folder` the copy the record `r` on the file
// looked at as `file` tells of: a regular file, not the file itself, with no
// name but the record's, exactly as long as the original (at most
// kDocumentSizeLimit), then marked by the writer for this write and this
// file, then hashing to it; all looked at through the folder's descriptor.
// What is not proven is never opened for anything else.
ProvenCopy OpenProvenCopy(const CopyFolder& folder, const std::string& name, const Record& r,
                          const struct stat& file);

// The record's copy under its public name, else its hidden one.
ProvenCopy FindProvenCopy(const CopyFolder& folder, const Record& r, const struct stat& file);

// What asking for a lock came to.
enum class Lock {
  kHeld,     // the caller holds it
  kNoLocks,  // the file system takes no locks here
  kBusy,     // another holds one, past the wait (or at once, not waiting)
  kFailed,   // an error, in `err`
};
struct LockResult {
  Lock lock;
  int err = 0;
  bool byReader = false;  // kBusy: what stands in the way is a read lock, no writer's
};

// Takes a lock of `type` (F_RDLCK or F_WRLCK) on the whole of `fd`, one
// that belongs to the open file (so threads of one process take turns too)
// and that network file systems pass to their servers; waits for another's
// at most some seconds where `wait`. A lock the caller holds already is
// changed to `type`.
LockResult LockWholeFile(int fd, short type, bool wait);
void Unlock(int fd);

// How long a call waits for another's lock (some seconds unless a test
// sets it).
std::chrono::milliseconds LockWait();

// Takes the turn of a whole replace over the file `fd` (a lock of the
// replaces' own, kept apart from the readers' and writers' locks, so that a
// reader holds no save up), waiting some seconds for another replace over
// it; `taken` says whether it came (not where the file system keeps no
// such locks, or `fd` is not open for reading or writing). Held until `fd`
// is closed. Returns 0, EBUSY, or an errno.
int TakeRenameTurn(int fd, bool& taken);

// --- write_in_place.cpp

// Writes `bytes` over the file `target` (looked at as `st`; its folder open
// as `folder`, without links, at `folderPath`) in its own inode,
// one writer at a time, with a copy of its original beside it meanwhile;
// where a broken write on it cannot be proven, keeps what it holds aside
// for good, and says so in `notes`. Returns 0, an errno, kFileChanged, or a
// refusal of refusals.def.
int WriteInPlace(const std::string& target, const struct stat& st, int folder, const std::string& folderPath,
                 std::string_view bytes, Notes& notes);

// Opens the file `target` for reading and writing (for writing alone where
// it may not be read and not `mustRead`), checks it is the regular file
// `st`, takes its lock of `type` (F_WRLCK; F_RDLCK, which keeps writers of
// this library out but not readers, where the file is open for reading)
// (`lock` says which came) and, once locked, that the name still names it.
// Returns 0, kFileChanged, EBUSY (a writer held it too long),
// kHeldByReader (a reader did), or an errno.
int OpenAndLock(const std::string& target, const struct stat& st, Descriptor& file, Lock& lock, bool mustRead,
                short type = F_WRLCK);

// A lock that did not come, as OpenAndLock answers it.
int BusyAnswer(const LockResult& locked);

// What settling a broken write came to.
enum class SettleResult {
  kDone,      // the file holds a whole text and the record is gone (a copy not the caller's to remove stays, noted)
  kUnproven,  // the original can be neither proved nor found: nothing was changed
  kUnreadable,  // neither text is whole, and the copy is there but not for the caller to read
  kFailed,    // an error, in `err`; the record stays
};
struct Settled {
  SettleResult result;
  int err = 0;
};

// Settles the write the record on `fd` (open for writing, its lock held)
// tells of. Once the file holds a whole text the record has done its work
// and goes, whatever is left of the copy: a copy the caller may not remove
// or look at stays its owner's, told in `notes`.
Settled Settle(int fd, const Record& record, Notes& notes);

// Marks the copy the record `r` on the file `fd` tells of as left (a
// leftover mark, as Settle leaves), where the record is about to go though
// the copy may stay: its write was never settled (the copy closed to the
// caller), and what the file holds is kept aside. A caller who may remove
// the copy later does so. Tells the copy in `notes` where it is found.
void MarkUnsettledCopyLeft(int fd, const Record& r, Notes& notes);

// Settled's answer as ReplaceFileContents gives it: 0, a refusal of
// refusals.def, or an errno.
int SettledAnswer(const Settled& s);

// Before a rename over `target` (looked at as `st`): takes the file's lock
// where another may write it (else where a record is on it), which `held`
// keeps until the rename is done, and settles what a writer left. A reader
// is not waited for but where a record must be settled. Returns 0,
// kFileChanged, a refusal of refusals.def (kOriginalUnproven or
// kCopyUnreadable where the file holds no text the record proves, `held`
// then open and locked), or an errno.
int SettleBeforeReplacing(const std::string& target, const struct stat& st, Descriptor& held, Notes& notes);

// Settles the marks a broken write's copies left on the file `fd` (see
// Settle): each copy is removed where the caller may, and its mark goes
// with it, or where the copy is gone. Best effort, and told to nobody: it
// holds no document up, and whoever settled the write was told.
void SettleLeftovers(int fd);

// The folder of `target` opened without links (O_PATH) and its absolute
// path without links, checked to hold `target`'s name as the file looked at
// as `st`. Returns 0, kFileChanged, or an errno.
int OpenTargetFolder(const std::string& target, const struct stat& st, Descriptor& folder, std::string& path);

// --- kept_aside.cpp: the texts a document's saves keep aside, told from
// what its folder holds under their names

// The first free kept-aside name of the file `name` in the folder open as
// `folder`, its number in `n`; false where kMaxKeptAside of them already
// hold the caller's own kept-aside copies. Only a regular file with one
// name that is the caller's (or, for root, the document's owner's, whose
// file a replace by root keeps aside by a second name) counts: anyone may
// put files under these names where he may make files, and the caller's
// save never waits on them; their names are passed over.
bool FreeKeptAsideName(int folder, const std::string& name, uid_t documentOwner, int& n);

// Who a text kept aside by the caller belongs to: the caller, or, where
// root keeps a user's document aside, the document's owner `documentOwner`.
uid_t KeptAsideOwner(uid_t documentOwner);

// Marks the file `fd`, held by this save, as being kept aside from the
// document `name` (kKeepAsideAttribute). Returns 0 or an errno.
int MarkKeptAside(int fd, const std::string& name);

// The document the file `fd` (looked at as `st`) is marked as being kept
// aside from; "" for none, and for a mark made for another file or not read
// strictly as one of ours.
std::string KeptAsideFrom(int fd, const struct stat& st);

// E4: the record and the keep-aside mark go from the file `fd`, kept aside,
// so that it reads as what it is. Best effort. The steps are run with
// `step` where it is given (the save's own keep-aside).
void UnmarkKeptAside(int fd, const std::string* step);

// Moves the file held as `held`, named `from` in the folder open as
// `folder`, to the first free kept-aside name of the document `name` (in
// `aside`; `owner` as FreeKeptAsideName's), never over another file, and
// only while `from` still names it. Returns 0, kKeptAsideFull where all are
// taken, kFileChanged where `from` names another file, or an errno.
int MoveToKeptAsideName(int folder, const std::string& from, int held, const std::string& name, uid_t owner,
                        std::string& aside);

// What a stand-in cleaner found under a stand-in's name whose writer has
// ended.
struct CutOffKeepAside {
  bool keptAside = false;  // a file being kept aside (never removed as a stand-in)
  std::string waitsFor;    // the document whose save is to finish it; "" once done, or for none
};

// Where the entry `entry` of the folder open as `folder` at `folderPath` is
// a file a save of `document` (of `documentOwner`) was keeping aside when
// it was cut off (E2), gives it the document's kept-aside name as that save
// would have, and finishes it (E4). Only a file marked for this document,
// under one of its stand-ins' names, held by no writer, with that one name,
// and the caller's (or, for root, the document owner's) is so taken: anyone
// who may make names in the folder can link a file she may write under a
// stand-in's name and mark it. One the document's owner is to finish is
// left to him; any other marked for this document stays, told in `notes`;
// one marked for another document is left to that document's saves.
CutOffKeepAside LookAtCutOffKeepAside(int folder, const std::string& folderPath, const std::string& entry,
                                      const std::string& document, uid_t documentOwner, Notes& notes);

// The kept-aside name of the document `name` in the folder, other than
// `except`, under which a file of `owner` with one name holds exactly what
// the open file `fd` holds (at most kDocumentSizeLimit, and no more than
// that read in all to compare); "" for none.
std::string AlreadyKeptAside(int folder, const std::string& name, uid_t owner, int fd,
                             const std::string& except = "");

// What the folder open as `folder` at `folderPath` holds under the
// kept-aside names of the document `name` (looked at as `document`, where
// it exists): every regular file with one name there but the document
// itself, in the order of the names, each compared with `bytes` where they
// are given (what the document holds) while what is read to compare stays
// within kDocumentSizeLimit. Where `finish`, a keep-aside of the
// document's cut off once its name was taken (E3, E4) is finished where the
// caller may (its owner, or root for the document's owner), no writer
// holds it, and no write over it as a document of its own recorded its
// journal on it: its record and mark go.
KeptBeside KeptAsideBeside(int folder, const std::string& folderPath, const std::string& name,
                           const struct stat* document, const std::string_view* bytes, bool finish);

// The same beside the file `path` leads to, following links as a write
// does; nothing where its folder cannot be looked into.
KeptBeside KeptAsideOf(const std::string& path, const std::string_view* bytes, bool finish) noexcept;

// --- folder_turn.cpp: turns on a disk that keeps no attributes

// Whether the file system of the file `fd`, or of the folder `folder`,
// keeps no user extended attributes (FAT, exFAT; tmpfs before Linux 6.6).
bool KeepsNoAttributes(int fd);
bool FolderKeepsNoAttributes(const std::string& folder);

// Who takes a folder's turn: a read shares it, a save holds it alone.
enum class TurnKind { kRead, kSave };

// A folder's turn, held while the descriptor is open.
struct FolderTurn {
  Descriptor folder;  // the folder, open for reading, its lock held
  bool held = false;  // false: no turn is had there (not listable, no locks)
  struct stat of {};  // the folder looked at

  // Whether it is held on the folder open as `folder`.
  bool HeldOn(int folder) const;
};

// Takes the turn of `kind` on the folder open as `folder` (O_PATH will do),
// or on the folder `folder` names, waiting some seconds for others' turns.
// Returns 0 (`turn.held` false where the folder gives none: the caller may
// not list it, or it takes no locks), kHeldBySave where a save held it
// past the wait, or kHeldByReader where only readers did (for a save).
int TakeFolderTurn(int folder, TurnKind kind, FolderTurn& turn);
int TakeFolderTurn(const std::string& folder, TurnKind kind, FolderTurn& turn);

// Whether a save of this library is at work in the folder open as
// `folder` (O_PATH will do): a stand-in, or a copy before its record, held
// by a live writer; its user in `who` where one user's (else -1).
bool SaveAtWork(int folder, uid_t& who);

// --- read_guard.cpp

// How a reader holds the file it reads.
struct ReadGuard {
  bool mayGoUnlocked = true;  // in: may read without the lock where another program holds one
  bool unlocked = false;      // out: it does; StillAsBefore then checks the read
  bool checkAfter = false;    // out: on a disk that keeps no attributes, the read is checked after
  bool lookedAgain = false;   // a name found missing was looked for again
  struct stat before {};      // the file as it was before the read
  FolderTurn turn;            // out: the folder's read turn, where the disk needs one
  Notes notes;                // out: what settling a broken write left to tell
};

// For a reader of `path`, open as `fd`: waits while a writer of this
// library writes over the file (a shared lock, which `fd` keeps), and where
// a write was broken off, settles it when the reader may write the file,
// else puts a descriptor of the proven original's copy in `fd`. A file with
// no record of ours that another program holds locked is read at once
// (guard.unlocked). Returns 0 or an errno or a refusal of refusals.def
// (EBUSY when a writer held the file too long); `fd` is closed on failure.
int GuardRead(const std::string& path, int& fd, ReadGuard& guard) noexcept;

// Whether a file read without its lock stayed as it was: no record came,
// and it was not written or replaced meanwhile.
bool StillAsBefore(int fd, const ReadGuard& guard);

}  // namespace cte::replace
