// What a replace keeps of a file: its access ACL and extended attributes;
// and who may read the copy of a file written over.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/files/file_replace_parts.h"

namespace cte::replace {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The attributes a replace carries over: the access ACL, the user's own
// ("user.", but for the journal's own marks) and, for root, the
// trusted ones. "security." ones are the system's: labels the policy gives a
// new file, capabilities and integrity hashes that must not outlive the
// contents they were given for.
bool CarriedOver(std::string_view name) {
  if (name == kRecordAttribute || name == kCopyMarkAttribute || name == kKeepAsideAttribute) return false;
  // A note of a kept-aside text that documents saved by older builds may
  // carry: kept-aside texts are told from the folder's names, so it would
  // only outlive what it told.
  if (name == "user.cte.kept-note") return false;
  return name == kAccessAcl || name.starts_with("user.") || name.starts_with("trusted.");
}

// An access ACL as the kernel keeps it in its attribute: a version, then
// entries of tag, permissions and id, little-endian, sorted by tag and id.
struct AclEntry {
  uint16_t tag, perm;
  uint32_t id;
};
constexpr uint32_t kAclVersion = 2;
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;
constexpr uint16_t kRead = 4, kReadWrite = 6;

bool ParseAcl(const std::string& bytes, std::vector<AclEntry>& out) {
  if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0) return false;
  uint32_t version;
  std::memcpy(&version, bytes.data(), 4);
  if (version != kAclVersion) return false;
  for (size_t at = 4; at < bytes.size(); at += 8) {
    AclEntry e;
    std::memcpy(&e.tag, bytes.data() + at, 2);
    std::memcpy(&e.perm, bytes.data() + at + 2, 2);
    std::memcpy(&e.id, bytes.data() + at + 4, 4);
    out.push_back(e);
  }
  return true;
}

std::string AclBytes(std::vector<AclEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const AclEntry& a, const AclEntry& b) { return a.tag != b.tag ? a.tag < b.tag : a.id < b.id; });
  std::string bytes(4 + 8 * entries.size(), '\0');
  std::memcpy(bytes.data(), &kAclVersion, 4);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::memcpy(bytes.data() + 4 + 8 * i, &entries[i].tag, 2);
    std::memcpy(bytes.data() + 4 + 8 * i + 2, &entries[i].perm, 2);
    std::memcpy(bytes.data() + 4 + 8 * i + 4, &entries[i].id, 4);
  }
  return bytes;
}

// Gives the new file `fd` the mode `mode`. A disk that keeps no modes (FAT
// or exFAT through FUSE: ENOSYS, EOPNOTSUPP) shows every file one mode, the
// document's too, so nothing is lost or opened without it; one that refuses
// to change this one (EPERM, where it keeps no owners and calls the new file
// another's) loses nothing where the mode is already the one asked for.
// Returns 0 or the errno of the change.
int SetMode(int fd, mode_t mode) {
  if (::fchmod(fd, mode) == 0) return 0;
  const int err = errno;
  if (files::NotSupportedHere(err)) return 0;
  struct stat now {};
  if (err == EPERM && ::fstat(fd, &now) == 0 && (now.st_mode & 07777) == mode) return 0;
  return err;
}

// Takes the access ACL off the new file `fd`, where it has one: a disk that
// keeps no ACL answers a removal with EPERM where it calls the file
// another's, though there is nothing to remove. Returns 0 or the errno of
// the removal.
int RemoveAccessAcl(int fd) {
  if (::fgetxattr(fd, kAccessAcl, nullptr, 0) < 0 && (errno == ENODATA || files::NotSupportedHere(errno))) return 0;
  if (::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && !files::NotSupportedHere(errno)) return errno;
  return 0;
}

}  // namespace

