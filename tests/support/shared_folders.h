// The folders of an office's shared drive, for tests that write as other
// users (as root): one open to every user, and in it one of group 1002
// whose new files take that group (set-group-id).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace cte::testing {

struct SharedFolders {
  std::string open, setGroupId;
};

// Makes both under `base`; false when one cannot be made or given its owner
// and mode.
inline bool MakeSharedFolders(const std::string& base, SharedFolders& out) {
  out.open = base + "/shared";
  out.setGroupId = out.open + "/set-gid";
  std::error_code ec;
  std::filesystem::create_directories(out.setGroupId, ec);
  return !ec && ::chmod(out.open.c_str(), 0777) == 0 && ::chown(out.setGroupId.c_str(), 0, 1002) == 0 &&
         ::chmod(out.setGroupId.c_str(), 02777) == 0;
}

}  // namespace cte::testing
