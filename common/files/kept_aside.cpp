// The texts a document's saves keep aside ("<name>.interrompido", "-2"...):
// the names they take, the mark a file carries while it is being kept
// aside, a keep-aside cut off and finished by a later call, and what the
// folder holds under those names, which is how a kept-aside text is told.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/file_replace_parts.h"
#include "common/files/owned_files.h"
#include "common/files/path_rules.h"

namespace cte::replace {

namespace {

// At most this many files under a document's kept-aside names are told one
// by one, and compared with the document; the rest are counted.
constexpr size_t kMostTold = 2 * kMaxKeptAside;

// What one call reads of the files under a document's kept-aside names to
// compare them, at most: no more than the largest document, whoever put
// how many files of its length there.
class CompareBudget {
 public:
  // Whether `size` more bytes may be read.
  bool Take(unsigned long long size) {
    if (size > left_) return false;
    left_ -= size;
    return true;
  }

 private:
  unsigned long long left_ = kDocumentSizeLimit;
};

// The mark (kKeepAsideAttribute) of the file looked at as `st`, kept aside
// from the document `name`.
std::string KeepAsideMark(const struct stat& st, const std::string& name) {
  return "cte-kept 1 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + name;
}

constexpr int kLookFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The regular file `entry` of the folder, opened for reading as it was
// looked at (`named`), in `fd`; false where it cannot be.
bool OpenAsLooked(int folder, const std::string& entry, const struct stat& named, Descriptor& fd) {
  fd = Descriptor(::openat(folder, entry.c_str(), kLookFlags));
  struct stat opened {};
  return fd.fd >= 0 && ::fstat(fd.fd, &opened) == 0 && SameFile(opened, named) && S_ISREG(opened.st_mode);
}

// Whether the files `a` and `b`, both `size` bytes long, hold the same
// bytes.
bool SameContents(int a, int b, unsigned long long size) {
  std::vector<char> one(size_t{64} << 10), two(one.size());
  for (unsigned long long at = 0; at < size;) {
    const size_t want = static_cast<size_t>(std::min<unsigned long long>(one.size(), size - at));
    const ssize_t n = ::pread(a, one.data(), want, static_cast<off_t>(at));
    const ssize_t m = ::pread(b, two.data(), want, static_cast<off_t>(at));
    if (n <= 0 || n != m || std::memcmp(one.data(), two.data(), static_cast<size_t>(n)) != 0) return false;
    at += static_cast<unsigned long long>(n);
  }
  return true;
}

// Whether the file `fd` holds exactly `bytes`.
bool HoldsBytes(int fd, std::string_view bytes) {
  std::vector<char> chunk(size_t{64} << 10);
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::pread(fd, chunk.data(), std::min(chunk.size(), bytes.size() - at), static_cast<off_t>(at));
    if (n <= 0 || std::memcmp(chunk.data(), bytes.data() + at, static_cast<size_t>(n)) != 0) return false;
    at += static_cast<size_t>(n);
  }
  char more = 0;
  return ::pread(fd, &more, 1, static_cast<off_t>(bytes.size())) == 0;
}

// Whether a process other than this call holds a lock on the file `fd`: a
// writer at work on it.
bool HeldByAnother(int fd) {
  struct flock held {};
  held.l_type = F_WRLCK;
  held.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &held) == 0 ? held.l_type != F_UNLCK : !LocksUnavailable(errno);
}

// Whether the caller may finish a keep-aside of a file of `owner` from a
// document of `documentOwner`: the file is the caller's, or root finishes
// it for the document's owner, whose file a keep-aside never changes hands.
bool MayFinish(uid_t owner, uid_t documentOwner) {
  const uid_t caller = ::geteuid();
  return owner == caller || (caller == 0 && owner == documentOwner);
}

// Whether the file `fd`, kept aside as `path`, carries a record of a write
// over it as a document of its own (through that name), which is that
// write's journal and no keep-aside's.
bool RecordsAWriteOverItself(int fd, const std::string& path) {
  std::optional<Record> record;
  return RecordOn(fd, record) == 0 && record && record->sound && record->document == path;
}

// Calls `each` with the name and look of every entry under the kept-aside
// names of the document `name`, in order, as the saves take them: every
// name up to kMaxKeptAside, then on while they are taken. Stops where the
// folder cannot be looked into, or `each` answers false.
template <typename Each>
void ForEachKeptAsideName(int folder, const std::string& name, Each each) {
  for (int n = 1; n <= MostCopies(CopyKind::kKeptAside); ++n) {
    const std::string entry = CopyName(name, n, CopyKind::kKeptAside);
    struct stat st {};
    if (::fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && n <= kMaxKeptAside) continue;
      return;
    }
    if (!each(entry, st)) return;
  }
}

}  // namespace

