#include "common/file_replace.h"
#include "common/owned_files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
// The attribute whose setting fails, as on a file system out of room for it.
std::atomic<const char*> refusedAttribute{nullptr};
}  // namespace

// Stands in for the C library's: the replace's calls reach it.
extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept {
  const char* refused = refusedAttribute.load();
  if (refused && std::strcmp(name, refused) == 0) {
    errno = ENOSPC;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsetxattr, fd, name, value, size, flags));
}

namespace {

namespace fs = std::filesystem;

// Field 22 of a /proc/<pid>/stat file, the process's start time, read here
// on its own. The command name (field 2) may hold blanks and parentheses.
std::string StartTimeField(const std::string& statPath) {
  std::ifstream in(statPath);
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return "";
  std::istringstream fields(stat.substr(paren + 1));
  std::string field;
  for (int n = 3; fields >> field; ++n)
    if (n == 22) return field;
  return "";
}

// The id of a process that has ended: a child already reaped.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("file_replace_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    if (!inBuildTree_.empty()) fs::remove_all(inBuildTree_);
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
  // Only the file itself is left in the folder: no temporary file behind.
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  // A folder whose file system keeps ACLs and user attributes: the test
  // folder, else one in the build tree (tmpfs keeps user attributes only
  // from Linux 6.6 on).
  fs::path AttributesFolder() {
    const std::string probe = Path("probe");
    Write(probe, "");
    const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0 &&
                      std::system(("setfacl -m u:1001:r '" + probe + "' 2>/dev/null").c_str()) == 0;
    fs::remove(probe);
    if (kept) return dir_;
    inBuildTree_ = fs::current_path() / dir_.filename();
    fs::remove_all(inBuildTree_);
    fs::create_directories(inBuildTree_);
    return inBuildTree_;
  }

  fs::path dir_, inBuildTree_;
};

// What a command prints.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << command;
  return out;
}
std::string Acl(const fs::path& file) { return Output("getfacl -n -p '" + file.string() + "'"); }
std::string Attributes(const fs::path& file) {
  return Output("getfattr -d -e hex -m '^(user|trusted)\\.' --absolute-names '" + file.string() + "'");
}

TEST_F(ReplaceFileTest, CreatesANewFileWithTheUsualMode) {
  mode_t mask = ::umask(022);
  EXPECT_EQ(cte::ReplaceFileContents(Path("new.xml"), "<a/>"), 0);
  ::umask(mask);
  EXPECT_EQ(Read(Path("new.xml")), "<a/>");
  EXPECT_EQ(Mode(Path("new.xml")), 0644u);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFileTest, KeepsTheModeOfAClosedFile) {
  Write(Path("doc.xml"), "old");
  ::chmod(Path("doc.xml").c_str(), 0600);
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0);
  EXPECT_EQ(Read(Path("doc.xml")), "new");
  EXPECT_EQ(Mode(Path("doc.xml")), 0600u);
  EXPECT_EQ(Entries(), 1u);
}

// The whole mode is kept, set-id bits too: a change of owner made after the
// mode was set would clear them (04755 would come back 0755).
TEST_F(ReplaceFileTest, KeepsSetUserAndSetGroupIdBits) {
  for (mode_t mode : {04755, 02755, 06750, 04700}) {
    Write(Path("prog"), "old");
    ASSERT_EQ(::chmod(Path("prog").c_str(), mode), 0);
    ASSERT_EQ(Mode(Path("prog")), mode) << std::oct << mode;
    EXPECT_EQ(cte::ReplaceFileContents(Path("prog"), "new"), 0) << std::oct << mode;
    EXPECT_EQ(Read(Path("prog")), "new") << std::oct << mode;
    EXPECT_EQ(Mode(Path("prog")), mode) << std::oct << "want " << mode << ", got " << Mode(Path("prog"));
    fs::remove(Path("prog"));
  }
}

