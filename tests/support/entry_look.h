// What a test compares of a name before and after a call that must leave it
// alone: the entry itself (inode, owner, mode) and what it holds.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace cte::testing {

struct Look {
  ino_t ino = 0;
  uid_t uid = 0;
  mode_t mode = 0;
  std::string bytes;  // a file's bytes, a link's target
  bool operator==(const Look&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Look& l) {
    return out << "inode " << l.ino << ", owner " << l.uid << ", mode " << std::oct << l.mode << std::dec << ", \""
               << l.bytes << "\"";
  }
};

// The name `path` itself (a link is not followed); an empty Look where
// nothing has that name.
inline Look LookAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  Look look{st.st_ino, st.st_uid, st.st_mode, {}};
  if (S_ISLNK(st.st_mode)) {
    look.bytes = std::filesystem::read_symlink(path).string();
  } else {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    look.bytes = s.str();
  }
  return look;
}

}  // namespace cte::testing
