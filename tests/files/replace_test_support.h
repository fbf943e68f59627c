// What the tests of cte::ReplaceFileContents and its journal share: a
// scratch folder per test, calls made in a child process as another user,
// writers killed or paused at a step of theirs, and records and marks as a
// colleague who may write a document could forge them.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "tests/support/special_files.h"

namespace replace_test {

namespace fs = std::filesystem;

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

// Runs `work` in a child process; its answer (0 to 254), or -1 when the
// child did not end by itself.
inline int InChild(const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(work() & 0xff);
  int status = 0;
  cte::testing::Watchdog watchdog("a child process");
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// Makes this (child) process user `uid` of group `gid` with the
// supplementary `groups`; false when it cannot.
inline bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {}) {
  return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
         ::setresuid(uid, uid, uid) == 0;
}

// Runs `work` in a child process as user `uid` of group `gid` with the
// supplementary `groups`: InChild's answer, -1 too when the child could not
// become that user.
inline int AsUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& work) {
  return InChild([&] { return BecomeUser(uid, gid, groups) ? work() : 255; });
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
// `newHash`.
inline std::string ForgedRecord(const std::string& document, unsigned long long oldSize, const std::string& oldHash,
                                int copyNumber = 1, unsigned long long newSize = 6,
                                const std::string& newHash = Sha256Hex("<new/>")) {
  return "cte-journal 3 w " + std::string(32, 'a') + " " + std::to_string(oldSize) + " " + oldHash + " " +
         std::to_string(newSize) + " " + newHash + " " + std::to_string(copyNumber) + " - " +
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

// Runs a writer over `doc` in a child (as `uid`, named copies where
// `named`), stopped by SIGKILL at `step`, or by the file size limit
// `sizeLimit` inside its write where that is not 0. Its exit status.
inline int KilledWriter(const std::string& doc, const std::string& text, uid_t uid, cte::ReplaceStep step, bool named,
                 rlim_t sizeLimit = 0) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (uid != ::geteuid() && !BecomeUser(uid, uid)) ::_exit(1);
    cte::UseNamedTemporaryFilesForTesting(named);
    if (sizeLimit) {
      const rlimit limit{sizeLimit, sizeLimit}, noCore{0, 0};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::setrlimit(RLIMIT_CORE, &noCore);
    } else {
      cte::SetReplaceStepHookForTesting([step](cte::ReplaceStep s, const std::string&) {
        if (s == step) ::raise(SIGKILL);
      });
    }
    cte::ReplaceFileContents(doc, text);
    ::_exit(0);
  }
  int status = 0;
  cte::testing::Watchdog watchdog("a writer to be killed");
  ::waitpid(child, &status, 0);
  return status;
}

// A writer over `doc` in a child process (as `uid` with the supplementary
// `groups`, unless it is this user), stopped at `step` until Finish, which
// lets it go on and gives whether its write returned 0.
class PausedWriter {
 public:
  PausedWriter(const std::string& doc, const std::string& text, cte::ReplaceStep step, uid_t uid,
               const std::vector<gid_t>& groups = {}) {
    if (::pipe(paused_) != 0 || ::pipe(resume_) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      if (uid != ::geteuid() && !BecomeUser(uid, uid, groups)) ::_exit(1);
      cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep s, const std::string&) {
        if (s != step) return;
        char c = 0;
        if (::write(paused_[1], "p", 1) != 1 || ::read(resume_[0], &c, 1) != 1) ::_exit(3);
      });
      ::_exit(cte::ReplaceFileContents(doc, text) == 0 ? 0 : 2);
    }
    // The child's ends are the child's alone: a child that ends before its
    // step is seen at once (the read ends), not at the watchdog.
    for (int* end : {&paused_[1], &resume_[0]}) {
      ::close(*end);
      *end = -1;
    }
    char c = 0;
    cte::testing::Watchdog watchdog("a writer to pause");
    stopped_ = child_ > 0 && ::read(paused_[0], &c, 1) == 1;
  }
  ~PausedWriter() {
    if (child_ > 0 && !finished_) Finish();
    for (int fd : {paused_[0], paused_[1], resume_[0], resume_[1]})
      if (fd >= 0) ::close(fd);
  }
  // Whether it stopped at its step.
  bool Stopped() const { return stopped_; }
  bool Finish() {
    finished_ = true;
    if (::write(resume_[1], "r", 1) != 1) return false;
    int status = 0;
    cte::testing::Watchdog watchdog("the paused writer");
    ::waitpid(child_, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  int paused_[2] = {-1, -1}, resume_[2] = {-1, -1};
  pid_t child_ = -1;
  bool stopped_ = false, finished_ = false;
};

}  // namespace replace_test
