// What the tests of cte::ReplaceFileContents and its journal share: a
// scratch folder per test, reads made as another user, and records and
// marks as a colleague who may write a document could forge them. Calls in
// a child process, as another user, and writers killed or paused at a step
// of theirs come from tests/support/other_processes.h.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/regular_file.h"
#include "tests/support/other_processes.h"
#include "tests/support/special_files.h"

namespace replace_test {

namespace fs = std::filesystem;
using cte::testing::AsUser;
using cte::testing::BecomeUser;
using cte::testing::InChild;
using cte::testing::KilledWriter;
using cte::testing::PausedWriter;
using cte::testing::Person;

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("file_replace_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    if (!onDisk_.empty()) fs::remove_all(onDisk_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  static ino_t Inode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
  }
  // Only the file itself is left in the folder: no temporary file behind.
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  // A folder whose file system keeps ACLs and user attributes: the test
  // folder, else one in /var/tmp (tmpfs keeps user attributes only from
  // Linux 6.6 on); not in the build tree, which the users the tests run as
  // may not reach.
  fs::path AttributesFolder() {
    const std::string probe = Path("probe");
    Write(probe, "");
    const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0 &&
                      std::system(("setfacl -m u:1001:r '" + probe + "' 2>/dev/null").c_str()) == 0;
    fs::remove(probe);
    if (kept) return dir_;
    onDisk_ = fs::path("/var/tmp") / dir_.filename();
    fs::remove_all(onDisk_);
    fs::create_directories(onDisk_);
    fs::permissions(onDisk_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return onDisk_;
  }

  fs::path dir_, onDisk_;
};

// The users and the group of an office: the owner of its documents, and a
// colleague of hers who may write them.
constexpr gid_t kOffice = 1010;
constexpr uid_t kOwner = 1001, kColleague = 1003;

// The journal's tests, in folders of their own owners and modes.
class JournalTest : public ReplaceFileTest {
 protected:
  // A folder of `owner` and `group` with `mode` under the attributes folder.
  std::string Folder(const std::string& name, uid_t owner, gid_t group, mode_t mode) {
    const fs::path folder = AttributesFolder() / name;
    fs::remove_all(folder);
    fs::create_directory(folder);
    EXPECT_EQ(::chown(folder.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
    return folder.string();
  }
  // A file holding `text`, of `owner` and `group`, with `mode`.
  static void Owned(const std::string& path, const std::string& text, uid_t owner, gid_t group, mode_t mode) {
    Write(path, text);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }
};

// How ReadAs tells a failed read's answer `err`.
inline std::string ErrorText(int err) { return "error " + std::to_string(err); }

// What `work` gives, run as `uid` (of his own group, with the supplementary
// `groups`) in a child process; "no answer" where the child failed.
inline std::string OutputAs(uid_t uid, const std::vector<gid_t>& groups, const std::function<std::string()>& work) {
  int answer[2];
  if (::pipe(answer) != 0) return "no pipe";
  const int got = AsUser(uid, uid, groups, [&] {
    ::close(answer[0]);
    const std::string out = work();
    return ::write(answer[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1;
  });
  ::close(answer[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  ::close(answer[0]);
  return got == 0 ? out : "no answer";
}

// What a read of `doc` as `uid` (of his own group, with the supplementary
// `groups`) gives: the bytes read, or ErrorText of its answer.
inline std::string ReadAs(uid_t uid, const std::string& doc, const std::vector<gid_t>& groups = {kOffice}) {
  return OutputAs(uid, groups, [&] {
    std::string bytes;
    const int err = cte::ReadRegularFile(doc, bytes);
    return err ? ErrorText(err) : bytes;
  });
}

// What `call` answers as `uid` (with the supplementary `groups`), and what
// it told: "<answer>|<told>".
inline std::string CallAs(uid_t uid, const std::function<int(std::string& told)>& call,
                          const std::vector<gid_t>& groups = {kOffice}) {
  return OutputAs(uid, groups, [&] {
    std::string told;
    const int answer = call(told);
    return std::to_string(answer) + "|" + told;
  });
}

// What a command prints.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << command;
  return out;
}
inline std::string Acl(const fs::path& file) { return Output("getfacl -n -p '" + file.string() + "'"); }
inline std::string Attributes(const fs::path& file) {
  return Output("getfattr -d -e hex -m '^(user|trusted)\\.' --absolute-names '" + file.string() + "'");
}

// The names in `folder` but `except`, sorted.
inline std::vector<std::string> NamesIn(const fs::path& folder, const std::vector<std::string>& except = {}) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (std::find(except.begin(), except.end(), name) == except.end()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the file carries the record of a write over it in progress.
inline bool HasRecord(const std::string& path) {
  return ::lgetxattr(path.c_str(), "user.cte.journal", nullptr, 0) >= 0;
}

// The SHA-256 of `bytes` in hex, as the journal writes it.
inline std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// A record as a colleague who may write the document could set it: the
// document written through `document`, its copy the `copyNumber`-th name
// made from that name ("<name>.original"), of an original of `oldSize`
// bytes hashing to `oldHash`, and a new text of `newSize` bytes hashing to
// `newHash`; a write over an original (`kind` "w") or over a text kept
// aside ("u"), whose copy had the hidden name with `hiddenTail` ("-" for
// none).
inline std::string ForgedRecord(const std::string& document, unsigned long long oldSize, const std::string& oldHash,
                                int copyNumber = 1, unsigned long long newSize = 6,
                                const std::string& newHash = Sha256Hex("<new/>"), const std::string& kind = "w",
                                const std::string& hiddenTail = "-") {
  return "cte-journal 3 " + kind + " " + std::string(32, 'a') + " " + std::to_string(oldSize) + " " + oldHash + " " +
         std::to_string(newSize) + " " + newHash + " " + std::to_string(copyNumber) + " " + hiddenTail + " " +
         std::to_string(document.size()) + "\n" + document;
}

// The mark the writer of ForgedRecord's write would put on its copy of the
// file `file`.
inline std::string ForgedMark(const std::string& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return "cte-copy 3 " + std::string(32, 'a') + " " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

// Sets the attribute `name` to `value` on the file `path`; whether it could.
inline bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
  return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

}  // namespace replace_test