TEST_F(ReplaceFileTest, RefusesAReadOnlyFileAndLeavesItAsItWas) {
  Write(Path("doc.xml"), "old");
  ::chmod(Path("doc.xml").c_str(), 0444);
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), EACCES);
  EXPECT_EQ(Read(Path("doc.xml")), "old");
  EXPECT_EQ(Mode(Path("doc.xml")), 0444u);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFileTest, WritesTheFileALinkNamesAndKeepsTheLink) {
  fs::create_directories(dir_ / "real");
  Write(Path("real/doc.xml"), "old");
  fs::create_symlink("real/doc.xml", dir_ / "link.xml");       // relative
  fs::create_symlink(dir_ / "link.xml", dir_ / "link2.xml");  // a link to a link
  EXPECT_EQ(cte::ReplaceFileContents(Path("link2.xml"), "new"), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.xml"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link2.xml"));
  EXPECT_EQ(Read(Path("real/doc.xml")), "new");
}

TEST_F(ReplaceFileTest, ADanglingLinkCreatesTheFileItNames) {
  fs::create_symlink("target.xml", dir_ / "link.xml");
  EXPECT_EQ(cte::ReplaceFileContents(Path("link.xml"), "new"), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.xml"));
  EXPECT_EQ(Read(Path("target.xml")), "new");
}

TEST_F(ReplaceFileTest, RefusesWhatIsNotARegularFile) {
  fs::create_directories(dir_ / "folder");
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_symlink("loop", dir_ / "loop");
  EXPECT_EQ(cte::ReplaceFileContents(Path("folder"), "x"), EISDIR);
  EXPECT_EQ(cte::ReplaceFileContents(Path("fifo"), "x"), EINVAL);
  EXPECT_EQ(cte::ReplaceFileContents(Path("loop"), "x"), ELOOP);
  EXPECT_EQ(cte::ReplaceFileContents(Path("missing/doc.xml"), "x"), ENOENT);
}

TEST_F(ReplaceFileTest, RemovesWhatAKilledWriterLeftBehind) {
  Write(Path("doc.xml"), "old");
  const pid_t ended = EndedProcess();
  const std::string endedMark = std::to_string(ended) + "-" + StartTimeField("/proc/self/stat") + "-";
  const std::string stale = Path(".doc.xml.~" + endedMark + "0.tmp");
  const std::string live = Path(".doc.xml.~" + std::to_string(::getppid()) + "-" +
                                StartTimeField("/proc/" + std::to_string(::getppid()) + "/stat") + "-0.tmp");
  Write(stale, "half");
  Write(live, "busy");
  // Another file's leftover goes too; a name of another form stays.
  const std::string otherStale = Path(".other.xml.~" + endedMark + "7.tmp");
  Write(otherStale, "half");
  const std::vector<std::string> otherForms = {
      Path(".notes.~" + endedMark + "x.tmp"),   Path(".notes.~" + endedMark + "07.tmp"),
      Path(".notes.~" + std::to_string(ended) + "-05.tmp"), Path(".notes.~" + std::to_string(ended) + "-0.tmp"),
      Path(".notes.~0" + endedMark + "5.tmp"),  Path(".notes.~" + endedMark + "5.tmp~"),
      Path("notes.~" + endedMark + "5.tmp"),    Path("..~" + endedMark + "5.tmp")};
  for (const auto& f : otherForms) Write(f, "mine");
  // Names carry the writer's start time: a writer whose id came round again
  // to this process is told from this process, whose own file stays.
  const std::string mark = cte::OwnerMark();  // "<pid>-<start>-"
  const std::string start = StartTimeField("/proc/self/stat");
  const std::string reused =
      Path(".doc.xml.~" + std::to_string(::getpid()) + "-" + std::to_string(std::stoull(start) + 1) + "-3.tmp");
  const std::string own = Path(".doc.xml.~" + mark + "3.tmp");
  Write(reused, "half");
  Write(own, "busy");
  // A writer in another PID namespace: its mark names no process here,
  // but it holds its file.
  const std::string held = Path(".doc.xml.~" + endedMark + "9.tmp");
  Write(held, "busy");
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0);
  ::close(holder);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(otherStale));
  EXPECT_FALSE(fs::exists(reused));
  for (const auto& f : otherForms) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(live));  // its writer is still running
  EXPECT_TRUE(fs::exists(own));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_EQ(Read(Path("doc.xml")), "new");
}

