#include "signing/safe_file.h"

#include "common/files/file_replace.h"
#include "common/files/owned_files.h"
#include "common/files/regular_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace polvenir {

namespace {

// The copy could not be made or used: in the clerk's words, errno's reason.
[[noreturn]] void CannotWrite(const std::string& path) { throw WriteFailed(cte::WriteFailureText(path, errno)); }
[[noreturn]] void CannotRead(const std::string& path, int err) {
  throw WriteFailed(cte::ReadFailureText(path, err));
}

// What mkstemps puts in place of "XXXXXX".
constexpr size_t kUniqueLength = 6;

}  // namespace

OwnedFile::OwnedFile(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  // Only names of exactly the form made below, tag and all: a host's own
  // files that only look alike ("cte~2024-10-filial.xml") are not ours.
  const std::string tagged = prefix + std::string(kOwnedFileTag);
  cte::RemoveFilesOfEndedOwners(folder, [&](std::string_view name) -> std::string_view {
    cte::TaggedName parts;
    if (!cte::ParseTaggedName(name, kOwnedFileTag, cte::UniquePart::kSixLettersOrDigits, suffix, parts) ||
        parts.before != prefix)
      return {};
    return parts.mark;
  });
  for (int attempt = 0;; ++attempt) {
    std::string pattern = folder + tagged + cte::OwnerMark() + std::string(kUniqueLength, 'X') + suffix;
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd_ = ::mkstemps(buf.data(), static_cast<int>(suffix.size()));  // mode 0600
    if (fd_ < 0) CannotWrite(folder + prefix + suffix);  // the name people know it by
    path_ = buf.data();
    if (cte::HoldAsOwner(fd_, path_.c_str())) return;
    // A cleaner in another PID namespace found it before it was held.
    ::close(fd_);
    fd_ = -1;
    if (attempt == 10) {
      errno = EEXIST;
      CannotWrite(folder + prefix + suffix);
    }
  }
}

OwnedFile::~OwnedFile() {
  // Removed while still held: no cleaner can meet it half gone.
  ::unlink(path_.c_str());
  ::close(fd_);
}

void OwnedFile::Write(std::string_view bytes) {
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0 || !cte::WriteAll(fd_, bytes))
    CannotWrite(path_);
}

std::string OwnedFile::Read() const {
  std::string bytes;
  if (::lseek(fd_, 0, SEEK_SET) != 0) CannotRead(path_, errno);
  if (int err = cte::ReadToEnd(fd_, bytes, cte::kDocumentSizeLimit)) CannotRead(path_, err);
  return bytes;
}

void ReplaceContentsOrThrow(const std::string& path, const std::string& bytes) {
  if (int err = cte::ReplaceFileContents(path, bytes)) throw WriteFailed(cte::WriteFailureText(path, err));
}

}  // namespace polvenir