int MarkKeptAside(int fd, const std::string& name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  const std::string mark = KeepAsideMark(st, name);
  return ::fsetxattr(fd, kKeepAsideAttribute, mark.data(), mark.size(), 0) == 0 ? 0 : errno;
}

std::string KeptAsideFrom(int fd, const struct stat& st) {
  std::string mark(NAME_MAX + 64, '\0');
  const ssize_t n = ::fgetxattr(fd, kKeepAsideAttribute, mark.data(), mark.size());
  if (n <= 0) return {};
  mark.resize(static_cast<size_t>(n));
  const std::string head = KeepAsideMark(st, "");
  if (!mark.starts_with(head)) return {};
  std::string name = mark.substr(head.size());
  if (name.empty() || name.size() > NAME_MAX || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
    return {};
  return name;
}

void UnmarkKeptAside(int fd, const std::string* step) {
  static_cast<void>(::fremovexattr(fd, kRecordAttribute));
  if (step) Step(ReplaceStep::kKeptAsideUnrecorded, *step);
  static_cast<void>(::fremovexattr(fd, kKeepAsideAttribute));
  if (step) Step(ReplaceStep::kKeptAsideUnmarked, *step);
}

uid_t KeptAsideOwner(uid_t documentOwner) {
  const uid_t caller = ::geteuid();
  return caller == 0 ? documentOwner : caller;
}

bool FreeKeptAsideName(int folder, const std::string& name, uid_t documentOwner, int& n) {
  const uid_t caller = ::geteuid();
  int own = 0;
  for (n = 1; n <= MostCopies(CopyKind::kKeptAside); ++n) {
    struct stat taken {};
    if (::fstatat(folder, CopyName(name, n, CopyKind::kKeptAside).c_str(), &taken, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT;
    const bool callers = taken.st_uid == caller || (caller == 0 && taken.st_uid == documentOwner);
    if (S_ISREG(taken.st_mode) && taken.st_nlink == 1 && callers && ++own >= kMaxKeptAside) return false;
  }
  return false;
}

int MoveToKeptAsideName(int folder, const std::string& from, int held, const std::string& name, uid_t owner,
                        std::string& aside) {
  aside.clear();
  struct stat file {};
  if (::fstat(held, &file) != 0) return errno;
  for (int tries = 0; tries <= 2 * kMaxKeptAside; ++tries) {
    // Only the file held is moved: what another put under `from` stays.
    struct stat named {};
    if (::fstatat(folder, from.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!SameFile(named, file)) return kFileChanged;
    int n = 0;
    if (!FreeKeptAsideName(folder, name, owner, n)) return kKeptAsideFull;
    const std::string to = CopyName(name, n, CopyKind::kKeptAside);
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
      aside = to;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return kKeptAsideFull;
}

CutOffKeepAside LookAtCutOffKeepAside(int folder, const std::string& folderPath, const std::string& entry,
                                      const std::string& document, uid_t documentOwner, Notes& notes) {
  struct stat named {};
  Descriptor fd;
  if (::fstatat(folder, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
      !OpenAsLooked(folder, entry, named, fd))
    return {};
  // A mark for another file than this one, or for a document whose stand-in
  // this name is not, marks nothing: a stand-in as any other.
  const std::string name = KeptAsideFrom(fd.fd, named);
  if (name.empty() || HiddenTail(name, entry).empty()) return {};
  // Its writer, in another PID namespace where its owner mark tells nothing,
  // holds it until it is done; another document's save leaves it to that
  // document's, the only call that may take it for the document's.
  if (HeldByAnother(fd.fd) || name != document) return {true, name};
  // Only a file with this one name, its maker's (the caller) or the
  // document's owner's, can have been made so by a save of the document:
  // anyone who may make names here may link any file she may write under a
  // stand-in's name, and mark it. One the document's owner is to finish is
  // left to him; any other stays where it is, and is told.
  const bool oneName = named.st_nlink == 1;
  if (oneName && !MayFinish(named.st_uid, documentOwner) && named.st_uid == documentOwner) return {true, name};
  std::string aside;
  if (!oneName || !MayFinish(named.st_uid, documentOwner) ||
      MoveToKeptAsideName(folder, entry, fd.fd, document, named.st_uid, aside) != 0) {
    // Told once however often the call looks.
    const std::string left = JoinPath(folderPath, entry);
    if (std::find(notes.keptAsideLeft.begin(), notes.keptAsideLeft.end(), left) == notes.keptAsideLeft.end())
      notes.keptAsideLeft.push_back(left);
    return {true, name};
  }
  UnmarkKeptAside(fd.fd, nullptr);
  static_cast<void>(SyncFolder(folder));
  return {true, ""};
}

std::string AlreadyKeptAside(int folder, const std::string& name, uid_t owner, int fd, const std::string& except) {
  struct stat file {};
  if (::fstat(fd, &file) != 0 || static_cast<unsigned long long>(file.st_size) > kDocumentSizeLimit) return {};
  std::string found;
  CompareBudget budget;
  ForEachKeptAsideName(folder, name, [&](const std::string& entry, const struct stat& st) {
    const auto size = static_cast<unsigned long long>(file.st_size);
    Descriptor kept;
    if (entry != except && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == owner &&
        st.st_size == file.st_size && !SameFile(st, file) && budget.Take(size) &&
        OpenAsLooked(folder, entry, st, kept) && SameContents(fd, kept.fd, size))
      found = entry;
    return found.empty();
  });
  return found;
}

KeptBeside KeptAsideBeside(int folder, const std::string& folderPath, const std::string& name,
                           const struct stat* document, const std::string_view* bytes, bool finish) {
  KeptBeside out;
  CompareBudget budget;
  ForEachKeptAsideName(folder, name, [&](const std::string& entry, const struct stat& st) {
    // What the document's saves make there: a regular file with one name,
    // never the document itself (a keep-aside by link cut off).
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (document && SameFile(st, *document))) return true;
    if (out.files.size() >= kMostTold) {
      ++out.more;
      return true;
    }
    KeptAsideFile kept{JoinPath(folderPath, entry), st.st_uid, KeptAsideFile::kUncompared};
    Descriptor fd;
    const bool opened = OpenAsLooked(folder, entry, st, fd);
    if (bytes && static_cast<unsigned long long>(st.st_size) != bytes->size())
      kept.match = KeptAsideFile::kDifferent;
    else if (bytes && opened && budget.Take(bytes->size()))
      kept.match = HoldsBytes(fd.fd, *bytes) ? KeptAsideFile::kSame : KeptAsideFile::kDifferent;
    // A keep-aside cut off once its name was taken (E3, E4) is finished:
    // its record and mark go, so that it reads as what it is.
    if (finish && document && opened && MayFinish(st.st_uid, document->st_uid) &&
        KeptAsideFrom(fd.fd, st) == name && !HeldByAnother(fd.fd) && !RecordsAWriteOverItself(fd.fd, kept.path))
      UnmarkKeptAside(fd.fd, nullptr);
    out.files.push_back(std::move(kept));
    return true;
  });
  return out;
}

KeptBeside KeptAsideOf(const std::string& path, const std::string_view* bytes, bool finish) noexcept {
  try {
    const std::string target = ResolveLinks(path);
    struct stat st {};
    if (target.empty() || ::stat(target.c_str(), &st) != 0) return {};
    Descriptor folder;
    std::string folderPath;
    if (OpenTargetFolder(target, st, folder, folderPath) != 0) return {};
    return KeptAsideBeside(folder.fd, folderPath, NameOf(target), &st, bytes, finish);
  } catch (...) {  // memory: nothing told
    return {};
  }
}

}  // namespace cte::replace

namespace cte {

std::string KeptAsideName(const std::string& path) noexcept {
  try {
    // Found as the write finds it: the folder opened without links, and the
    // names looked at through it.
    const std::string target = ResolveLinks(path);
    struct stat st {};
    if (target.empty() || ::stat(target.c_str(), &st) != 0) return {};
    replace::Descriptor folder;
    std::string folderPath;
    if (replace::OpenTargetFolder(target, st, folder, folderPath) != 0) return {};
    const std::string name = replace::NameOf(target);
    int n = 0;
    if (!replace::FreeKeptAsideName(folder.fd, name, st.st_uid, n)) return {};
    return replace::JoinPath(folderPath, replace::CopyName(name, n, replace::CopyKind::kKeptAside));
  } catch (...) {
  }
  return {};
}

}  // namespace cte
