#include "signing/safe_file.h"

#include "common/file_replace.h"
#include "common/owned_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace polvenir {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " \"" + path + "\": " + std::strerror(errno));
}

}  // namespace

std::string CreateOwnedFile(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  cte::RemoveFilesOfEndedOwners(folder, [&](std::string_view name) -> std::string_view {
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
      return {};
    return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  });
  std::string pattern = folder + prefix + cte::OwnerMark() + "XXXXXX" + suffix;
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));  // mode 0600
  if (fd < 0) Fail("Cannot create file", pattern);
  ::close(fd);
  return std::string(buf.data());
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  if (int err = cte::ReplaceFileContents(path, bytes)) {
    errno = err;
    Fail("Cannot write file", path);
  }
}

}  // namespace polvenir