namespace {

// The attributes a replace carries over of the file `fd`, or of the file
// `path` names (not a link) where `fd` is -1, in `out`. Returns 0, or the
// errno of the read that failed.
int ReadCarriedOver(int fd, const std::string& path, std::vector<Attribute>& out) {
  auto list = [&](char* into, size_t size) {
    return fd >= 0 ? ::flistxattr(fd, into, size) : ::llistxattr(path.c_str(), into, size);
  };
  auto get = [&](const std::string& name, void* into, size_t size) {
    return fd >= 0 ? ::fgetxattr(fd, name.c_str(), into, size) : ::lgetxattr(path.c_str(), name.c_str(), into, size);
  };
  std::string names;
  for (;;) {  // sized, then read; another size when they changed in between
    ssize_t n = list(nullptr, 0);
    if (n < 0) return files::NotSupportedHere(errno) ? 0 : errno;
    names.resize(static_cast<size_t>(n));
    n = list(names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<size_t>(n));
      break;
    }
    if (errno != ERANGE) return errno;
  }
  out.clear();
  for (size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (!CarriedOver(name)) continue;
    Attribute a{name, {}};
    for (;;) {
      ssize_t n = get(name, nullptr, 0);
      if (n >= 0) {
        a.value.resize(static_cast<size_t>(n));
        n = get(name, a.value.data(), a.value.size());
      }
      if (n >= 0) {
        a.value.resize(static_cast<size_t>(n));
        out.push_back(std::move(a));
        break;
      }
      if (errno == ENODATA) break;  // removed meanwhile
      if (errno != ERANGE) return errno;
    }
  }
  return 0;
}

// The same for the owner's own file `path` with his read bit off, whose
// user attributes the kernel shows only to whoever may read the file: the
// bit is turned on through the file itself for as long as they are read,
// then off again, so the file keeps its mode and every attribute goes over.
// Nobody else's access changes meanwhile. Returns 0, or `refused` where it
// is not such a file or its bit cannot be turned on.
int ReadCarriedOverAsOwner(const std::string& path, std::vector<Attribute>& out, int refused) {
  struct stat named {}, opened {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid() ||
      (named.st_mode & S_IRUSR) || !(named.st_mode & S_IWUSR))
    return refused;
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0 || ::fstat(fd.fd, &opened) != 0 || !SameFile(opened, named)) return refused;
  const mode_t mode = opened.st_mode & 07777;
  if (::fchmod(fd.fd, mode | S_IRUSR) != 0) return refused;
  const int err = ReadCarriedOver(fd.fd, path, out);
  if (::fchmod(fd.fd, mode) != 0) return errno;
  return err;
}

}  // namespace

int ReadAttributes(const std::string& path, std::vector<Attribute>& out) {
  const int err = ReadCarriedOver(-1, path, out);
  if (err == EACCES && ::geteuid() != 0) return ReadCarriedOverAsOwner(path, out, err);
  return err;
}

// The access ACL goes on last: it holds the mode's bits (the group's are its
// mask), so it goes on after the mode, which would otherwise rewrite the
// mask. A new file may have taken an ACL from the folder's default one; it
// goes when the old file had none. A file whose ACL cannot be kept is not
// replaced.
int WriteAttributes(int fd, const std::vector<Attribute>& attributes, mode_t mode) {
  const Attribute* acl = nullptr;
  for (const auto& a : attributes) {
    if (a.name == kAccessAcl) {
      acl = &a;
      continue;
    }
    // Before the mode: the owner may need to write them.
    if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0) return errno;
  }
  if (int err = SetMode(fd, mode)) return err;
  if (acl) return ::fsetxattr(fd, kAccessAcl, acl->value.data(), acl->value.size(), 0) == 0 ? 0 : errno;
  return RemoveAccessAcl(fd);
}

bool OthersMayWrite(int fd, const struct stat& st) {
  if (st.st_mode & 0022) return true;
  std::string acl(256, '\0');
  ssize_t n;
  for (;;) {
    n = ::fgetxattr(fd, kAccessAcl, acl.data(), acl.size());
    if (n >= 0 || errno != ERANGE || acl.size() > 65536) break;
    acl.resize(acl.size() * 4);
  }
  if (n < 0) return !(errno == ENODATA || files::NotSupportedHere(errno));
  acl.resize(static_cast<size_t>(n));
  std::vector<AclEntry> entries;
  if (!ParseAcl(acl, entries)) return true;
  // Strictly: an entry that would grant writing but for the mask counts.
  return std::any_of(entries.begin(), entries.end(),
                     [](const AclEntry& e) { return e.tag != kUserObj && e.tag != kMask && (e.perm & 2) != 0; });
}

