#include "common/files/failure_texts.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "common/files/file_replace.h"
#include "common/files/file_replace_parts.h"
#include "common/files/path_rules.h"
#include "common/files/regular_file.h"
#include "common/text/no_row_twice.h"
#include "common/text/quoted_text.h"

namespace cte {

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return cte::Thousands(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return cte::Thousands(bytes / kKiB) + " KiB";
  return cte::Thousands(bytes) + " bytes";
}

namespace {

using Problem = std::pair<std::string, std::string>;

// The table's words (refusals.def), by key.
enum class Text {
#define REFUSAL(code, value, wrong, todo, ownerTodo)
#define TEXT(key, text) key,
#include "common/files/refusals.def"
#undef TEXT
#undef REFUSAL
};
constexpr std::string_view kTexts[] = {
#define REFUSAL(code, value, wrong, todo, ownerTodo)
#define TEXT(key, text) text,
#include "common/files/refusals.def"
#undef TEXT
#undef REFUSAL
};

// Every text of the table, for the check that none stands in two rows.
constexpr std::string_view kAllTexts[] = {
#define REFUSAL(code, value, wrong, todo, ownerTodo) wrong, todo, ownerTodo,
#define TEXT(key, text) text,
#include "common/files/refusals.def"
#undef TEXT
#undef REFUSAL
};
static_assert(NoRowTwice(kAllTexts), "a text of refusals.def stands in two rows");

std::string_view Row(Text key) { return kTexts[static_cast<std::size_t>(key)]; }
std::string Filled(Text key, std::initializer_list<TextValue> values) { return FilledText(Row(key), values); }
Problem Told(Text wrong, Text todo) { return {std::string(Row(wrong)), std::string(Row(todo))}; }

// Whether the caller owns the file `path` names: then a text that would
// send him to the file's owner sends him to himself.
bool CallerOwns(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

// The login name of the user `who`; "" where the system names none. Where
// a text shows his number instead it is written as it is: it names a user,
// it counts nothing.
std::string LoginName(uid_t who) {
  struct passwd entry {}, *found = nullptr;
  std::string buffer(16384, '\0');
  return ::getpwuid_r(who, &entry, buffer.data(), buffer.size(), &found) == 0 && found ? found->pw_name : "";
}

// " (do usuário "<name>")" for the user whose save of this library is at
// work in the folder of the file `target`, where one user's; else "".
std::string SaveAtWorkBy(const std::string& target) {
  files::Descriptor folder(::open(replace::FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  uid_t who = static_cast<uid_t>(-1);
  if (folder.fd < 0 || !replace::SaveAtWork(folder.fd, who) || who == static_cast<uid_t>(-1)) return {};
  const std::string login = LoginName(who);
  return Filled(Text::kSaveOfUser, {cte::Words("usuario", login.empty() ? std::to_string(who) : login)});
}

// What went wrong and what to do, for the errors both ways share.
Problem CommonProblem(int err) {
  switch (err) {
    case ENOENT:
      return Told(Text::kNoSuchFile, Text::kCheckNameAndFolder);
    case ENOTDIR:
      return Told(Text::kFileInPath, Text::kCheckNameAndFolder);
    case EACCES:
    case EPERM:
      return Told(Text::kNoPermission, Text::kAskForAccess);
    case EISDIR:
      return Told(Text::kIsAFolder, Text::kGiveAFile);
    case EINVAL:
      return Told(Text::kNotARegularFile, Text::kGiveARegularFile);
    case ELOOP:
      return Told(Text::kLinkLoop, Text::kMendTheLinks);
    case ENAMETOOLONG:
      return Told(Text::kPathTooLong, Text::kUseAShorterPath);
    case ENOMEM:
      return Told(Text::kNoMemory, Text::kCloseOtherPrograms);
    case EIO:
      return Told(Text::kDiskError, Text::kCheckTheDisk);
    default:
      return {Filled(Text::kSystemError, {cte::Words("erro", std::to_string(err)), cte::Words("sistema", std::strerror(err))}),
              std::string(Row(Text::kCheckTheFile))};
  }
}

// Whether the file or folder `path` is on a disk mounted read-only.
bool OnReadOnlyDisk(const std::string& path) {
  struct statvfs vfs {};
  return ::statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
}

// A mount point as /proc/self/mountinfo writes it: a blank, a tab, a new
// line and a backslash as "\ooo".
std::string Unescaped(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && field.size() - i > 3) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// Where the disk that holds the folder `folder` (a path without links) is
// mounted: the longest mount point it lies under; "" where none is found.
std::string MountPointOf(const std::string& folder) {
  std::ifstream info("/proc/self/mountinfo");
  std::string line, best;
  while (std::getline(info, line)) {
    // "<id> <parent> <major:minor> <root> <mount point> ..."
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find(' ', at + 1);
    if (at == std::string::npos) continue;
    const size_t end = line.find(' ', at + 1);
    const std::string point = Unescaped(std::string_view(line).substr(at + 1, end - at - 1));
    const bool under = point == "/" || folder == point || folder.starts_with(point + "/");
    if (under && point.size() >= best.size()) best = point;
  }
  return best;
}

// A write that no permission would let through: the disk is mounted
// read-only (a snapshot, a backup's mount), which its mount point names.
Problem ReadOnlyDiskProblem(const std::string& target) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(replace::FolderOf(target).c_str(), nullptr), std::free);
  const std::string disk = real ? MountPointOf(real.get()) : "";
  if (disk.empty()) return Told(Text::kReadOnlyDisk, Text::kWriteElsewhere);
  const std::initializer_list<TextValue> places = {cte::Words("disco", disk)};
  return {Filled(Text::kReadOnlyMount, places), Filled(Text::kWriteElsewhereOrRemount, places)};
}

// A write the caller may not make (EACCES, EPERM), told with every
// obstacle at once: the file, read-only to the owner (and to root, who may
// write any file with a write bit) or closed to anyone else; and its
// folder, where a write puts its new file or its copy. Nothing where
// neither is the cause.
std::optional<Problem> WriteRefused(const std::string& path) {
  const std::string target = ResolveLinks(path);
  struct stat st {};
  if (target.empty() || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const std::string folder = replace::FolderOf(target);
  // No bit to turn on would let it through.
  if (OnReadOnlyDisk(target)) return ReadOnlyDiskProblem(target);
  const uid_t me = ::geteuid();
  const bool fileClosed = CheckWritable(target, st) != 0;
  const bool readOnly = fileClosed && (me == 0 ? !(st.st_mode & 0222) : me == st.st_uid && !(st.st_mode & S_IWUSR));
  const bool folderClosed = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
  const std::initializer_list<TextValue> places = {cte::Words("arquivo", target),
                                                   cte::Words("pasta", "\"" + folder + "\"")};
  if (readOnly)
    return folderClosed ? Problem{Filled(Text::kReadOnlyFileAndFolder, places),
                                  Filled(Text::kMakeItWritableAndAskForTheFolder, places)}
                        : Problem{Filled(Text::kReadOnlyFile, places), Filled(Text::kMakeItWritable, places)};
  if (fileClosed && folderClosed)
    return Problem{Filled(Text::kNeitherFileNorFolder, places), std::string(Row(Text::kAskForBoth))};
  // The owner's own file, which a save must read (its attributes, or its
  // original), with his read bit off.
  if (!fileClosed && me == st.st_uid && me != 0 && !(st.st_mode & S_IRUSR))
    return Problem{std::string(Row(Text::kUnreadableToItsOwner)), Filled(Text::kMakeItReadableToSave, places)};
  return std::nullopt;
}

// A read its owner may not make because the file's read bit is off for him:
// he is told how to turn it on, never to ask the file's owner (himself).
std::optional<Problem> ReadRefused(const std::string& path) {
  const std::string target = ResolveLinks(path);
  struct stat st {};
  if (target.empty() || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (::geteuid() != st.st_uid || (st.st_mode & S_IRUSR)) return std::nullopt;
  const std::initializer_list<TextValue> places = {cte::Words("arquivo", target)};
  return Problem{std::string(Row(Text::kUnreadableToItsOwner)), Filled(Text::kMakeItReadable, places)};
}

// What the caller may do to the file `path` leads to, as a write and its
// folder decide it.
struct CallerMay {
  bool write = false;   // write it (another program's copy over it too)
  bool save = false;    // save a whole new text over it with this library
  bool clearAndSave = false;  // the same, once she removes some of the copies kept aside beside it
  bool remove = false;  // remove or rename it, and put another file in its place
  // The same, the file put in its place being still the document's owner's:
  // only the owner's is, and root's where he gives it back.
  bool restore = false;
  bool asRoot = false;  // root, not the owner: the file he puts there is his until he gives it back
};

// `aside` is the kept-aside name a save over the file would take ("" where
// none is free).
CallerMay WhatCallerMay(const std::string& path, const std::string& aside) {
  CallerMay may;
  const std::string target = ResolveLinks(path);
  struct stat st {}, folder {};
  if (target.empty() || ::stat(target.c_str(), &st) != 0) return may;
  const std::string folderPath = replace::FolderOf(target);
  if (::stat(folderPath.c_str(), &folder) != 0) return may;
  // Names are made and taken away in the folder; in a sticky one only the
  // name's owner, the folder's and root take one away.
  const bool folderOpen = ::faccessat(AT_FDCWD, folderPath.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  const uid_t me = ::geteuid();
  may.remove =
      folderOpen && (!(folder.st_mode & S_ISVTX) || me == 0 || me == st.st_uid || me == folder.st_uid);
  may.restore = may.remove && (me == 0 || me == st.st_uid);
  may.asRoot = me == 0 && st.st_uid != 0;
  may.write = CheckWritable(target, st) == 0;
  // A save makes a new file or a copy in the folder, and keeps what the
  // file holds under a free kept-aside name; written over in place, it
  // copies no more than a document. Where the caller's own copies take
  // every kept-aside name, she may remove them (hers) first.
  const bool saves = may.write && folderOpen &&
                     (replace::ReplacesWhole(st) || static_cast<unsigned long long>(st.st_size) <= kDocumentSizeLimit);
  may.save = saves && !aside.empty();
  may.clearAndSave = saves && aside.empty();
  return may;
}

// The ways out of a document whose original cannot be proven ({saidas} of
// refusals.def), each offered only to a caller who can take it; the places
// they name ({de-lado}, {pasta}, {nome}...) are filled with the refusal's.
std::string WaysOutOfUnproven(const CallerMay& may, bool owns) {
  std::string first, second;
  if (may.save)
    first = Row(Text::kWaySave);
  else if (may.clearAndSave)
    first = Row(Text::kWayClearKeptAside);
  // Whoever else puts a file in its place makes the document hers, and its
  // owner's saves are refused after: she saves the backup's text over it
  // instead, which keeps the file, and so its owner.
  if (may.restore)
    (first.empty() ? first : second) =
        std::string(Row(Text::kWayPutBackup)) + std::string(may.asRoot ? Row(Text::kBackupAsTheOwners) : "");
  else if (may.save)
    second = Row(Text::kWaySaveABackup);
  if (first.empty()) first = Row(owns ? Text::kWayAskForTheFolder : Text::kWayAskWhoMayWrite);
  std::string ways = second.empty() ? Filled(Text::kOneWay, {cte::Words("uma", first)})
                                    : Filled(Text::kTwoWays, {cte::Words("uma", first), cte::Words("outra", second)});
  return ways + (may.write ? std::string(Row(Text::kCopyOverIsNotEnough)) : "");
}

// A refusal of refusals.def: what went wrong and what to do (the owner's
// words where the caller owns the file), with the places it names filled
// in; nothing where `err` is none.
std::optional<Problem> RefusalProblem(const std::string& path, int err) {
  struct Refusal {
    int code;
    const char *wrong, *todo, *ownerTodo;
  };
  static constexpr Refusal kRefusals[] = {
#define REFUSAL(code, value, wrong, todo, ownerTodo) {value, wrong, todo, ownerTodo},
#define TEXT(key, text)
#include "common/files/refusals.def"
#undef TEXT
#undef REFUSAL
  };
  const auto* refusal = std::find_if(std::begin(kRefusals), std::end(kRefusals),
                                     [err](const Refusal& r) { return r.code == err; });
  if (refusal == std::end(kRefusals)) return std::nullopt;
  const bool owns = CallerOwns(path);
  const std::string_view todo = *refusal->ownerTodo && owns ? refusal->ownerTodo : refusal->todo;
  // Each place is looked up only where a text names it.
  auto names = [](std::string_view text, std::string_view key) {
    return text.find("{" + std::string(key) + "}") != std::string_view::npos;
  };
  const bool waysNamed = names(todo, "saidas");
  std::string aside;
  if (names(todo, "de-lado") || waysNamed) aside = KeptAsideName(path);
  const std::string target = ResolveLinks(path);
  const std::string ways = waysNamed ? WaysOutOfUnproven(WhatCallerMay(path, aside), owns) : "";
  const std::string texts = std::string(refusal->wrong) + std::string(todo) + ways;
  std::string copy, folder, who;
  if (names(texts, "copia") || names(texts, "devolva")) copy = InterruptedWriteCopy(path);
  if (names(texts, "quem")) who = SaveAtWorkBy(target.empty() ? path : target);
  if (names(texts, "pasta")) folder = replace::FolderOf(target.empty() ? path : target);
  auto fill = [&](std::string_view text, std::string waysFilled) {
    return FilledText(
        text, {cte::Words("copia", copy.empty() ? std::string(Row(Text::kBesideIt))
                                                : Filled(Text::kAtPlace, {cte::Words("lugar", copy)})),
               // Putting a copy back is a way out only where its place is known.
               cte::Words("devolva", copy.empty() ? "" : std::string(Row(Text::kPutTheCopyBack))),
               cte::Words("de-lado", aside.empty() ? std::string(Row(Text::kBesideIt))
                                                   : Filled(Text::kBesideItAt, {cte::Words("lugar", aside)})),
               cte::Words("pasta", "\"" + folder + "\""), cte::Words("guardadas", cte::Thousands(kMaxKeptAside)),
               cte::Words("nome", replace::NameOf(target.empty() ? path : target)),
               cte::Words("saidas", std::move(waysFilled)), cte::Words("quem", who)});
  };
  // The ways out name places too: filled first, and put in as they are.
  return Problem{fill(refusal->wrong, ""), fill(todo, fill(ways, ""))};
}

// "<lead><what went wrong>. <what to do>", the lead filled with `values`.
std::string Sentence(Text lead, std::initializer_list<TextValue> values, const Problem& problem) {
  return Filled(lead, values) + problem.first + ". " + problem.second;
}

// What the file `path` leads to holds, for comparing the files kept aside
// beside it with: read as it is, with no lock or settling (a text only
// tells); false where it cannot be.
bool DocumentBytes(const std::string& path, std::string& bytes) {
  const std::string target = ResolveLinks(path);
  if (target.empty()) return false;
  files::Descriptor fd(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  return fd.fd >= 0 && ::fstat(fd.fd, &st) == 0 && S_ISREG(st.st_mode) &&
         ReadToEnd(fd.fd, bytes, kDocumentSizeLimit) == 0;
}

// A failure text, and after it what the folder holds under the kept-aside
// names of the document `path`: a failure may follow a keep-aside, and a
// kept text is told until it is removed.
std::string WithKeptBeside(const std::string& path, std::string text) {
  if (replace::KeptAsideOf(path, nullptr, false).files.empty()) return text;
  std::string bytes;
  const bool read = DocumentBytes(path, bytes);
  const std::string_view held(bytes);
  const replace::KeptBeside beside = replace::KeptAsideOf(path, read ? &held : nullptr, false);
  const std::string told = replace::KeptBesideText(path, beside);
  return told.empty() ? text : text + " " + told;
}

}  // namespace

std::string ReadFailureText(const std::string& path, int err, std::size_t limit) {
  Problem problem;
  std::optional<Problem> refused;
  if (auto refusal = RefusalProblem(path, err))
    problem = std::move(*refusal);
  else if (err == EFBIG)
    problem = {Filled(Text::kTooLargeToRead, {cte::Words("limite", SizeText(limit))}),
               std::string(Row(Text::kCheckItIsTheFile))};
  else if (err == EAGAIN || err == EWOULDBLOCK)
    problem = Told(Text::kCutOffWhileRead, Text::kCopyToALocalFolder);
  else if (err == EBUSY)
    problem = Told(Text::kAnotherIsWriting, Text::kWaitForTheOther);
  else if ((err == EACCES || err == EPERM) && (refused = ReadRefused(path)))
    problem = std::move(*refused);
  else
    problem = CommonProblem(err);
  return WithKeptBeside(path, Sentence(Text::kReadLead, {cte::Words("arquivo", path)}, problem));
}

std::string WriteFailureText(const std::string& path, int err) {
  Problem problem;
  std::optional<Problem> refused;
  if (auto refusal = RefusalProblem(path, err))
    problem = std::move(*refusal);
  else if ((err == EACCES || err == EPERM) && (refused = WriteRefused(path)))
    problem = std::move(*refused);
  else if (err == ENOSPC)
    problem = Told(Text::kDiskFull, Text::kFreeSomeSpace);
  else if (err == EDQUOT)
    problem = Told(Text::kQuotaSpent, Text::kFreeSomeQuota);
  else if (err == EROFS)
    problem = ReadOnlyDiskProblem(ResolveLinks(path).empty() ? path : ResolveLinks(path));
  else if (err == EAGAIN)
    problem = Told(Text::kSwappedWhileWritten, Text::kWaitForTheOther);
  else if (err == EBUSY)
    problem = Told(Text::kAnotherIsWriting, Text::kWaitForTheOther);
  else if (err == EFBIG)
    // Its owner writes it over in place only where it has other names.
    problem = {Filled(Text::kTooLargeToWrite, {cte::Words("limite", SizeText(kDocumentSizeLimit))}),
               std::string(Row(CallerOwns(path) ? Text::kCheckOrLeaveOneName : Text::kCheckOrWriteInYours))};
  else if (err == EXDEV || err == EMLINK || err == EEXIST)
    problem = Told(Text::kFolderRefusedNewFile, Text::kWriteElsewhere);
  else
    problem = CommonProblem(err);
  // Written, though not all went well: never told as a write that did
  // nothing.
  const Text lead = err == kWrittenUnconfirmed ? Text::kWrittenLead : Text::kWriteLead;
  return WithKeptBeside(path, Sentence(lead, {cte::Words("arquivo", path)}, problem));
}

std::string FolderFailureText(const std::string& what, const std::string& path, int err) {
  const Problem problem = err == ENOTDIR ? Told(Text::kNotAFolder, Text::kCheckThePath) : CommonProblem(err);
  return Sentence(Text::kFolderLead, {cte::Words("qual", what), cte::Words("pasta", path)}, problem);
}

}  // namespace cte

namespace cte::replace {

std::string NotesText(const std::string& path, const Notes& notes) {
  std::string text;
  auto add = [&](Text key, std::initializer_list<TextValue> values) {
    text += (text.empty() ? "" : " ") + Filled(key, values);
  };
  if (!notes.keptAside.empty())
    add(Text::kToldKeptAside, {cte::Words("arquivo", path), cte::Words("lugar", notes.keptAside)});
  if (!notes.alreadyKeptAside.empty())
    add(Text::kToldAlreadyKeptAside, {cte::Words("arquivo", path), cte::Words("lugar", notes.alreadyKeptAside)});
  for (const std::string& left : notes.keptAsideLeft)
    add(Text::kToldKeptAsideLeft, {cte::Words("arquivo", path), cte::Words("lugar", left)});
  if (notes.namesLeft > 0) add(Text::kToldNamesLeft, {cte::Words("arquivo", path)});
  if (!notes.copyLeft.empty())
    add(Text::kToldCopyLeft, {cte::Words("arquivo", path), cte::Words("lugar", notes.copyLeft),
                              cte::Words("nem", notes.copyLeftUnread ? std::string(Row(Text::kNorCheck)) : "")});
  else if (notes.copyLeftUnseen)
    add(Text::kToldCopyUnseen, {cte::Words("arquivo", path)});
  if (std::string beside = KeptBesideText(path, notes.beside); !beside.empty())
    text += (text.empty() ? "" : " ") + beside;
  return text;
}

std::string KeptBesideText(const std::string& path, const KeptBeside& beside) {
  if (beside.files.empty()) return {};
  std::string list;
  for (const KeptAsideFile& file : beside.files) {
    std::string owner;
    if (file.owner == ::geteuid()) {
      owner = Row(Text::kKeptByCaller);
    } else {
      // The owner's login name, else his number.
      const std::string login = LoginName(file.owner);
      owner = Filled(Text::kKeptByUser,
                     {!login.empty() ? cte::Quoted("usuario", login)
                                     : cte::Words("usuario", Filled(Text::kUserNumbered,
                                                                    {cte::Words("numero", std::to_string(file.owner))}))});
    }
    const Text match = file.match == KeptAsideFile::kSame        ? Text::kKeptSame
                       : file.match == KeptAsideFile::kDifferent ? Text::kKeptDifferent
                                                                 : Text::kKeptUncompared;
    list += (list.empty() ? "" : "; ") +
            Filled(Text::kKeptBesideItem, {cte::Words("lugar", file.path), cte::Words("dono", std::move(owner)),
                                           cte::Words("confere", std::string(Row(match)))});
  }
  if (beside.more > 0)
    list += "; " + Filled(Text::kKeptBesideMore, {cte::Words("quantos", cte::Thousands(beside.more))});
  return Filled(Text::kToldKeptBeside, {cte::Words("arquivo", path), cte::Words("lista", std::move(list))});
}

}  // namespace cte::replace
