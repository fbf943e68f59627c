#include "common/files/failure_texts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "common/files/file_replace_parts.h"
#include "common/files/path_rules.h"
#include "common/text/no_row_twice.h"
#include "common/text/quoted_text.h"

namespace cte {

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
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
  if (may.remove) (first.empty() ? first : second) = Row(Text::kWayPutBackup);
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
  std::string copy, folder;
  if (names(texts, "copia") || names(texts, "devolva")) copy = InterruptedWriteCopy(path);
  if (names(texts, "pasta")) folder = replace::FolderOf(target.empty() ? path : target);
  auto fill = [&](std::string_view text, std::string waysFilled) {
    return FilledText(
        text, {cte::Words("copia", copy.empty() ? std::string(Row(Text::kBesideIt))
                                                : Filled(Text::kAtPlace, {cte::Words("lugar", copy)})),
               // Putting a copy back is a way out only where its place is known.
               cte::Words("devolva", copy.empty() ? "" : std::string(Row(Text::kPutTheCopyBack))),
               cte::Words("de-lado", aside.empty() ? std::string(Row(Text::kBesideIt))
                                                   : Filled(Text::kBesideItAt, {cte::Words("lugar", aside)})),
               cte::Words("pasta", "\"" + folder + "\""), cte::Words("guardadas", std::to_string(kMaxKeptAside)),
               cte::Words("nome", replace::NameOf(target.empty() ? path : target)),
               cte::Words("saidas", std::move(waysFilled))});
  };
  // The ways out name places too: filled first, and put in as they are.
  return Problem{fill(refusal->wrong, ""), fill(todo, fill(ways, ""))};
}

// "<lead><what went wrong>. <what to do>", the lead filled with `values`.
std::string Sentence(Text lead, std::initializer_list<TextValue> values, const Problem& problem) {
  return Filled(lead, values) + problem.first + ". " + problem.second;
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
  return Sentence(Text::kReadLead, {cte::Words("arquivo", path)}, problem);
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
    problem = Told(Text::kReadOnlyDisk, Text::kWriteElsewhere);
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
  return Sentence(Text::kWriteLead, {cte::Words("arquivo", path)}, problem);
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
  if (!notes.keptAsideBefore.empty())
    add(Text::kToldKeptAsideBefore,
        {cte::Words("arquivo", path), cte::Words("lugar", notes.keptAsideBefore),
         cte::Words("quem", std::string(Row(notes.keptAsideBeforeTheirs ? Text::kKeptAsideTheirs
                                                                           : Text::kKeptAsideYours)))});
  if (notes.namesLeft > 0) add(Text::kToldNamesLeft, {cte::Words("arquivo", path)});
  if (!notes.copyLeft.empty())
    add(Text::kToldCopyLeft, {cte::Words("arquivo", path), cte::Words("lugar", notes.copyLeft),
                              cte::Words("nem", notes.copyLeftUnread ? std::string(Row(Text::kNorCheck)) : "")});
  else if (notes.copyLeftUnseen)
    add(Text::kToldCopyUnseen, {cte::Words("arquivo", path)});
  return text;
}

}  // namespace cte::replace
