// The one way the toolkit reads a file a caller names: only a regular file
// is read, and never more than a bound the caller sets. A folder, a FIFO, a
// device or a socket is refused at once, never waited on and never read, so
// a path such as a FIFO or /dev/zero cannot hold a call for good or fill
// memory. Symbolic links are followed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <sys/types.h>

namespace cte {

// The most a document or a message file may hold. Far above any real one
// (the authorities take messages of a few hundred KB), and the same bound as
// an answer from the authorities, which may be saved and read back.
inline constexpr std::size_t kDocumentSizeLimit = std::size_t{64} << 20;

// A bound as people read it: "64 MiB", "1 KiB", else in bytes.
std::string SizeText(std::size_t bytes);

// Why a file could not be read, in words a clerk reads, from the errno of
// ReadToEnd or ReadRegularFile (`limit` the bound that
// EFBIG passed): "Não foi possível ler o arquivo "<path>": <what is wrong>.
// <what to do>".
std::string ReadFailureText(const std::string& path, int err, std::size_t limit = kDocumentSizeLimit);

// The same for a file that could not be written (cte::ReplaceFileContents).
std::string WriteFailureText(const std::string& path, int err);

// The same for a folder that could not be opened or listed; `what` names it
// ("a pasta de certificados").
std::string FolderFailureText(const std::string& what, const std::string& path, int err);

// Appends what the descriptor holds to `bytes`, at most `limit` bytes. A
// file larger than that when looked at is refused unread; one that grows
// past it while read (or never ends, as some files of /proc) stops within a
// read of it. A read that would wait fails (EAGAIN): what came before it may
// be a part of the file. Returns 0, or EFBIG past the limit, or the errno of
// the read that failed (ENOMEM when memory runs out); nothing is appended
// on failure.
int ReadToEnd(int fd, std::string& bytes, std::size_t limit) noexcept;

// The whole regular file `path` names, in `bytes` (replaced; left empty on
// failure), at most `limit` bytes. Only a regular file is opened, and
// opening never waits; a read that would wait fails. A file a writer of this
// library is writing over in place is read once the writer is done (waited
// on for some seconds, then EBUSY); one whose writer was killed is settled
// first (cte::ReplaceFileContents) where the caller may write it, else read
// from the copy proven to hold its original; where neither the file nor a
// copy can be proven whole, kOriginalUnproven (kCopyUnreadable where the
// copy is there but closed to the caller). A file another program holds
// locked is read at once, and read again should it change meanwhile.
// Returns 0, or EISDIR for a folder, EINVAL for anything else that is not a
// regular file, EBUSY, a refusal of refusals.def, open's errno, or
// ReadToEnd's.
int ReadRegularFile(const std::string& path, std::string& bytes,
                    std::size_t limit = kDocumentSizeLimit) noexcept;

// For tests: runs between the look at the name and its opening, so that a
// test can put something else under the name there. Empty to remove it.
void SetBeforeOpenForTesting(std::function<void(const std::string& path)> hook);

// For tests: stands in for read(2) in ReadToEnd. Empty to remove it.
void SetReadForTesting(std::function<ssize_t(int fd, void* into, size_t most)> read);

}  // namespace cte
