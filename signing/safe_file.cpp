#include "signing/safe_file.h"

#include "common/files/file_replace.h"
#include "common/files/owned_files.h"
#include "common/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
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
  // The folder once: the cleaning, the hold and the removal go through it.
  dir_ = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) CannotWrite(folder + prefix + suffix);
  cte::RemoveFilesOfEndedOwners(dir_, [&](std::string_view name) -> std::string_view {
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
    if (fd_ < 0) {
      const int err = errno;
      ::close(dir_);
      errno = err;
      CannotWrite(folder + prefix + suffix);  // the name people know it by
    }
    path_ = buf.data();
    name_ = path_.substr(folder.size());
    if (cte::HoldAsOwner(fd_, dir_, name_.c_str())) return;
    // A cleaner in another PID namespace found it before it was held.
    ::close(fd_);
    fd_ = -1;
    if (attempt == 10) {
      ::close(dir_);
      errno = EEXIST;
      CannotWrite(folder + prefix + suffix);
    }
  }
}

OwnedFile::~OwnedFile() {
  // Removed while still held, so no cleaner can meet it half gone; through
  // the folder it was made in, and only while the name is still this file.
  struct stat named {}, held {};
  if (::fstatat(dir_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd_, &held) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino)
    ::unlinkat(dir_, name_.c_str(), 0);
  ::close(fd_);
  ::close(dir_);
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

std::string ReplaceContentsOrThrow(const std::string& path, const std::string& bytes) {
  std::string told;
  if (int err = cte::ReplaceFileContents(path, bytes, told)) throw WriteFailed(cte::WriteFailureText(path, err));
  return told;
}

}  // namespace polvenir
