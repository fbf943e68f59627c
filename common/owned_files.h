// Files a process keeps only while it runs (temporary files of a replace, the
// signing's copy of a document), named so that a later process can tell the
// leftovers of one that was killed from the files of one still running. The
// name carries an owner mark, "<pid>-<start>-", then letters and digits that
// make it unique. <start> is the owner's start time: a later process given
// the same id has another, so its files are not mistaken for the dead one's.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cte {

// The calling process's owner mark, "<pid>-<start>-"; <start> is 0 where the
// system does not tell it (the process id alone then decides).
std::string OwnerMark();

// Whether the owner of a marked part, "<pid>-<start>-<letters and digits>",
// has ended: no process has that id, or the one that has it started at
// another time. Also reads "<pid>-<digits>", the form written before the
// start time was added. False for a part of another form, and whenever the
// owner's state cannot be known: a file is never taken from a live owner.
bool OwnerHasEnded(std::string_view markedPart);

// Removes from `folder` each file whose marked part, as `markedPartOf` cuts
// it from the file's name ("" for a name that is not the caller's), names an
// owner that has ended. Never fails: what cannot be read or removed stays.
void RemoveFilesOfEndedOwners(const std::string& folder,
                              const std::function<std::string_view(std::string_view name)>& markedPartOf) noexcept;

}  // namespace cte
