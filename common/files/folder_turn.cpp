// The turns a folder gives on a disk that keeps no user extended
// attributes (FAT and exFAT through FUSE; tmpfs before Linux 6.6). Such a
// disk is often one whose rename is no single step a reader cannot see:
// fusefat takes the old name away before the new file has it, and a reader
// opening the name meanwhile finds no file, or a file whose bytes are not
// all there yet. So there a whole replace (from its look at the file to its
// rename) and every read of a file in the folder take turns, by a lock on
// the folder itself that every user who may read the folder can take:
// readers share it, a save holds it alone.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include "common/files/file_replace_parts.h"
#include "common/files/owned_files.h"

namespace cte::replace {

bool KeepsNoAttributes(int fd) {
  return ::fgetxattr(fd, kRecordAttribute, nullptr, 0) < 0 && files::NotSupportedHere(errno);
}

bool FolderKeepsNoAttributes(const std::string& folder) {
  return ::getxattr(folder.c_str(), kRecordAttribute, nullptr, 0) < 0 && files::NotSupportedHere(errno);
}

bool FolderTurn::HeldOn(int folder) const {
  struct stat st {};
  return held && ::fstat(folder, &st) == 0 && SameFile(st, of);
}

int TakeFolderTurn(int folder, TurnKind kind, FolderTurn& turn) {
  turn = FolderTurn{};
  // flock wants a descriptor open for reading, which an O_PATH one is not.
  Descriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC));
  // A folder the caller may not list gives no turn: the read is checked
  // after, and looked at again (FolderTurn). One gone meanwhile is told by
  // the look at the file.
  if (fd.fd < 0) return 0;
  const int type = kind == TurnKind::kSave ? LOCK_EX : LOCK_SH;
  const auto deadline = std::chrono::steady_clock::now() + LockWait();
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd.fd, type | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    // Any other answer is a disk that gives no such locks (a network file
    // system that locks only files open for writing): no turns to take,
    // and the checks after each read stand alone.
    if (errno != EWOULDBLOCK) return 0;
    if (std::chrono::steady_clock::now() >= deadline) {
      // A save stands in the way of anyone; readers alone, of a save.
      if (kind == TurnKind::kSave && ::flock(fd.fd, LOCK_SH | LOCK_NB) == 0) return kHeldByReader;
      return kHeldBySave;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  turn.held = ::fstat(fd.fd, &turn.of) == 0;
  if (turn.held) turn.folder = std::move(fd);
  return 0;
}

int TakeFolderTurn(const std::string& folder, TurnKind kind, FolderTurn& turn) {
  turn = FolderTurn{};
  Descriptor at(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return at.fd < 0 ? 0 : TakeFolderTurn(at.fd, kind, turn);
}

bool SaveAtWork(int folder, uid_t& who) {
  who = static_cast<uid_t>(-1);
  bool found = false, oneUser = true;
  Descriptor listed(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listed.fd < 0) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed.fd), ::closedir);
  if (!dir) return false;
  listed.Release();
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view mark = HiddenNameOwner(entry->d_name);
    if (mark.empty() || OwnerHasEnded(mark)) continue;
    // Its maker holds it while it writes (HoldAsOwner).
    Descriptor fd(::openat(::dirfd(dir.get()), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd >= 0 && ::flock(fd.fd, LOCK_SH | LOCK_NB) == 0) continue;
    // The process's own user: its /proc entry is his (a stand-in root
    // makes is given the document's owner).
    struct stat process {};
    const std::string pid(mark.substr(0, mark.find('-')));
    const bool known = ::stat(("/proc/" + pid).c_str(), &process) == 0;
    if (found && (!known || process.st_uid != who)) oneUser = false;
    if (!found && known) who = process.st_uid;
    if (!found && !known) oneUser = false;
    found = true;
  }
  if (!oneUser) who = static_cast<uid_t>(-1);
  return found;
}

}  // namespace cte::replace