// The folder is looked through once in a while, not on every write; a
// folder made anew under the same name counts as a folder not yet seen.
TEST_F(ReplaceFileTest, AFolderMadeAnewIsLookedThroughAgain) {
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "first"), 0);
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  const std::string stale =
      Path(".doc.xml.~" + std::to_string(EndedProcess()) + "-" + StartTimeField("/proc/self/stat") + "-0.tmp");
  Write(stale, "half");
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "second"), 0);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(Read(Path("doc.xml")), "second");
}

// A writer killed while writing its named temporary file leaves it behind,
// named with the writer's own id and start time (field 22 of its
// /proc/<pid>/stat, read here on its own), also when the writer is a child
// forked after its parent had marked a file of its own: so the next write
// knows it for a dead writer's and removes it.
TEST_F(ReplaceFileTest, AKilledWritersTemporaryFileCarriesItsOwnIdAndStartTime) {
  enum : int { kKilled = 100, kNotKilled };
  const std::string ownStart = StartTimeField("/proc/self/stat");
  ASSERT_FALSE(ownStart.empty());
  EXPECT_EQ(cte::OwnerMark(), std::to_string(::getpid()) + "-" + ownStart + "-");
  Write(Path("doc.xml"), "old");
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    const std::string start = StartTimeField("/proc/self/stat");
    (void)!::write(report[1], start.data(), start.size());
    ::close(report[1]);
    cte::UseNamedTemporaryFilesForTesting(true);
    // Killed while it writes: by the signal of the file size limit.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, [](int) { ::_exit(kKilled); });
    cte::ReplaceFileContents(Path("doc.xml"), std::string(65536, 'x'));
    ::_exit(kNotKilled);
  }
  ::close(report[1]);
  std::string childStart;
  char buf[64];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) childStart.append(buf, static_cast<size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), kKilled);
  ASSERT_FALSE(childStart.empty());

  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().filename() != "doc.xml") left.push_back(e.path().filename().string());
  ASSERT_EQ(left.size(), 1u);
  const std::string named = ".doc.xml.~" + std::to_string(child) + "-" + childStart + "-";
  EXPECT_TRUE(std::regex_match(left[0], std::regex(std::regex_replace(named, std::regex("\\."), "\\.") +
                                                   "(0|[1-9][0-9]*)\\.tmp")))
      << "left " << left[0] << ", want " << named << "<n>.tmp";
  EXPECT_EQ(Read(Path("doc.xml")), "old");

  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0);
  EXPECT_EQ(Read(Path("doc.xml")), "new");
  EXPECT_EQ(Entries(), 1u);
}

// kill(pid, 0) on a live process of another user fails with EPERM: that
// process has not ended. As root the question is asked by a child dropped
// to nobody, about this process; as another user, about process 1.
TEST(OwnedFiles, ALiveProcessOfAnotherUserHasNotEnded) {
  constexpr uid_t kNobody = 65534;
  enum : int { kCannotDrop = 100, kSignalled };
  pid_t owner = ::getpid();
  if (::geteuid() != 0) {
    struct stat st {};
    owner = 1;
    if (::stat("/proc/1", &st) != 0 || st.st_uid == ::geteuid()) GTEST_SKIP() << "no process of another user";
  }
  const std::string mark = std::to_string(owner) + "-" + StartTimeField("/proc/" + std::to_string(owner) + "/stat") + "-";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(kCannotDrop);
    if (::kill(owner, 0) == 0 || errno != EPERM) ::_exit(kSignalled);
    ::_exit(cte::OwnerHasEnded(mark) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), kCannotDrop) << "could not run as uid " << kNobody;
  ASSERT_NE(WEXITSTATUS(status), kSignalled) << "process " << owner << " could be signalled";
  EXPECT_EQ(WEXITSTATUS(status), 0) << mark << " was read as ended";
  // While an ended process and another process under a reused id are.
  EXPECT_TRUE(cte::OwnerHasEnded(std::to_string(EndedProcess()) + "-" + StartTimeField("/proc/self/stat") + "-"));
  EXPECT_TRUE(cte::OwnerHasEnded(std::to_string(owner) + "-" + std::to_string(std::stoull(StartTimeField(
                                     "/proc/" + std::to_string(owner) + "/stat")) + 1) + "-"));
}

