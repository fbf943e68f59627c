#include "common/files/path_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "common/files/file_replace_parts.h"

namespace cte {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path

using replace::FolderOf;
using replace::JoinPath;

// Puts the names of `path` ahead of those still to walk (`todo` is walked
// from its back). Empty names and "." go.
void PushNames(std::string_view path, std::vector<std::string>& todo) {
  std::vector<std::string> names;
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(at, end - at);
    if (!name.empty() && name != ".") names.emplace_back(name);
    at = end + 1;
  }
  todo.insert(todo.end(), names.rbegin(), names.rend());
}

}  // namespace

bool IsOpenStickyFolder(const struct stat& folder) {
  return S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWOTH | S_IWGRP));
}

bool IsStrangersEntry(const std::string& folder, uid_t owner) {
  if (owner == ::geteuid()) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  return IsOpenStickyFolder(st) && st.st_uid != owner;
}

int CheckWritable(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (IsStrangersEntry(FolderOf(path), st.st_uid)) return kStrangersEntry;
  if (::geteuid() == 0) return (st.st_mode & 0222) ? 0 : EACCES;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int ResolveLinksForWriting(const std::string& path, std::string& target) {
  if (path.empty()) return ENOENT;
  // Walked name by name: a link anywhere in the path, a folder's as much as
  // the file's, is looked at before it is followed. `done` holds no link, so
  // ".." after it is its text's parent.
  std::string done = path.starts_with('/') ? "/" : "";
  std::vector<std::string> todo;
  PushNames(path, todo);
  for (int hops = 0; !todo.empty();) {
    std::string name = std::move(todo.back());
    todo.pop_back();
    if (name == "..") {
      const size_t slash = done.rfind('/');
      const std::string_view last = slash == std::string::npos ? std::string_view(done) : std::string_view(done).substr(slash + 1);
      if (done == "/") continue;
      if (done.empty() || last == "..")
        done = JoinPath(done, "..");
      else
        done = slash == std::string::npos ? "" : slash == 0 ? "/" : done.substr(0, slash);
      continue;
    }
    const std::string here = JoinPath(done, name);
    struct stat st {};
    if (::lstat(here.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      // Nothing more to follow: the rest names what is to be made, or fails
      // by itself when it is used.
      target = here;
      while (!todo.empty()) {
        target = JoinPath(target, todo.back());
        todo.pop_back();
      }
      if (path.ends_with('/')) target += '/';
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (!todo.empty() && !S_ISDIR(st.st_mode)) return ENOTDIR;
      done = here;
      continue;
    }
    if (++hops > kMaxLinks) return ELOOP;
    if (IsStrangersEntry(done.empty() ? "." : done, st.st_uid)) return kStrangersEntry;
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(here.c_str(), to.data(), to.size());
    if (n < 0) return errno;
    if (n == 0) return ENOENT;
    to.resize(static_cast<size_t>(n));
    if (to.starts_with('/')) done.assign(1, '/');
    PushNames(to, todo);
  }
  target = done.empty() ? "." : done;
  if (path.ends_with('/') && !target.ends_with('/')) target += '/';
  return 0;
}

std::string ResolveLinks(const std::string& path) {
  std::string target;
  if (int err = ResolveLinksForWriting(path, target)) {
    errno = err == kStrangersEntry ? EACCES : err;  // the kernel's answer to such a link
    return {};
  }
  return target;
}

int LookAtWriteTarget(const std::string& path, std::string& target, bool& exists, struct stat& st) {
  if (int err = ResolveLinksForWriting(path, target)) return err;
  exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return errno;
  return exists ? CheckWritable(target, st) : 0;
}

}  // namespace cte
