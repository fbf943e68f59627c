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

#include "common/files/document_size.h"
#include "common/files/failure_texts.h"

namespace cte {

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
// The same, with what the caller is to be told though the read succeeded
// in `told` (the clerk's words; "" for nothing): a broken write settled
// whose copy stays, not the caller's to remove, and the files under the
// document's kept-aside names ("<name>.interrompido", "-2"...), each
// compared with what was read.
int ReadRegularFile(const std::string& path, std::string& bytes, std::size_t limit, std::string& told) noexcept;

// For tests: runs between the look at the name and its opening, so that a
// test can put something else under the name there. Empty to remove it.
void SetBeforeOpenForTesting(std::function<void(const std::string& path)> hook);

// For tests: stands in for read(2) in ReadToEnd. Empty to remove it.
void SetReadForTesting(std::function<ssize_t(int fd, void* into, size_t most)> read);

}  // namespace cte
