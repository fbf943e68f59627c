// The parts of cte::ReplaceFileContents, each in a file of its own:
//  file_replace.cpp    the choice of a path, and the whole replace by rename
//  write_in_place.cpp  the write over a file with its copy, the copy's record
//                      and the settling of a write broken off
//  file_beside.cpp     a new file in the target's folder
//  file_attributes.cpp the attributes a replace keeps, and the copy's readers
//  folder_sync.cpp     the folder syncs threads share
// Only these files and the readers (regular_file.cpp) include it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/file_replace.h"

namespace cte::replace {

// The file was not the one looked at (swapped, removed, changed while it was
// copied): the caller looks again.
constexpr int kFileChanged = -1;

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
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  void Reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Same device and inode.
inline bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Runs the test's step hook, if any.
void Step(ReplaceStep step, const std::string& file);

// Whether a test asked for named files only.
bool NamedFilesOnly();

// --- folder_sync.cpp

// Makes the folder's entries as they are now durable; threads syncing one
// folder at once share syncs.
void SyncFolder(const std::string& folder);

// --- file_attributes.cpp

// The attribute of a file being written over that records its copy (see
// write_in_place.cpp); never carried over to a new file.
inline constexpr const char* kRecordAttribute = "user.cte.journal";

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

// Opens the copy `copy` of the file `file` (looked at as `st`) to those who
// may read the file: its group where the writer may give it, its mode's read
// bits, its ACL's entries made read-only, and a named entry that lets its
// owner read where the writer is someone else. Returns 0, or the errno of a
// step that failed; a file system that keeps no ACL keeps the mode alone.
int OpenCopyToTheFilesReaders(int copy, int file, const struct stat& st);

// --- file_beside.cpp

// A new file in a folder, open for reading and writing.
struct FileBeside {
  Descriptor file;
  std::string path;  // "" while it has no name
};

// Makes a file in `folder` with `mode`, without a name where the file system
// allows and `unnamedFirst` (O_TMPFILE; `path` stays ""), else under the
// first free name of
// nameFor(1), nameFor(2)... (never an existing one, nor through a link).
// `hold` runs on a named file as soon as it is made: false gives that name
// up for the next. Returns 0, or the errno of the step that failed.
int MakeFileBeside(const std::string& folder, mode_t mode, bool unnamedFirst,
                   const std::function<std::string(int)>& nameFor,
                   int most, const std::function<bool(int fd, const std::string& path)>& hold, FileBeside& out);

// Gives a file made without a name the first free name of nameFor(n).
// Returns 0, or EEXIST when all are taken, or the errno of the link (where
// /proc is missing, say).
int NameFileBeside(const std::function<std::string(int)>& nameFor, int most, FileBeside& f);

// --- write_in_place.cpp

// Writes `bytes` over the file `target` (looked at as `st`) in its own inode,
// one writer at a time, with a copy of its original beside it meanwhile.
// Returns 0, an errno, kFileChanged, or kCopyCannotBeRecorded.
int WriteInPlace(const std::string& target, const struct stat& st, std::string_view bytes);

// Before a rename over `target` (looked at as `st`): when a copy of a write
// over it may be there (one look at "<name>.original"), waits for the
// file's lock, which `held` then keeps until the rename is done, and settles
// what a writer left. Returns 0, kFileChanged, or an errno.
int SettleBeforeReplacing(const std::string& target, const struct stat& st, Descriptor& held);

// For a reader of `path`, open as `fd`: waits while a writer of this
// library writes over the file (a shared lock, which `fd` keeps), and where
// a write was broken off, settles it when the reader may write the file,
// else puts a descriptor of the whole original's copy in `fd`. Returns 0 or
// an errno (EBUSY when a writer held the file too long); `fd` is closed on
// failure.
int GuardRead(const std::string& path, int& fd) noexcept;

}  // namespace cte::replace
