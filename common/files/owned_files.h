// Files a process keeps only while it runs (temporary files of a replace, the
// signing's copy of a document), named so that a later process can tell the
// leftovers of one that was killed from the files of one still running. The
// name carries a fixed tag no person types (a person's "cte~2024-10-filial.xml"
// must never pass for one), an owner mark, "<pid>-<start>-", then a part that
// makes it unique. <start> is the owner's start time: a later process given
// the same id has another, so its files are not mistaken for the dead one's.
//
// A process id means nothing in another PID namespace (a container sharing
// the folder may run another process under the same id, or none), so the
// owner also holds a lock on each such file while it uses it (HoldAsOwner),
// and a file is removed only when its mark says its owner ended and nobody
// holds its lock.
#pragma once

#include <functional>
#include <string>
#include <optional>
#include <string_view>

namespace cte {

// The calling process's owner mark, "<pid>-<start>-"; <start> is 0 where the
// system does not tell it (the process id alone then decides).
std::string OwnerMark();

// A number as the library writes it in its names, marks and records:
// decimal digits only (no sign, no blank), no leading zero.
std::optional<unsigned long long> DecimalNumber(std::string_view s);

// The owner mark `s` begins with: "<pid>-<start>-", both numbers written as
// OwnerMark writes them (decimal, no leading zero, the id not 0). "" when
// `s` does not begin with one.
std::string_view LeadingOwnerMark(std::string_view s);

// Whether the owner of `mark` ("<pid>-<start>-") has ended: no process has
// that id, or the one that has it started at another time. False for a text
// that is not a mark, and whenever the owner's state cannot be known (a live
// process of another user, which may not be signalled, is alive): a file is
// never taken from a live owner.
bool OwnerHasEnded(std::string_view mark);

// Takes the owner's lock on `fd`, a file this process has just made and
// keeps open for as long as it uses the file. For a file made without a name
// (O_TMPFILE), before it is linked, `path` is null: nobody else can have
// reached it. For a file made under `path`, a cleaner may have found it
// before the lock was taken: false then (the name no longer names the file,
// or the cleaner holds it and will remove it), and the caller closes it and
// makes another. Where the file system takes no locks, the mark alone
// protects the file, as it does in its owner's own PID namespace.
bool HoldAsOwner(int fd, const char* path = nullptr) noexcept;
// The same for a file made under `name` in the folder open as `folder`.
bool HoldAsOwner(int fd, int folder, const char* name) noexcept;

// What a tagged name tells: "<before><tag><owner mark><unique part><tail>".
struct TaggedName {
  std::string_view before;  // what comes before the tag
  std::string_view mark;    // "<pid>-<start>-"
};

// How the unique part of a kind of tagged name is written.
enum class UniquePart {
  kCount,             // a counter: decimal, no leading zero
  kSixLettersOrDigits // what mkstemps puts in place of "XXXXXX"
};

// The parts of `name` when it is exactly of the tagged form (the tag's last
// occurrence counts), else nothing is set and false is returned. The one
// reading of these names, for the cleaners and the owners alike; the caller
// checks what comes before the tag.
bool ParseTaggedName(std::string_view name, std::string_view tag, UniquePart unique, std::string_view tail,
                     TaggedName& out);

// Whether a lock error means the file system takes no locks at all (no lock
// manager behind a network file system), rather than a lock held by another.
bool LocksUnavailable(int err);

// Removes from `folder` each file whose name `markOf` accepts (it returns the
// owner mark cut from a name of exactly the caller's tagged form, "" for any
// other name), whose owner has ended (OwnerHasEnded) and which no process holds
// (HoldAsOwner): a file that cannot be opened to look is left, but for an
// empty one (its lock cannot be looked at, but it holds nothing). Never
// fails: what cannot be read or removed stays.
void RemoveFilesOfEndedOwners(const std::string& folder,
                              const std::function<std::string_view(std::string_view name)>& markOf) noexcept;
// The same for the folder open as `folder` (O_PATH will do).
void RemoveFilesOfEndedOwners(int folder,
                              const std::function<std::string_view(std::string_view name)>& markOf) noexcept;

}  // namespace cte