TEST_F(ReplaceFileTest, AHardLinkKeepsTheOldContents) {
  Write(Path("doc.xml"), "old");
  fs::create_hard_link(dir_ / "doc.xml", dir_ / "other.xml");
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0);
  EXPECT_EQ(Read(Path("doc.xml")), "new");
  EXPECT_EQ(Read(Path("other.xml")), "old");
}

// Where the file system cannot make a file without a name, a named
// temporary file is written instead, with the same outcome.
TEST_F(ReplaceFileTest, NamedTemporaryFileGivesTheSameOutcome) {
  cte::UseNamedTemporaryFilesForTesting(true);
  mode_t mask = ::umask(022);
  EXPECT_EQ(cte::ReplaceFileContents(Path("new.xml"), "<a/>"), 0);
  ::umask(mask);
  EXPECT_EQ(Mode(Path("new.xml")), 0644u);
  Write(Path("doc.xml"), "old");
  ::chmod(Path("doc.xml").c_str(), 0600);
  fs::create_hard_link(dir_ / "doc.xml", dir_ / "other.xml");
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0);
  cte::UseNamedTemporaryFilesForTesting(false);
  EXPECT_EQ(Read(Path("new.xml")), "<a/>");
  EXPECT_EQ(Read(Path("doc.xml")), "new");
  EXPECT_EQ(Mode(Path("doc.xml")), 0600u);
  EXPECT_EQ(Read(Path("other.xml")), "old");
  EXPECT_EQ(Entries(), 3u);
}

// A file with an ACL and extended attributes keeps them, whether the new
// file is made without a name or with one: the named user keeps its
// access, and the group its own rights, not the mask's (the group bits of
// the mode).
TEST_F(ReplaceFileTest, KeepsTheAclAndTheExtendedAttributes) {
  const fs::path folder = AttributesFolder();
  const std::string doc = (folder / "doc.xml").string();
  for (bool named : {false, true}) {
    Write(doc, "old");
    ::chmod(doc.c_str(), 0640);
    ASSERT_EQ(std::system(("setfacl -m u:1001:rw,g:1002:r,m:rw- '" + doc + "'").c_str()), 0);
    ASSERT_EQ(::setxattr(doc.c_str(), "user.origem", "Mirendal", 8, 0), 0);
    ASSERT_EQ(::setxattr(doc.c_str(), "user.bytes", "\0\xff\n", 3, 0), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::setxattr(doc.c_str(), "trusted.cte", "1", 1, 0), 0);
    }
    const std::string acl = Acl(doc), attributes = Attributes(doc);
    ASSERT_NE(acl.find("user:1001:rw-"), std::string::npos) << acl;
    ASSERT_NE(attributes.find("user.origem"), std::string::npos) << attributes;
    if (::geteuid() == 0) {
      ASSERT_NE(attributes.find("trusted.cte"), std::string::npos) << attributes;
    }

    cte::UseNamedTemporaryFilesForTesting(named);
    EXPECT_EQ(cte::ReplaceFileContents(doc, "new"), 0) << named;
    cte::UseNamedTemporaryFilesForTesting(false);
    EXPECT_EQ(Read(doc), "new");
    EXPECT_EQ(Acl(doc), acl) << (named ? "named" : "unnamed");
    EXPECT_NE(Acl(doc).find("\ngroup::r--\n"), std::string::npos);
    EXPECT_EQ(Attributes(doc), attributes) << (named ? "named" : "unnamed");
    EXPECT_EQ(Mode(doc), 0660u);  // the mask in the group's place, as before
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
    fs::remove(doc);
  }
}