// The copy holds what the file held, so whoever may read the file may read
// it, and no one else: the file's group where the writer may give it (else
// the writer's group reads nothing), the read bits of the mode and of each
// ACL entry, never a write bit but the writer's own; and its owner, where
// the writer is someone else, by a named entry (root gives the copy to the
// owner instead). The writer keeps reading and writing it: it is the
// writer's to put back and remove. Where the file system keeps no ACL, the
// file's owner reads it only through the group or other bits; where it
// keeps no modes, it shows the copy as it shows the file.
int OpenCopyToTheFilesReaders(int copy, int file, const struct stat& st) {
  const uid_t euid = ::geteuid();
  struct stat made {};
  if (::fstat(copy, &made) != 0) return errno;
  bool groupGiven = made.st_gid == st.st_gid;
  // Root gives the copy to the file's owner, where it may (not root of a
  // user namespace that does not map the owner). A disk that keeps no
  // owners (FAT through FUSE) shows it as the owner's already.
  const bool ownerIsWriter = euid == st.st_uid || made.st_uid == st.st_uid ||
                             (euid == 0 && ::fchown(copy, st.st_uid, st.st_gid) == 0);
  if (ownerIsWriter && euid == 0) groupGiven = true;
  if (!groupGiven) groupGiven = ::fchown(copy, static_cast<uid_t>(-1), st.st_gid) == 0;
  const mode_t mode = 0600 | (st.st_mode & 0004) | (groupGiven ? st.st_mode & 0040 : 0);
  // What the copy took from its folder's default ACL goes: its readers are
  // the file's. Made 0600, those entries let nobody in meanwhile.
  if (int err = RemoveAccessAcl(copy)) return err;
  auto modeAlone = [&] { return SetMode(copy, mode); };

  std::string acl(256, '\0');
  ssize_t n;
  for (;;) {
    n = ::fgetxattr(file, kAccessAcl, acl.data(), acl.size());
    if (n >= 0 || errno != ERANGE) break;
    acl.resize(acl.size() * 4);
  }
  std::vector<AclEntry> entries;
  if (n >= 0) {
    acl.resize(static_cast<size_t>(n));
    if (!ParseAcl(acl, entries)) return EINVAL;
  } else if (errno != ENODATA) {
    return files::NotSupportedHere(errno) ? modeAlone() : errno;
  }
  if (entries.empty() && ownerIsWriter && (groupGiven || !(st.st_mode & 0040))) return modeAlone();  // the mode says it all
  uint16_t mask = 7;
  for (const auto& e : entries)
    if (e.tag == kMask) mask = e.perm;
  std::vector<AclEntry> made_entries;
  bool hasMask = false;
  for (const auto& e : entries) {
    switch (e.tag) {
      case kUserObj:
        break;  // the writer's, added below
      case kUser:
        if (ownerIsWriter || e.id != st.st_uid) made_entries.push_back({kUser, uint16_t(e.perm & mask & kRead), e.id});
        break;
      case kGroupObj:
        made_entries.push_back({kGroupObj, uint16_t(groupGiven ? e.perm & mask & kRead : 0), kNoId});
        break;
      case kGroup:
        made_entries.push_back({kGroup, uint16_t(e.perm & mask & kRead), e.id});
        break;
      case kMask:
        hasMask = true;
        break;
      case kOther:
        made_entries.push_back({kOther, uint16_t(e.perm & kRead), kNoId});
        break;
    }
  }
  if (entries.empty()) {
    made_entries.push_back({kGroupObj, uint16_t(groupGiven && (st.st_mode & 0040) ? kRead : 0), kNoId});
    made_entries.push_back({kOther, uint16_t(st.st_mode & 0004 ? kRead : 0), kNoId});
  }
  made_entries.push_back({kUserObj, kReadWrite, kNoId});
  if (!ownerIsWriter) made_entries.push_back({kUser, kRead, st.st_uid});
  // The file's group reads it by a named entry where the copy could not
  // be given the group.
  bool namedGroup = false;
  if (!groupGiven) {
    uint16_t groupRead = (st.st_mode & 0040) ? kRead : 0;
    for (const auto& e : entries)
      if (e.tag == kGroupObj) groupRead = e.perm & mask & kRead;
    namedGroup = groupRead != 0;
    if (namedGroup) made_entries.push_back({kGroup, groupRead, st.st_gid});
  }
  if (hasMask || !ownerIsWriter || namedGroup) made_entries.push_back({kMask, kRead, kNoId});
  // The ACL alone sets the mode's bits too, in one step: the group bits of
  // a mode set first would let in, until the ACL came, whom it denies.
  const std::string bytes = AclBytes(made_entries);
  if (::fsetxattr(copy, kAccessAcl, bytes.data(), bytes.size(), 0) == 0) return 0;
  // EINVAL: an id the file system or the user namespace cannot hold; the
  // mode's bits then tell who reads it.
  return files::NotSupportedHere(errno) || errno == EINVAL ? modeAlone() : errno;
}

}  // namespace cte::replace