// A file without an ACL gets none from its folder's default ACL, which a
// new file takes on.
TEST_F(ReplaceFileTest, AFileWithoutAnAclGetsNoneFromItsFolder) {
  const fs::path folder = AttributesFolder() / "shared";
  fs::create_directory(folder);
  ASSERT_EQ(std::system(("setfacl -d -m u:1003:rwx '" + folder.string() + "'").c_str()), 0);
  const std::string doc = (folder / "doc.xml").string();
  Write(doc, "old");
  ASSERT_EQ(std::system(("setfacl -b '" + doc + "'").c_str()), 0);
  ::chmod(doc.c_str(), 0640);
  const std::string acl = Acl(doc);
  ASSERT_EQ(acl.find("1003"), std::string::npos) << acl;
  EXPECT_EQ(cte::ReplaceFileContents(doc, "new"), 0);
  EXPECT_EQ(Read(doc), "new");
  EXPECT_EQ(Acl(doc), acl);
  EXPECT_EQ(Mode(doc), 0640u);
}

// Where the ACL or an attribute cannot be set on the new file, the file is
// not replaced: the old one stays as it was, and nothing is left beside it.
TEST_F(ReplaceFileTest, AFileWhoseAclOrAttributesCannotBeKeptIsNotReplaced) {
  const fs::path folder = AttributesFolder();
  const std::string doc = (folder / "doc.xml").string();
  Write(doc, "old");
  ::chmod(doc.c_str(), 0640);
  ASSERT_EQ(std::system(("setfacl -m u:1001:rw,g:1002:r,m:rw- '" + doc + "'").c_str()), 0);
  ASSERT_EQ(::setxattr(doc.c_str(), "user.origem", "Mirendal", 8, 0), 0);
  const std::string acl = Acl(doc), attributes = Attributes(doc);
  for (const char* refused : {"system.posix_acl_access", "user.origem"})
    for (bool named : {false, true}) {
      refusedAttribute = refused;
      cte::UseNamedTemporaryFilesForTesting(named);
      EXPECT_EQ(cte::ReplaceFileContents(doc, "new"), ENOSPC) << refused << (named ? ", named" : "");
      cte::UseNamedTemporaryFilesForTesting(false);
      refusedAttribute = nullptr;
      EXPECT_EQ(Read(doc), "old");
      EXPECT_EQ(Acl(doc), acl);
      EXPECT_EQ(Attributes(doc), attributes);
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << refused << (named ? ", named" : "");
    }
}

// Threads replacing files in one folder at once, their own and a shared
// one: every file ends whole with a write of its own, nothing else is left.
TEST_F(ReplaceFileTest, ThreadsReplacingInOneFolderAtOnce) {
  constexpr int kThreads = 8, kRounds = 40;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const std::string text = "thread " + std::to_string(t) + " round " + std::to_string(r);
        if (cte::ReplaceFileContents(Path("own" + std::to_string(t) + ".xml"), text) != 0) ++failures;
        if (cte::ReplaceFileContents(Path("shared.xml"), std::string(4096, static_cast<char>('a' + t))) != 0)
          ++failures;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(Read(Path("own" + std::to_string(t) + ".xml")),
              "thread " + std::to_string(t) + " round " + std::to_string(kRounds - 1));
  const std::string shared = Read(Path("shared.xml"));
  ASSERT_EQ(shared.size(), 4096u);
  EXPECT_EQ(shared.find_first_not_of(shared[0]), std::string::npos);
  EXPECT_EQ(Entries(), static_cast<size_t>(kThreads + 1));
}

}  // namespace
