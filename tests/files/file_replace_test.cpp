#include "common/files/file_replace.h"
#include "common/files/replace_testing.h"
#include "common/files/owned_files.h"
#include "common/files/regular_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/files/replace_test_support.h"
#include "tests/support/entry_look.h"
#include "tests/support/shared_folders.h"
#include "tests/support/special_files.h"

namespace {
// The attribute whose setting fails, as on a file system out of room for it.
std::atomic<const char*> refusedAttribute{nullptr};
// What setting it answers.
std::atomic<int> refusedAttributeError{ENOSPC};
// Whether listing attributes answers ENOTSUP, as on a file system that keeps
// none.
std::atomic<bool> noAttributes{false};
// How many truncations still fail, as on a failing disk.
std::atomic<int> failingTruncations{0};
// How long each truncation takes, as on a share slow to cut a file.
std::atomic<int> slowTruncationMs{0};
// Whether the kernel's copy between files is missing, as on old kernels.
std::atomic<bool> noKernelCopy{false};
// What the kernel's copy answers instead, where it is not 0.
std::atomic<int> kernelCopyError{0};
// Whether the next kernel copy that copies something then cuts what it
// copied from short, as a writer that takes no lock would.
std::atomic<bool> cutAfterCopy{false};
// Whether syncs are written down in `events`, with the steps of a replace.
std::atomic<bool> noteSyncs{false};
std::mutex eventsLock;
std::vector<std::string> events;
void Note(const std::string& event) {
  std::lock_guard lock(eventsLock);
  events.push_back(event);
}
// Runs after each stat(2) of a path, to change what the name names.
std::function<void(const char* path)> afterStat;
// Whether open-file locks answer ENOLCK, as on a share without a lock service.
std::atomic<bool> noLocks{false};
// Runs after each attribute removed from a descriptor, with its name.
std::function<void(const char* name)> afterRemovedAttribute;
// Runs before each sync, with its descriptor.
std::function<void(int fd)> beforeSync;
// What a change of mode answers, where it is not 0: a disk that keeps no
// modes (ENOSYS), or one that calls every file another's (EPERM).
std::atomic<int> chmodError{0};
}  // namespace

// These stand in for the C library's: the replace's calls reach them.
extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept {
  const char* refused = refusedAttribute.load();
  if (refused && std::strcmp(name, refused) == 0) {
    errno = refusedAttributeError;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsetxattr, fd, name, value, size, flags));
}
extern "C" ssize_t llistxattr(const char* path, char* list, size_t size) noexcept {
  if (noAttributes) {
    errno = ENOTSUP;
    return -1;
  }
  return ::syscall(SYS_llistxattr, path, list, size);
}
extern "C" ssize_t copy_file_range(int in, off64_t* inAt, int out, off64_t* outAt, size_t length, unsigned flags) {
  if (noKernelCopy || kernelCopyError) {
    errno = kernelCopyError ? kernelCopyError.load() : ENOSYS;
    return -1;
  }
  const ssize_t n = ::syscall(SYS_copy_file_range, in, inAt, out, outAt, length, flags);
  if (n > 0 && cutAfterCopy.exchange(false)) ::syscall(SYS_ftruncate, in, 2);
  return n;
}
extern "C" int fsync(int fd) {
  if (beforeSync) {
    const int saved = errno;
    beforeSync(fd);
    errno = saved;
  }
  if (noteSyncs) {
    struct stat st {};
    ::fstat(fd, &st);
    Note("sync " + std::to_string(st.st_ino));
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
extern "C" int stat(const char* path, struct stat* into) noexcept {
  const int answer = static_cast<int>(::syscall(SYS_newfstatat, AT_FDCWD, path, into, 0));
  thread_local bool inside = false;
  if (afterStat && !inside) {
    const int saved = errno;
    inside = true;
    afterStat(path);
    inside = false;
    errno = saved;
  }
  return answer;
}
extern "C" int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  const long arg = va_arg(args, long);
  va_end(args);
  if (noLocks && (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW)) {
    errno = ENOLCK;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fcntl, fd, cmd, arg));
}
extern "C" int fremovexattr(int fd, const char* name) noexcept {
  const int answer = static_cast<int>(::syscall(SYS_fremovexattr, fd, name));
  if (answer == 0 && afterRemovedAttribute) {
    const int saved = errno;
    afterRemovedAttribute(name);
    errno = saved;
  }
  return answer;
}
extern "C" int fchmod(int fd, mode_t mode) noexcept {
  if (chmodError) {
    errno = chmodError;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}
extern "C" int ftruncate(int fd, off_t length) noexcept {
  if (slowTruncationMs > 0) ::usleep(static_cast<useconds_t>(slowTruncationMs) * 1000);
  if (failingTruncations > 0) {
    --failingTruncations;
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}

namespace {

using namespace replace_test;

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
  const std::string stale = Path(".doc.xml.~#cte#" + endedMark + "0.tmp");
  const std::string live = Path(".doc.xml.~#cte#" + std::to_string(::getppid()) + "-" +
                                StartTimeField("/proc/" + std::to_string(::getppid()) + "/stat") + "-0.tmp");
  Write(stale, "half");
  Write(live, "busy");
  // Another file's leftover goes too; any other name stays, however like one.
  const std::string otherStale = Path(".other.xml.~#cte#" + endedMark + "7.tmp");
  Write(otherStale, "half");
  const std::string e = std::to_string(ended);
  const struct {
    std::string name;
    const char* why;
  } peoples[] = {
      {".notes.~2024-5-1.tmp", "a person's name of the untagged form"},
      {".notes.~" + endedMark + "5.tmp", "the untagged form, of an ended process"},
      {".notes.~#cte#" + endedMark + "x.tmp", "no count"},
      {".notes.~#cte#" + endedMark + "07.tmp", "a count with a leading zero"},
      {".notes.~#cte#" + e + "-05.tmp", "no start time"},
      {".notes.~#cte#" + e + "-0.tmp", "no count"},
      {".notes.~#cte#0" + endedMark + "5.tmp", "an id with a leading zero"},
      {".notes.~#cte#" + endedMark + "5.tmp~", "not ending in .tmp"},
      {"notes.~#cte#" + endedMark + "5.tmp", "not hidden"},
      {"..~#cte#" + endedMark + "5.tmp", "no file's name"},
      {".notes.~#CTE#" + endedMark + "5.tmp", "another tag"},
      {".notes.~cte#" + endedMark + "5.tmp", "half the tag"},
      {".notes.~#cte" + endedMark + "5.tmp", "half the tag"},
      {".notes.#cte#" + endedMark + "5.tmp", "no ~"},
      {".notes.~#cte##cte#" + endedMark + "5.tmp", "the tag twice"},
  };
  for (const auto& f : peoples) Write(Path(f.name), "mine");
  // Names carry the writer's start time: a writer whose id came round again
  // to this process is told from this process, whose own file stays.
  const std::string mark = cte::OwnerMark();  // "<pid>-<start>-"
  const std::string start = StartTimeField("/proc/self/stat");
  const std::string reused =
      Path(".doc.xml.~#cte#" + std::to_string(::getpid()) + "-" + std::to_string(std::stoull(start) + 1) + "-3.tmp");
  const std::string own = Path(".doc.xml.~#cte#" + mark + "3.tmp");
  Write(reused, "half");
  Write(own, "busy");
  // A writer in another PID namespace: its mark names no process here,
  // but it holds its file.
  const std::string held = Path(".doc.xml.~#cte#" + endedMark + "9.tmp");
  Write(held, "busy");
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0);
  ::close(holder);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(otherStale));
  EXPECT_FALSE(fs::exists(reused));
  for (const auto& f : peoples) EXPECT_EQ(Read(Path(f.name)), "mine") << f.name << ": " << f.why;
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
      Path(".doc.xml.~#cte#" + std::to_string(EndedProcess()) + "-" + StartTimeField("/proc/self/stat") + "-0.tmp");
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
  const std::string named = ".doc.xml.~#cte#" + std::to_string(child) + "-" + childStart + "-";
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

// A file with another hard link is written over in its own inode: the other
// name shows the new contents, and nothing is left beside them.
TEST_F(ReplaceFileTest, AHardLinkSharesTheNewContents) {
  for (bool named : {false, true}) {
    Write(Path("doc.xml"), "old");
    fs::create_hard_link(dir_ / "doc.xml", dir_ / "other.xml");
    const ino_t inode = Inode(Path("doc.xml"));
    cte::UseNamedTemporaryFilesForTesting(named);
    EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0);
    cte::UseNamedTemporaryFilesForTesting(false);
    EXPECT_EQ(Read(Path("doc.xml")), "new");
    EXPECT_EQ(Read(Path("other.xml")), "new") << (named ? "named" : "unnamed");
    EXPECT_EQ(Inode(Path("doc.xml")), inode);
    EXPECT_EQ(Inode(Path("other.xml")), inode);
    EXPECT_EQ(Entries(), 2u);
    fs::remove(Path("doc.xml"));
    fs::remove(Path("other.xml"));
  }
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
  EXPECT_EQ(Read(Path("other.xml")), "new");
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

// Whether the new file can be given the old one's owner and group decides
// how a file is replaced: renamed over (a new inode) where it can, written
// over (the same inode) where not. Either way the file stays its owner's,
// with its group, mode and ACL, and its owner reads the new contents.
TEST_F(ReplaceFileTest, AFileStaysItsOwnersWhoeverWritesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
  cte::testing::SharedFolders folders;
  ASSERT_TRUE(cte::testing::MakeSharedFolders(AttributesFolder().string(), folders));
  const fs::path shared = folders.open, setGid = folders.setGroupId;
  const struct Case {
    const char* why;
    fs::path folder;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* acl;  // setfacl's entries, or ""
    bool secondLink;
    uid_t uid;  // the writer
    gid_t gid;
    std::vector<gid_t> groups;
    bool renamed;
  } cases[] = {
      {"the writer's own file", shared, 1003, 1003, 0644, "", false, 1003, 1003, {}, true},
      {"the writer's own file, of a group of his", shared, 1003, 1002, 0640, "", false, 1003, 1003, {1002}, true},
      {"root writing anyone's file", shared, 1001, 1001, 0600, "u:1003:rw", false, 0, 0, {}, true},
      {"a colleague's file written through a named ACL entry", shared, 1001, 1001, 0600, "u:1003:rw", false, 1003,
       1003, {}, false},
      {"a colleague's file written through the group bits of a set-group-id folder", setGid, 1001, 1002, 0660, "",
       false, 1003, 1003, {1002}, false},
      {"the writer's own file, of a set-group-id folder's group he is not in", setGid, 1003, 1002, 0640, "", false,
       1003, 1003, {}, false},
      {"the writer's own file with a second hard link", shared, 1003, 1003, 0644, "", true, 1003, 1003, {}, false},
      {"root writing a file with a second hard link", shared, 1001, 1001, 0640, "", true, 0, 0, {}, false},
  };
  for (const auto& c : cases) {
    const std::string doc = (c.folder / "doc.xml").string(), link = (c.folder / "link.xml").string();
    Write(doc, "old");
    ASSERT_EQ(::chown(doc.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(doc.c_str(), c.mode), 0);
    if (*c.acl) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.acl) + " '" + doc + "'").c_str()), 0);
    }
    if (c.secondLink) fs::create_hard_link(doc, link);
    struct stat before {};
    ASSERT_EQ(::stat(doc.c_str(), &before), 0);
    const std::string acl = Acl(doc);

    EXPECT_EQ(AsUser(c.uid, c.gid, c.groups, [&] { return cte::ReplaceFileContents(doc, "new"); }), 0) << c.why;
    struct stat after {};
    ASSERT_EQ(::stat(doc.c_str(), &after), 0);
    EXPECT_EQ(Read(doc), "new") << c.why;
    EXPECT_EQ(after.st_ino != before.st_ino, c.renamed) << c.why;
    EXPECT_EQ(after.st_uid, c.owner) << c.why;
    EXPECT_EQ(after.st_gid, c.group) << c.why;
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << c.why;
    EXPECT_EQ(Acl(doc), acl) << c.why;
    if (c.secondLink) {
      EXPECT_EQ(Read(link), "new") << c.why;
    }
    EXPECT_EQ(AsUser(c.owner, c.group, {}, [&] { return Read(doc) == "new" ? 0 : 1; }), 0)
        << c.why << ": its owner cannot read it";
    const std::vector<std::string> names = {"doc.xml", "link.xml"};
    EXPECT_EQ(NamesIn(c.folder, {"set-gid"}), std::vector<std::string>(names.begin(), names.begin() + (c.secondLink ? 2 : 1)))
        << c.why;
    fs::remove(doc);
    fs::remove(link);
  }
}

// Root in a user namespace of its own may give no id the namespace does not
// map, as root of a share that squashes root may give none: a file whose
// owner it cannot give is written over, and stays its owner's.
TEST_F(ReplaceFileTest, AFileWhoseOwnerCannotBeGivenAfterAllIsWrittenOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const std::string doc = (shared / "doc.xml").string();
  Write(doc, "old");
  ASSERT_EQ(::chown(doc.c_str(), 1001, 1001), 0);
  ASSERT_EQ(::chmod(doc.c_str(), 0666), 0);
  const ino_t inode = Inode(doc);
  enum : int { kNoNamespace = 200 };
  const int answer = InChild([&] {
    auto write = [](const char* file, const std::string& text) {
      const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
      const bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) ::close(fd);
      return done;
    };
    if (::unshare(CLONE_NEWUSER) != 0 || !write("/proc/self/setgroups", "deny") ||
        !write("/proc/self/uid_map", "0 0 1") || !write("/proc/self/gid_map", "0 0 1") || ::geteuid() != 0)
      return static_cast<int>(kNoNamespace);
    return cte::ReplaceFileContents(doc, "new");
  });
  if (answer == kNoNamespace) GTEST_SKIP() << "no user namespace";
  EXPECT_EQ(answer, 0);
  struct stat st {};
  ASSERT_EQ(::stat(doc.c_str(), &st), 0);
  EXPECT_EQ(Read(doc), "new");
  EXPECT_EQ(st.st_uid, 1001u);
  EXPECT_EQ(st.st_gid, 1001u);
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(NamesIn(shared), std::vector<std::string>{"doc.xml"});
}

// A writer killed at each step of writing over a file leaves the whole old
// file, the whole new one, or the whole old one in its copy beside it, named
// "<name>.original", which the file's owner may read. The next call that
// writes or reads the file settles it: the whole old or new text, no copy
// and no record left. A reader who may not write the file reads a whole
// text and leaves the copy. The last step is a kill inside the write of the
// new bytes, by the signal of the file size limit.
TEST_F(ReplaceFileTest, AWriterKilledAtAnyStepIsSettledByTheNextCall) {
  using cte::ReplaceStep;
  // One row a state the kill leaves (the steps of file_replace.h).
  const struct {
    ReplaceStep step;
    const char* state;
  } steps[] = {
      {ReplaceStep::kOriginalOpened, "1: locked, nothing made"},
      {ReplaceStep::kCopyCreated, "2: an empty copy, its hidden name only"},
      {ReplaceStep::kCopyFilled, "2: a whole copy, unrecorded"},
      {ReplaceStep::kCopyRecorded, "3: recorded, the copy not yet public"},
      {ReplaceStep::kCopyDurable, "3: the copy public, the file untouched"},
      {ReplaceStep::kOriginalWritten, "4: the new text over the old one's start"},
      {ReplaceStep::kOriginalCut, "4: the new text cut, unsynced"},
      {ReplaceStep::kOriginalSynced, "4: the new text synced, the copy there"},
      {ReplaceStep::kCopyRemoved, "5: the copy removed, the record there"},
  };
  constexpr int kBeforeTheRecord = 2;  // the last step with the copy not yet recorded
  constexpr int kBeforeTheWrite = 4;   // the last step with the file not yet touched
  constexpr int kInsideTheWrite = std::size(steps);
  const std::string old = "<old>" + std::string(5000, 'o');
  const bool root = ::geteuid() == 0;
  const fs::path folder = (root ? AttributesFolder() : dir_) / "kill";
  const std::string doc = (folder / "doc.xml").string(), link = (folder / "link.xml").string();
  const struct Writer {
    const char* why;
    bool colleague;  // 1003 through a named ACL entry on 1001's file; else this user through a second link
  } writers[] = {{"the owner, through a second link", false}, {"a colleague, through a named ACL entry", true}};
  // What a read as `uid` gets: 0 the old text, 1 the new one, 2 anything else.
  auto readAs = [&](uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::string& fresh) {
    return AsUser(uid, gid, groups, [&] {
      std::string bytes;
      if (cte::ReadRegularFile(doc, bytes) != 0) return 3;
      return bytes == old ? 0 : bytes == fresh ? 1 : 2;
    });
  };
  for (const auto& w : writers) {
    if (w.colleague && !root) continue;
    const uid_t owner = w.colleague ? 1001 : ::geteuid();
    for (bool named : {false, true})
      for (const std::string& fresh : {std::string("<new/>"), "<new>" + std::string(9000, 'n')})
        for (int at = 0; at <= kInsideTheWrite; ++at) {
          if (at == kInsideTheWrite && fresh.size() < old.size()) continue;
          // Settled by a write or by a read in turn: each step meets both.
          const bool settleByRead = (at + named + (fresh.size() > old.size())) % 2 == 1;
          const std::string where = std::string(w.why) + (named ? ", named" : ", unnamed") + " copy, " +
                                    std::to_string(fresh.size()) + " new bytes, killed in state " +
                                    (at == kInsideTheWrite ? "4: torn inside the write" : steps[at].state) +
                                    (settleByRead ? ", settled by a read" : ", settled by a write");
          fs::remove_all(folder);
          fs::create_directory(folder);
          Write(doc, old);
          if (w.colleague) {
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
            ASSERT_EQ(::chown(doc.c_str(), 1001, 1001), 0);
            ASSERT_EQ(::chmod(doc.c_str(), 0640), 0);
            ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
          } else {
            fs::create_hard_link(doc, link);
          }
          const ino_t inode = Inode(doc);
          const pid_t child = ::fork();
          ASSERT_GE(child, 0);
          if (child == 0) {
            if (w.colleague && (::setgroups(0, nullptr) != 0 || ::setresgid(1003, 1003, 1003) != 0 ||
                                ::setresuid(1003, 1003, 1003) != 0))
              ::_exit(1);
            cte::UseNamedTemporaryFilesForTesting(named);
            if (at == kInsideTheWrite) {
              const rlimit limit{6000, 6000}, noCore{0, 0};  // above the old file, below the new one
              ::setrlimit(RLIMIT_FSIZE, &limit);
              ::setrlimit(RLIMIT_CORE, &noCore);
            } else {
              cte::SetReplaceStepHookForTesting([step = steps[at].step](ReplaceStep s, const std::string&) {
                if (s == step) ::raise(SIGKILL);
              });
            }
            cte::ReplaceFileContents(doc, fresh);
            ::_exit(0);
          }
          int status = 0;
          {
            cte::testing::Watchdog watchdog("a writer killed at " + where);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
          }
          ASSERT_TRUE(WIFSIGNALED(status)) << where;

          const std::string now = Read(doc);
          const auto left = NamesIn(folder, {"doc.xml", "link.xml"});
          ASSERT_LE(left.size(), 1u) << where;
          // Before it is recorded a copy has only its hidden tagged name;
          // under its public name it is whole.
          const bool hidden = !left.empty() && left[0].starts_with(".doc.xml.~#cte#");
          if (!left.empty()) {
            EXPECT_TRUE(left[0] == "doc.xml.original" || (hidden && named && at <= kBeforeTheWrite - 1))
                << where << ": " << left[0];
          }
          const std::string copy = left.empty() || hidden ? "" : Read((folder / left[0]).string());
          EXPECT_TRUE(now == old || now == fresh || copy == old)
              << where << ": " << now.size() << " bytes in the file, " << copy.size() << " in its copy";
          if (at <= kBeforeTheWrite) {
            EXPECT_TRUE(now == old) << where << ": touched before its copy was whole";
          }
          if (!left.empty() && !hidden) {
            EXPECT_TRUE(copy == old) << where << ": a copy is named once whole";
            EXPECT_EQ(AsUser(owner, owner, {}, [&] { return Read((folder / left[0]).string()) == old ? 0 : 1; }), 0)
                << where << ": the owner cannot read the copy";
          }
          if (w.colleague) {
            // 1002, of the file's group, may read it but not write it.
            const int got = readAs(1002, 1002, {1001}, fresh);
            EXPECT_TRUE(got == 0 || got == 1) << where << ": a reader got " << got;
            EXPECT_EQ(NamesIn(folder, {"doc.xml"}), left) << where << ": a reader who may not write settled it";
          }

          // Once the new text is wholly in the file (written, cut, synced),
          // the write is completed, never rolled back.
          const bool newTextWhole = at > kBeforeTheWrite && at < kInsideTheWrite;
          if (settleByRead) {
            const int got = readAs(owner, owner, {}, fresh);
            EXPECT_TRUE(got == 0 || got == 1) << where << ": the owner's read got " << got;
            if (newTextWhole) {
              EXPECT_EQ(got, 1) << where << ": a whole new text rolled back";
            }
            EXPECT_TRUE(Read(doc) == (got == 0 ? old : fresh)) << where << ": the file does not hold what was read";
          } else {
            EXPECT_EQ(AsUser(owner, owner, {}, [&] { return cte::ReplaceFileContents(doc, fresh); }), 0) << where;
            EXPECT_TRUE(Read(doc) == fresh) << where;
          }
          if (named && at <= kBeforeTheRecord) {
            // Nothing on the file tells of a copy not yet recorded: the
            // stand-in cleaner takes it at a later write in the folder (its
            // writer's, where it is still closed to all others).
            const uid_t writer = w.colleague ? 1003 : owner;
            EXPECT_EQ(AsUser(writer, writer, {}, [&] { return cte::ReplaceFileContents(doc, Read(doc)); }), 0)
                << where;
          }
          EXPECT_EQ(NamesIn(folder, {"doc.xml", "link.xml"}), std::vector<std::string>{}) << where;
          EXPECT_FALSE(HasRecord(doc)) << where;
          if (!w.colleague) {
            EXPECT_EQ(Inode(link), inode) << where;
            EXPECT_TRUE(Read(link) == Read(doc)) << where;
          }
        }
  }
}

// A write over the file that fails puts the old bytes back and removes the
// copy; where putting them back fails too, the copy stays, holding them.
TEST_F(ReplaceFileTest, AFailedWriteOverPutsTheOldBytesBack) {
  const std::string old = "<old>" + std::string(5000, 'o');
  for (bool named : {false, true}) {
    const std::string how = named ? "named copy" : "unnamed copy";
    cte::UseNamedTemporaryFilesForTesting(named);
    for (int failures : {1, 1000}) {  // the cut fails, and then again when the old bytes go back
      Write(Path("doc.xml"), old);
      fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
      failingTruncations = failures;
      EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "<new/>"), EIO) << how;
      failingTruncations = 0;
      if (failures == 1) {
        EXPECT_EQ(Read(Path("link.xml")), old) << how;
        EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"doc.xml", "link.xml"})) << how;
      } else {
        EXPECT_EQ(Read(Path("doc.xml.original")), old) << how;
        EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"doc.xml", "doc.xml.original", "link.xml"})) << how;
      }
      for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
    }

    // A write past the file size limit fails with EFBIG; the old bytes,
    // within it, go back.
    Write(Path("doc.xml"), old);
    fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
    const int answer = InChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{6000, 6000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      return cte::ReplaceFileContents(Path("doc.xml"), "<new>" + std::string(9000, 'n'));
    });
    cte::UseNamedTemporaryFilesForTesting(false);
    EXPECT_EQ(answer, EFBIG) << how;
    EXPECT_EQ(Read(Path("link.xml")), old) << how;
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"doc.xml", "link.xml"})) << how;
    fs::remove(Path("doc.xml"));
    fs::remove(Path("link.xml"));
  }
}

// Where the kernel cannot copy between files, the copy is read and written
// piece by piece, and put back so when a write over the file fails.
TEST_F(ReplaceFileTest, WhereTheKernelCannotCopyTheBytesAreReadAndWritten) {
  std::string old(600 << 10, '\0');  // more than one piece
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i % 251);
  Write(Path("doc.xml"), old);
  fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
  std::string copied;
  cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep step, const std::string& file) {
    if (step == cte::ReplaceStep::kCopyDurable) copied = Read(file);
  });
  noKernelCopy = true;
  failingTruncations = 1;
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "<new/>"), EIO);
  failingTruncations = 0;
  EXPECT_TRUE(copied == old) << copied.size() << " bytes copied";
  EXPECT_TRUE(Read(Path("link.xml")) == old);
  copied.clear();
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "<new/>"), 0);
  noKernelCopy = false;
  cte::SetReplaceStepHookForTesting(nullptr);
  EXPECT_TRUE(copied == old) << copied.size() << " bytes copied";
  EXPECT_EQ(Read(Path("link.xml")), "<new/>");
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"doc.xml", "link.xml"}));
}

// The copy takes the first free name of "<name>.original", "-2", "-3"...:
// a file of that name (a person's, or a link) is never written; a long name
// is cut, at a character's start, so that the copy's fits NAME_MAX.
TEST_F(ReplaceFileTest, TheCopyTakesAFreeRecognisableName) {
  const std::string longName = std::string(245, 'a') + "\xC3\xA7o.xml";  // "ç" across the cut
  const struct Case {
    std::string name;
    std::vector<std::string> taken;
    bool takenByALink;  // a link to a file that does not exist
    std::string copy;
  } cases[] = {
      {"doc.xml", {}, false, "doc.xml.original"},
      {"doc.xml", {"doc.xml.original", "doc.xml.original-2"}, false, "doc.xml.original-3"},
      {"doc.xml", {"doc.xml.original"}, true, "doc.xml.original-2"},
      {longName, {}, false, std::string(245, 'a') + ".original"},
      {longName, {std::string(245, 'a') + ".original"}, false, std::string(244, 'a') + ".original-2"},
  };
  for (bool named : {false, true})
    for (const auto& c : cases) {
      const std::string where = c.copy + (named ? ", named" : ", unnamed");
      Write(Path(c.name), "old");
      fs::create_hard_link(dir_ / c.name, dir_ / "link");
      for (const auto& t : c.taken) {
        if (c.takenByALink)
          fs::create_symlink(dir_ / "nowhere", dir_ / t);
        else
          Write(Path(t), "da pessoa");
      }
      std::string copyName, copied;
      cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep step, const std::string& file) {
        if (step != cte::ReplaceStep::kCopyDurable) return;
        copyName = fs::path(file).filename().string();
        copied = Read(file);
      });
      cte::UseNamedTemporaryFilesForTesting(named);
      EXPECT_EQ(cte::ReplaceFileContents(Path(c.name), "new"), 0) << where;
      cte::UseNamedTemporaryFilesForTesting(false);
      cte::SetReplaceStepHookForTesting(nullptr);
      EXPECT_EQ(copyName, c.copy) << where;
      EXPECT_EQ(copied, "old") << where;
      EXPECT_EQ(Read(Path("link")), "new") << where;
      for (const auto& t : c.taken) {
        if (c.takenByALink)
          EXPECT_TRUE(fs::is_symlink(dir_ / t)) << where;
        else
          EXPECT_EQ(Read(Path(t)), "da pessoa") << where;
      }
      EXPECT_FALSE(fs::exists(dir_ / "nowhere")) << where;
      EXPECT_EQ(Entries(), 2 + c.taken.size()) << where;
      for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
    }
}

// A file system that keeps no attributes answers ENOTSUP to their listing:
// the file is replaced all the same.
TEST_F(ReplaceFileTest, AFileSystemWithoutAttributesStillReplaces) {
  for (bool named : {false, true}) {
    Write(Path("doc.xml"), "old");
    ::chmod(Path("doc.xml").c_str(), 0640);
    noAttributes = true;
    cte::UseNamedTemporaryFilesForTesting(named);
    EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0) << (named ? "named" : "unnamed");
    cte::UseNamedTemporaryFilesForTesting(false);
    noAttributes = false;
    EXPECT_EQ(Read(Path("doc.xml")), "new");
    EXPECT_EQ(Mode(Path("doc.xml")), 0640u);
    EXPECT_EQ(Entries(), 1u);
  }
}

// A disk that cannot change a new file's mode loses nothing where it keeps
// no modes, or where the mode is already the file's: the save goes on.
// Where the mode would be lost (EPERM, another mode), nothing is changed.
TEST_F(ReplaceFileTest, AModeTheDiskCannotChangeIsLostNowhere) {
  const struct Case {
    int err;
    mode_t mode;
    int answer;
  } cases[] = {
      {ENOSYS, 0644, 0},      // a disk that keeps no modes
      {EOPNOTSUPP, 0644, 0},  // likewise
      {EPERM, 0600, 0},       // the stand-in has the file's mode already
      {EPERM, 0644, EPERM},   // it would lose the file's
  };
  for (const Case& c : cases) {
    const std::string where = std::string(std::strerror(c.err)) + ", " + std::to_string(c.mode);
    Write(Path("doc.xml"), "old");
    ASSERT_EQ(::chmod(Path("doc.xml").c_str(), c.mode), 0);
    chmodError = c.err;
    const int answer = cte::ReplaceFileContents(Path("doc.xml"), "new");
    chmodError = 0;
    EXPECT_EQ(answer, c.answer) << where;
    EXPECT_EQ(Read(Path("doc.xml")), c.answer ? "old" : "new") << where;
    EXPECT_EQ(Entries(), 1u) << where;
  }
}

// A named stand-in of a file open to its owner alone is closed to others
// while it holds the new contents, before it has the file's mode.
TEST_F(ReplaceFileTest, AStandInIsClosedToOthersWhileItHoldsTheNewContents) {
  Write(Path("doc.xml"), "old");
  ::chmod(Path("doc.xml").c_str(), 0600);
  std::string held;
  mode_t mode = 0;
  int othersOpen = -1;
  cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep step, const std::string& file) {
    if (step != cte::ReplaceStep::kStandInWritten) return;
    held = Read(file);
    mode = Mode(file);
    if (::geteuid() == 0) othersOpen = AsUser(65534, 65534, {}, [&] { return ::open(file.c_str(), O_RDONLY) >= 0; });
  });
  cte::UseNamedTemporaryFilesForTesting(true);
  const mode_t mask = ::umask(022);
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0);
  ::umask(mask);
  cte::UseNamedTemporaryFilesForTesting(false);
  cte::SetReplaceStepHookForTesting(nullptr);
  EXPECT_EQ(held, "new");
  EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
  if (::geteuid() == 0) {
    EXPECT_EQ(othersOpen, 0) << "another user opened the stand-in";
  }
  EXPECT_EQ(Mode(Path("doc.xml")), 0600u);
}

// A file capability belongs to the contents it was given for: it does not
// pass to new contents, whether the file is renamed over or written over.
TEST_F(ReplaceFileTest, AFileCapabilityDoesNotPassToNewContents) {
  if (::geteuid() != 0) GTEST_SKIP() << "setting a file capability needs root";
  for (bool secondLink : {false, true}) {
    const std::string how = secondLink ? "written over" : "renamed over";
    Write(Path("prog"), "old");
    ::chmod(Path("prog").c_str(), 0755);
    if (secondLink) fs::create_hard_link(dir_ / "prog", dir_ / "link");
    ASSERT_EQ(std::system(("setcap cap_net_raw+ep '" + Path("prog") + "'").c_str()), 0);
    ASSERT_NE(Output("getcap '" + Path("prog") + "'").find("cap_net_raw"), std::string::npos);
    EXPECT_EQ(cte::ReplaceFileContents(Path("prog"), "new"), 0) << how;
    EXPECT_EQ(Read(Path("prog")), "new") << how;
    EXPECT_EQ(Output("getcap '" + Path("prog") + "'"), "") << how;
    EXPECT_EQ(Mode(Path("prog")), 0755u) << how;
    fs::remove(Path("prog"));
    fs::remove(Path("link"));
  }
}

// A cleaner in another PID namespace, where the writer's mark names an ended
// process, meets a named stand-in: before its writer holds it, when it may
// take it (the writer then makes another), and after, when it leaves it.
// The replace comes out whole either way.
TEST_F(ReplaceFileTest, ACleanerRacingTheWriterTakesNoStandInInUse) {
  using cte::ReplaceStep;
  const std::string ended = std::to_string(EndedProcess()) + "-" + StartTimeField("/proc/self/stat") + "-";
  auto clean = [&] {
    cte::RemoveFilesOfEndedOwners(dir_.string(), [&](std::string_view name) {
      return name.starts_with(".doc.xml.~#cte#") ? std::string_view(ended) : std::string_view();
    });
  };
  for (ReplaceStep at : {ReplaceStep::kStandInCreated, ReplaceStep::kStandInHeld, ReplaceStep::kStandInReady}) {
    Write(Path("doc.xml"), "old");
    int made = 0;
    bool cleaned = false, taken = false;
    cte::SetReplaceStepHookForTesting([&](ReplaceStep step, const std::string& file) {
      if (step == ReplaceStep::kStandInCreated) ++made;
      if (step != at || cleaned) return;
      cleaned = true;
      clean();
      taken = !fs::exists(file);
    });
    cte::UseNamedTemporaryFilesForTesting(true);
    EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0) << static_cast<int>(at);
    cte::UseNamedTemporaryFilesForTesting(false);
    cte::SetReplaceStepHookForTesting(nullptr);
    ASSERT_TRUE(cleaned);
    const bool beforeTheLock = at == ReplaceStep::kStandInCreated;
    EXPECT_EQ(taken, beforeTheLock) << static_cast<int>(at);
    EXPECT_EQ(made, beforeTheLock ? 2 : 1) << static_cast<int>(at);
    EXPECT_EQ(Read(Path("doc.xml")), "new") << static_cast<int>(at);
    EXPECT_EQ(Entries(), 1u) << static_cast<int>(at);
  }
}

// Writers of this library over one file take turns, however each writes:
// two or four at once, by rename and in place, on a disk slow to cut a file.
// After each round the file holds one whole text, of a call that returned 0,
// and no copy or record is left.
TEST_F(ReplaceFileTest, WritersAtOnceOverOneFileTakeTurns) {
  if (::geteuid() != 0) GTEST_SKIP() << "writing as other users needs root";
  const fs::path folder = AttributesFolder() / "turns";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const std::string doc = (folder / "doc.xml").string();
  struct Writer {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
  };
  const Writer owner{1001, 1001, {}}, byAcl{1003, 1003, {}}, byGroup{1002, 1002, {1002}}, root{0, 0, {}};
  const struct Case {
    const char* why;
    std::vector<Writer> writers;
  } cases[] = {
      {"two colleagues in place", {byAcl, byGroup}},
      {"the owner by rename and a colleague in place", {owner, byAcl}},
      {"four: two by rename, two in place", {owner, byAcl, byGroup, root}},
  };
  const std::string original = "<original>" + std::string(10 << 10, 'o') + "</original>";
  const size_t sizes[] = {1 << 10, 200 << 10, 3 << 10, 64 << 10};
  slowTruncationMs = 40;
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < c.writers.size(); ++i)
      texts.push_back("<w" + std::to_string(i) + ">" + std::string(sizes[i], char('a' + i)) + "</w>");
    for (int round = 0; round < 8; ++round) {
      const std::string where = std::string(c.why) + ", round " + std::to_string(round);
      Write(doc, original);
      ASSERT_EQ(::chown(doc.c_str(), 1001, 1002), 0);
      ASSERT_EQ(::chmod(doc.c_str(), 0660), 0);
      ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
      int go[2];
      ASSERT_EQ(::pipe(go), 0);
      std::vector<pid_t> children;
      for (size_t i = 0; i < c.writers.size(); ++i) {
        const Writer& w = c.writers[i];
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          ::close(go[1]);
          char byte;
          if (::setgroups(w.groups.size(), w.groups.data()) != 0 || ::setresgid(w.gid, w.gid, w.gid) != 0 ||
              ::setresuid(w.uid, w.uid, w.uid) != 0 || ::read(go[0], &byte, 1) != 0)
            ::_exit(255);
          ::_exit(cte::ReplaceFileContents(doc, texts[i]) & 0xff);
        }
        children.push_back(child);
      }
      ::close(go[0]);
      ::close(go[1]);  // all start
      std::vector<int> answers;
      {
        cte::testing::Watchdog watchdog("writers at once: " + where);
        for (pid_t child : children) {
          int status = 0;
          ::waitpid(child, &status, 0);
          answers.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
      }
      const std::string now = Read(doc);
      bool whole = false;
      for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(answers[i], 0) << where << ": writer " << i;
        whole = whole || (answers[i] == 0 && now == texts[i]);
      }
      EXPECT_TRUE(whole) << where << ": " << now.size() << " bytes, "
                         << std::count(now.begin(), now.end(), '\0') << " of them NUL";
      EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"doc.xml"}) << where;
      EXPECT_FALSE(HasRecord(doc)) << where;
      struct stat st {};
      ASSERT_EQ(::stat(doc.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 1001u) << where;
      EXPECT_EQ(st.st_mode & 07777, 0660u) << where;
      if (::testing::Test::HasFailure()) break;
    }
  }
  slowTruncationMs = 0;
}

// A copy made without a name gets one only once it holds the whole
// original, also where "<name>.original" is taken and it is named "-2".
TEST_F(ReplaceFileTest, TheCopyIsNamedOnlyOnceWhole) {
  const std::string old = "<old>" + std::string(300 << 10, 'o');
  for (bool taken : {false, true}) {
    Write(Path("doc.xml"), old);
    fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
    if (taken) Write(Path("doc.xml.original"), "da pessoa");
    const auto before = NamesIn(dir_);
    std::vector<std::string> whileUnnamed;
    std::string copied;
    cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep step, const std::string& file) {
      if (step == cte::ReplaceStep::kCopyCreated || step == cte::ReplaceStep::kCopyFilled) {
        for (const auto& n : NamesIn(dir_))
          if (std::find(before.begin(), before.end(), n) == before.end()) whileUnnamed.push_back(n);
      }
      if (step == cte::ReplaceStep::kCopyDurable) copied = Read(file);
    });
    EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0);
    cte::SetReplaceStepHookForTesting(nullptr);
    EXPECT_EQ(whileUnnamed, std::vector<std::string>{}) << "taken: " << taken;
    EXPECT_TRUE(copied == old) << copied.size() << " bytes in the copy once named";
    EXPECT_EQ(Read(Path("link.xml")), "new");
    EXPECT_EQ(NamesIn(dir_), before);
    for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
  }
}

// The copy a writer leaves (killed once it is named) can be read by whoever
// may read the file, and by no one else; none but its writer may write it.
TEST_F(ReplaceFileTest, TheCopyIsReadByWhoeverMayReadTheFile) {
  const bool root = ::geteuid() == 0;
  const uid_t me = ::geteuid();
  cte::testing::SharedFolders folders;
  ASSERT_TRUE(!root || cte::testing::MakeSharedFolders(AttributesFolder().string(), folders));
  const struct Case {
    const char* why;
    bool asRoot;
    std::string folder;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* acl;
    bool secondLink;
    uid_t writer;
    std::vector<gid_t> writerGroups;
    mode_t copyMode;  // its mode bits, ACL or not
    std::vector<uid_t> readers, others;  // users of no group but their own
    std::vector<gid_t> readingGroups;    // a user of each of these may read it
  } cases[] = {
      {"the writer's own 0600 file", false, "", me, 0, 0600, "", true, me, {}, 0600, {}, {}, {}},
      {"the writer's own 0644 file", false, "", me, 0, 0644, "", true, me, {}, 0644, {}, {}, {}},
      {"root writing another's 0600 file", true, folders.open, 1001, 1001, 0600, "", true, 0, {}, 0600, {1001},
       {1004}, {}},
      {"a colleague's file written through a named ACL entry", true, folders.open, 1001, 1002, 0640, "u:1003:rw",
       false, 1003, {}, 0640, {1001}, {1004}, {1002}},
      {"a colleague's file written through the group of a set-group-id folder", true, folders.setGroupId, 1001,
       1002, 0660, "", false, 1003, {1002}, 0640, {1001}, {1004}, {1002}},
  };
  for (const auto& c : cases) {
    if (c.asRoot && !root) continue;
    const std::string folder = c.folder.empty() ? dir_.string() : c.folder;
    const std::string doc = folder + "/doc.xml", copy = doc + ".original";
    Write(doc, "old");
    ASSERT_EQ(::chown(doc.c_str(), c.owner, c.asRoot ? c.group : ::getegid()), 0);
    ASSERT_EQ(::chmod(doc.c_str(), c.mode), 0);
    if (*c.acl) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.acl) + " '" + doc + "'").c_str()), 0);
    }
    if (c.secondLink) fs::create_hard_link(doc, folder + "/link.xml");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.writer != me && (::setgroups(c.writerGroups.size(), c.writerGroups.data()) != 0 ||
                             ::setresgid(c.writer, c.writer, c.writer) != 0 ||
                             ::setresuid(c.writer, c.writer, c.writer) != 0))
        ::_exit(1);
      cte::SetReplaceStepHookForTesting([](cte::ReplaceStep s, const std::string&) {
        if (s == cte::ReplaceStep::kCopyDurable) ::raise(SIGKILL);
      });
      cte::ReplaceFileContents(doc, "new");
      ::_exit(0);
    }
    int status = 0;
    {
      cte::testing::Watchdog watchdog(c.why);
      ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << c.why;
    ASSERT_TRUE(fs::exists(copy)) << c.why;
    EXPECT_EQ(Read(copy), "old") << c.why;
    EXPECT_EQ(Mode(copy), c.copyMode) << c.why;
    auto opens = [&](uid_t uid, std::vector<gid_t> groups, int how) {
      return AsUser(uid, uid, groups, [&] {
        const int fd = ::open(copy.c_str(), how | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return fd >= 0 ? 1 : 0;
      });
    };
    for (uid_t r : c.readers) EXPECT_EQ(opens(r, {}, O_RDONLY), 1) << c.why << ": " << r << " cannot read it";
    for (gid_t g : c.readingGroups) EXPECT_EQ(opens(1005, {g}, O_RDONLY), 1) << c.why << ": group " << g;
    for (uid_t o : c.others) EXPECT_EQ(opens(o, {}, O_RDONLY), 0) << c.why << ": " << o << " reads it";
    if (root && c.writer != 0) {  // root gives the copy to the file's owner
      for (uid_t r : c.readers) EXPECT_EQ(opens(r, {c.group}, O_WRONLY), 0) << c.why << ": " << r << " writes it";
    }
    // The owner's next call settles it.
    EXPECT_EQ(AsUser(c.owner, c.owner, {}, [&] { return cte::ReplaceFileContents(doc, "newer"); }), 0) << c.why;
    EXPECT_EQ(Read(doc), "newer") << c.why;
    EXPECT_FALSE(fs::exists(copy)) << c.why;
    fs::remove(doc);
    fs::remove(folder + "/link.xml");
  }
}

// Each thing the write makes is synced before the next step counts on it:
// the copy before it is named, the folder once it is named, the file once
// written, the folder once the copy is gone.
// Writes "new" over doc.xml in `dir` with every sync and every step of the
// replace noted in `events` (named files only where `named`); `onStep` sees
// each step too. Returns all events as one line, for a failure's message.
std::string NoteSyncsAndSteps(const fs::path& dir, bool named,
                              const std::function<void(cte::ReplaceStep, const std::string&)>& onStep) {
  {
    std::lock_guard lock(eventsLock);
    events.clear();
  }
  cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep step, const std::string& file) {
    onStep(step, file);
    Note("step " + std::to_string(static_cast<int>(step)));
  });
  cte::UseNamedTemporaryFilesForTesting(named);
  noteSyncs = true;
  EXPECT_EQ(cte::ReplaceFileContents((dir / "doc.xml").string(), "new"), 0);
  noteSyncs = false;
  cte::UseNamedTemporaryFilesForTesting(false);
  cte::SetReplaceStepHookForTesting(nullptr);
  std::string all = named ? "named: " : "unnamed: ";
  for (const auto& e : events) all += e + "; ";
  return all;
}

// Where `event` is first noted from `from` on; events.size() where nowhere.
size_t EventAt(const std::string& event, size_t from = 0) {
  for (size_t i = from; i < events.size(); ++i)
    if (events[i] == event) return i;
  return events.size();
}

// Where the step is first noted.
size_t StepAt(cte::ReplaceStep step) { return EventAt("step " + std::to_string(static_cast<int>(step))); }

TEST_F(ReplaceFileTest, WhatTheWriteOverAFileCountsOnIsSynced) {
  for (bool named : {false, true}) {
    Write(Path("doc.xml"), "old");
    fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
    const std::string doc = std::to_string(Inode(Path("doc.xml"))), folder = std::to_string(Inode(dir_.string()));
    std::string copy;
    bool recordBeforeCopyGone = false;
    std::string how = NoteSyncsAndSteps(dir_, named, [&](cte::ReplaceStep step, const std::string& file) {
      if (step == cte::ReplaceStep::kCopyDurable) copy = std::to_string(Inode(file));
      if (step == cte::ReplaceStep::kCopyRemoved) recordBeforeCopyGone = HasRecord(Path("doc.xml"));
    });
    how += " copy " + copy;
    ASSERT_FALSE(copy.empty()) << how;
    const size_t filled = StepAt(cte::ReplaceStep::kCopyFilled), recorded = StepAt(cte::ReplaceStep::kCopyRecorded),
                 durable = StepAt(cte::ReplaceStep::kCopyDurable), written = StepAt(cte::ReplaceStep::kOriginalWritten),
                 cut = StepAt(cte::ReplaceStep::kOriginalCut), synced = StepAt(cte::ReplaceStep::kOriginalSynced),
                 removed = StepAt(cte::ReplaceStep::kCopyRemoved);
    EXPECT_LT(EventAt("sync " + copy), filled) << how;
    EXPECT_LT(EventAt("sync " + doc, filled), recorded) << how;  // the record, before the copy takes its name
    EXPECT_LT(EventAt("sync " + folder, recorded), durable) << how;
    EXPECT_LT(durable, written) << how;
    EXPECT_LT(EventAt("sync " + doc, cut), synced) << how;
    EXPECT_LT(EventAt("sync " + folder, removed), events.size()) << how;
    EXPECT_TRUE(recordBeforeCopyGone) << how << ": the record went before its copy";
    EXPECT_EQ(Read(Path("link.xml")), "new");
    fs::remove(Path("doc.xml"));
    fs::remove(Path("link.xml"));
  }
}

// The file the write opens is the one it looked at: whatever takes the name
// in between (swapped in right after the look) is looked at anew, never
// written unlooked; a link is followed, and a file gone is created.
TEST_F(ReplaceFileTest, WhatTakesTheNameAfterTheLookIsLookedAtAgain) {
  const std::string doc = Path("doc.xml"), link = Path("link.xml"), spare = Path("spare"), spare2 = Path("spare2");
  const struct Case {
    const char* why;
    int swaps;  // how many looks are followed by a swap
    enum { kReadOnlyFile, kWritableFile, kLink, kRemoved } what;
    int answer;
    const char* docHolds;  // through the name, afterwards
  } cases[] = {
      {"a file that may not be written, once", 1, Case::kReadOnlyFile, EACCES, "intruder"},
      {"a writable file, once", 1, Case::kWritableFile, 0, "new"},
      {"a link, once", 1, Case::kLink, 0, "new"},
      {"nothing, the file removed", 1, Case::kRemoved, 0, "new"},
      {"a writable file, every time", 1000, Case::kWritableFile, EAGAIN, "intruder"},
  };
  for (const auto& c : cases) {
    Write(doc, "old");
    fs::create_hard_link(doc, link);
    int swaps = c.swaps;
    afterStat = [&](const char* path) {
      if (path != doc || swaps == 0) return;
      --swaps;
      if (c.what == Case::kRemoved) {
        fs::remove(doc);
        return;
      }
      if (c.what == Case::kLink) {
        Write(Path("elsewhere"), "x");
        fs::create_symlink("elsewhere", spare);
      } else {
        // With a second link, so that it too is written over in place.
        fs::remove(spare2);
        Write(spare, "intruder");
        fs::create_hard_link(spare, spare2);
        ::chmod(spare.c_str(), c.what == Case::kReadOnlyFile ? 0444 : 0644);
      }
      fs::rename(spare, doc);
    };
    const int answer = cte::ReplaceFileContents(doc, "new");
    afterStat = nullptr;
    EXPECT_EQ(answer, c.answer) << c.why;
    EXPECT_EQ(Read(doc), c.docHolds) << c.why;
    EXPECT_EQ(Read(link), "old") << c.why << ": the file swapped away was written";
    EXPECT_EQ(NamesIn(dir_, {"doc.xml", "link.xml", "elsewhere", "spare2"}), std::vector<std::string>{}) << c.why;
    for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
  }
}

// Where the kernel's copy between files answers that it cannot, the bytes
// are read and written instead, for the copy and for putting them back.
TEST_F(ReplaceFileTest, EveryAnswerOfAKernelThatCannotCopyFallsBack) {
  const std::string old = "<old>" + std::string(5000, 'o');
  for (int err : {ENOSYS, EXDEV, EOPNOTSUPP, EINVAL}) {
    Write(Path("doc.xml"), old);
    fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
    kernelCopyError = err;
    failingTruncations = 1;
    EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "<new/>"), EIO) << err;
    failingTruncations = 0;
    EXPECT_TRUE(Read(Path("link.xml")) == old) << err;
    EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "<new/>"), 0) << err;
    kernelCopyError = 0;
    EXPECT_EQ(Read(Path("link.xml")), "<new/>") << err;
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"doc.xml", "link.xml"})) << err;
    fs::remove(Path("doc.xml"));
    fs::remove(Path("link.xml"));
  }
}

// A named copy cut short by a full disk (the file size limit here) is
// removed and the file left as it was; one whose writer was killed
// meanwhile has only its hidden tagged name, never the public one, and the
// next write in the folder removes it.
TEST_F(ReplaceFileTest, ANamedCopyCutShortIsNeverLeft) {
  const std::string old = "<old>" + std::string(5000, 'o');
  for (bool killed : {false, true}) {
    // A folder of its own: the stand-in cleaner looks through it at the
    // first write in it.
    const fs::path folder = dir_ / (killed ? "killed" : "full");
    fs::create_directory(folder);
    const std::string doc = (folder / "doc.xml").string(), link = (folder / "link.xml").string();
    Write(doc, old);
    fs::create_hard_link(doc, link);
    const int answer = InChild([&] {
      if (!killed) ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{3000, 3000}, noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setrlimit(RLIMIT_FSIZE, &limit);
      cte::UseNamedTemporaryFilesForTesting(true);
      return cte::ReplaceFileContents(doc, "<new/>");
    });
    const auto left = NamesIn(folder, {"doc.xml", "link.xml"});
    if (!killed) {
      EXPECT_EQ(answer, EFBIG);
      EXPECT_EQ(left, std::vector<std::string>{});
    } else {
      EXPECT_EQ(answer, -1);
      ASSERT_EQ(left.size(), 1u);
      EXPECT_TRUE(left[0].starts_with(".doc.xml.~#cte#") && left[0].ends_with(".tmp")) << left[0];
    }
    EXPECT_TRUE(Read(link) == old) << killed;
    EXPECT_FALSE(HasRecord(doc)) << killed;
    EXPECT_EQ(cte::ReplaceFileContents(doc, "<new/>"), 0) << killed;
    EXPECT_EQ(Read(link), "<new/>") << killed;
    EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"doc.xml", "link.xml"})) << killed;
    EXPECT_FALSE(HasRecord(doc)) << killed;
  }
}

// A file cut while it is copied (by a writer that takes no lock) is copied
// again: the copy once named is the whole file. And the copy's name
// is removed only while it names the copy: a person's file put there
// meanwhile stays.
TEST_F(ReplaceFileTest, TheCopyIsWholeAndOnlyTheCopyIsRemoved) {
  Write(Path("doc.xml"), "<old/>");
  fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
  std::string copy, copied, now;
  cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep step, const std::string& file) {
    if (step == cte::ReplaceStep::kCopyDurable) {
      copy = file;
      copied = Read(file);
      now = Read(Path("doc.xml"));
    }
    if (step == cte::ReplaceStep::kOriginalSynced) {
      Write(Path("person"), "da pessoa");
      fs::rename(Path("person"), copy);
    }
  });
  cutAfterCopy = true;
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "<new/>"), 0);
  cutAfterCopy = false;
  cte::SetReplaceStepHookForTesting(nullptr);
  EXPECT_EQ(now, "<o");
  EXPECT_EQ(copied, now);
  EXPECT_EQ(Read(Path("link.xml")), "<new/>");
  EXPECT_EQ(Read(Path("doc.xml.original")), "da pessoa");
}

// A file its caller may write but not read cannot be copied: refused, and
// left as it was.
TEST_F(ReplaceFileTest, AFileThatMayBeWrittenButNotReadIsRefused) {
  const bool root = ::geteuid() == 0;
  const fs::path folder = dir_ / "wo";
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0777);
  const std::string doc = (folder / "doc.xml").string();
  Write(doc, "old");
  fs::create_hard_link(doc, folder / "link.xml");
  if (root) {
    ASSERT_EQ(::chown(doc.c_str(), 1001, 1001), 0);
  }
  ASSERT_EQ(::chmod(doc.c_str(), 0200), 0);
  const int answer = root ? AsUser(1001, 1001, {}, [&] { return cte::ReplaceFileContents(doc, "new"); })
                          : cte::ReplaceFileContents(doc, "new");
  EXPECT_EQ(answer, EACCES);
  ::chmod(doc.c_str(), 0600);
  EXPECT_EQ(Read(doc), "old");
  EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"doc.xml", "link.xml"}));
}

// The owner's own file that she may write but not read, and that her group
// may write too, is still replaced whole: the lock taken against the group's
// writers needs writing only.
TEST_F(ReplaceFileTest, TheOwnersWriteOnlyFileIsReplacedWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "an owner who is not root needs root";
  const fs::path folder = dir_ / "wo-own";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const std::string doc = (folder / "doc.xml").string();
  Write(doc, "old");
  ASSERT_EQ(::chown(doc.c_str(), 1001, 1001), 0);
  ASSERT_EQ(::chmod(doc.c_str(), 0220), 0);
  EXPECT_EQ(AsUser(1001, 1001, {}, [&] { return cte::ReplaceFileContents(doc, "new"); }), 0);
  EXPECT_EQ(Read(doc), "new");
  EXPECT_EQ(Mode(doc), 0220u);
}

// Root rewriting another user's set-user-id program gives the new file its
// owner before its mode: the kernel clears set-id bits on a change of owner.
TEST_F(ReplaceFileTest, AnotherUsersSetIdFileKeepsItsBitsWhenRootRewritesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
  for (mode_t mode : {04755, 02755, 06750}) {
    Write(Path("prog"), "old");
    ASSERT_EQ(::chown(Path("prog").c_str(), 1001, 1002), 0);
    ASSERT_EQ(::chmod(Path("prog").c_str(), mode), 0);
    EXPECT_EQ(cte::ReplaceFileContents(Path("prog"), "new"), 0);
    struct stat st {};
    ASSERT_EQ(::stat(Path("prog").c_str(), &st), 0);
    EXPECT_EQ(Read(Path("prog")), "new");
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(st.st_uid, 1001u);
    EXPECT_EQ(st.st_gid, 1002u);
  }
}

// Where the file system cannot keep the record of a write over a file, or
// the copy's mark (it keeps no user attributes, or has no room left for
// one), the write is refused before a byte is written, with a text that
// says why and what to do: never taken as recorded, so that the write goes
// on without a journal. No copy and no record are left.
TEST_F(ReplaceFileTest, AWriteOverAFileThatCannotBeRecordedIsRefused) {
  const struct Case {
    const char* attribute;
    int err;  // what setting it answers
    int answer;
    const char* words;
  } cases[] = {
      {"user.cte.journal", ENOTSUP, cte::kCopyCannotBeRecorded, "atributos estendidos"},
      {"user.cte.journal", EOPNOTSUPP, cte::kCopyCannotBeRecorded, "atributos estendidos"},
      {"user.cte.journal", ENOSPC, ENOSPC, "não há espaço livre no disco"},
      {"user.cte.journal", EDQUOT, EDQUOT, "a cota de espaço do usuário neste disco acabou"},
      {"user.cte.original", ENOTSUP, cte::kCopyCannotBeRecorded, "atributos estendidos"},
      {"user.cte.original", ENOSPC, ENOSPC, "não há espaço livre no disco"},
  };
  for (bool named : {false, true})
    for (const auto& c : cases) {
      const std::string where = std::string(c.attribute) + " " + std::strerror(c.err) + (named ? ", named" : "");
      Write(Path("doc.xml"), "old");
      fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
      refusedAttribute = c.attribute;
      refusedAttributeError = c.err;
      cte::UseNamedTemporaryFilesForTesting(named);
      const int answer = cte::ReplaceFileContents(Path("doc.xml"), "new");
      cte::UseNamedTemporaryFilesForTesting(false);
      refusedAttribute = nullptr;
      refusedAttributeError = ENOSPC;
      EXPECT_EQ(answer, c.answer) << where;
      EXPECT_EQ(Read(Path("link.xml")), "old") << where;
      EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"doc.xml", "link.xml"})) << where;
      EXPECT_FALSE(HasRecord(Path("doc.xml"))) << where;
      const std::string text = cte::WriteFailureText(Path("doc.xml"), answer);
      EXPECT_NE(text.find(c.words), std::string::npos) << where << ": " << text;
      if (c.answer == cte::kCopyCannotBeRecorded) {
        EXPECT_NE(text.find("nada foi gravado"), std::string::npos) << where << ": " << text;
      }
      fs::remove(Path("doc.xml"));
      fs::remove(Path("link.xml"));
    }
}

// A colleague's write over a document on a disk that keeps owners but no
// user attributes (an NFS share without them) cannot be journalled, nor
// made by a whole replace, whose new file would be hers: refused with the
// text that names the disk, the document and its folder as they were.
TEST_F(ReplaceFileTest, AColleaguesWriteWhereNoJournalCanBeKeptNamesTheDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const std::string doc = Path("d.xml");
  Write(doc, "old");
  ASSERT_EQ(::chown(doc.c_str(), 1001, 1001), 0);
  ASSERT_EQ(::chmod(doc.c_str(), 0666), 0);
  refusedAttribute = "user.cte.original";
  refusedAttributeError = ENOTSUP;
  const std::string answer = CallAs(1003, [&](std::string& told) {
    const int err = cte::ReplaceFileContents(doc, "new");
    told = cte::WriteFailureText(doc, err);
    return err;
  });
  refusedAttribute = nullptr;
  refusedAttributeError = ENOSPC;
  EXPECT_EQ(answer.substr(0, answer.find('|')), std::to_string(cte::kCopyCannotBeRecorded)) << answer;
  EXPECT_NE(answer.find("o disco desta pasta não guarda atributos estendidos"), std::string::npos) << answer;
  EXPECT_EQ(Read(doc), "old");
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"d.xml"});
}

// A writer waits for another's lock on the file for a bounded time, then
// gives up with EBUSY and writes nothing; a reader reads a file that another
// holds with no write of this library in progress.
TEST_F(ReplaceFileTest, AFileHeldTooLongIsBusy) {
  Write(Path("doc.xml"), "old");
  fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
  const int held = ::open(Path("doc.xml").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
  cte::SetLockWaitForTesting(std::chrono::milliseconds(200));
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), EBUSY);
  std::string bytes;
  EXPECT_EQ(cte::ReadRegularFile(Path("doc.xml"), bytes), 0);
  EXPECT_EQ(bytes, "old");
  ::close(held);
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), "new"), 0);
  cte::SetLockWaitForTesting(std::chrono::milliseconds(15000));
  EXPECT_EQ(Read(Path("link.xml")), "new");
  EXPECT_NE(cte::WriteFailureText(Path("doc.xml"), EBUSY).find("outro programa"), std::string::npos);
}

// Someone who may make files in the folder but may not write the document
// can neither record a write on it nor have a copy of his taken for its
// original, however like one it looks: the document is read and written as
// it is, and his file stays.
TEST_F(ReplaceFileTest, AStrangersLookAlikeCopyIsNeverTakenForTheOriginal) {
  if (::geteuid() != 0) GTEST_SKIP() << "a stranger needs root";
  const fs::path folder = AttributesFolder() / "open";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const std::string doc = (folder / "doc.xml").string(), planted = doc + ".original";
  Write(doc, "<old/>");
  ASSERT_EQ(::chown(doc.c_str(), 1001, 1001), 0);
  ASSERT_EQ(::chmod(doc.c_str(), 0644), 0);
  ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
  // The stranger, 1004, plants a copy holding his text, with a record of
  // his own on it, and cannot put one on the document.
  EXPECT_EQ(AsUser(1004, 1004, {}, [&] {
              const int fd = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
              const bool made = fd >= 0 && ::write(fd, "<evil>", 6) == 6;
              if (fd >= 0) ::close(fd);
              const std::string record = "1 0 0 -1 -1 6 6 " + std::string(64, '0');
              const bool onCopy = ::setxattr(planted.c_str(), "user.cte.journal", record.data(), record.size(), 0) == 0;
              const bool onDoc = ::setxattr(doc.c_str(), "user.cte.journal", record.data(), record.size(), 0) == 0;
              return made && onCopy && !onDoc ? 0 : 1;
            }),
            0);
  EXPECT_EQ(AsUser(1001, 1001, {}, [&] {
              std::string bytes;
              return cte::ReadRegularFile(doc, bytes) == 0 && bytes == "<old/>" ? 0 : 1;
            }),
            0);
  EXPECT_EQ(AsUser(1003, 1003, {}, [&] { return cte::ReplaceFileContents(doc, "<new/>"); }), 0);
  EXPECT_EQ(Read(doc), "<new/>");
  EXPECT_EQ(Read(planted), "<evil>");
  EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"doc.xml", "doc.xml.original"}));
}

// A colleague who may write the owner's document sets a record on it that
// names, as the copy beside it, a file he may not read (renamed to the
// copy's name, or the owner's own look-alike in a sticky folder), with what
// he can see of it: its size. Nothing of that file reaches the document,
// nor is it removed, whoever calls next (the owner reading, then writing,
// or root); the read is refused with a text naming the copy, and the write
// keeps what the document held beside it. A record claiming the document
// is its own original goes, and still leaves the file alone.
TEST_F(ReplaceFileTest, AForgedRecordNeitherReadsNorRemovesAnotherFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  for (mode_t folderMode : {02770, 03770}) {
    const bool sticky = folderMode & 01000;
    for (uid_t caller : {1001u, 0u}) {
      for (bool claimsOriginal : {false, true}) {
        const std::string where = std::string(sticky ? "sticky" : "group") + " folder, caller " +
                                  std::to_string(caller) + (claimsOriginal ? ", record claims the document" : "");
        const fs::path folder = AttributesFolder() / "office";
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), 0, kOffice), 0);
        ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
        const std::string doc = (folder / "d.xml").string(), copyName = doc + ".original";
        const std::string aside = doc + ".interrompido";
        const std::string mine = "<d>the owner's document</d>", secret = "the owner's private notes";
        Write(doc, mine);
        ASSERT_EQ(::chown(doc.c_str(), 1001, kOffice), 0);
        ASSERT_EQ(::chmod(doc.c_str(), caller == 0 ? 0666 : 0664), 0);
        // Root's call: a third user's private file; else the owner's.
        const uid_t victim = caller == 0 ? 1002 : 1001;
        const std::string privateFile = (folder / "private.txt").string();
        Write(privateFile, secret);
        ASSERT_EQ(::chown(privateFile.c_str(), victim, victim), 0);
        ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
        if (sticky) {
          // The colleague cannot rename it there: the owner's own file
          // already bears the copy's name.
          ASSERT_EQ(::rename(privateFile.c_str(), copyName.c_str()), 0);
        }
        const std::string oldHash = claimsOriginal ? Sha256Hex(mine) : std::string(64, 'b');
        const size_t oldSize = claimsOriginal ? mine.size() : secret.size();
        EXPECT_EQ(AsUser(1003, 1003, {kOffice}, [&] {
                    if (!sticky && ::rename(privateFile.c_str(), copyName.c_str()) != 0) return 1;
                    if (::open(copyName.c_str(), O_RDONLY) >= 0) return 2;  // he may not read it
                    return SetAttribute(doc, "user.cte.journal", ForgedRecord(doc, oldSize, oldHash)) ? 0 : 3;
                  }),
                  0)
            << where;
        const auto before = cte::testing::LookAt(copyName);
        const int readAnswer = AsUser(caller, caller, {kOffice}, [&] {
          std::string bytes;
          const int err = cte::ReadRegularFile(doc, bytes);
          if (err == 0) return bytes == mine ? 0 : 1;
          return err == cte::kOriginalUnproven ? 2 : 3;
        });
        const std::string text = cte::ReadFailureText(doc, cte::kOriginalUnproven);
        const int writeAnswer =
            AsUser(caller, caller, {kOffice}, [&] { return cte::ReplaceFileContents(doc, "<new/>") == 0 ? 0 : 1; });
        // Root writes no other user's file in a sticky folder.
        const bool mayWrite = !(sticky && caller == 0);
        EXPECT_EQ(writeAnswer, mayWrite ? 0 : 1) << where;
        EXPECT_EQ(Read(doc), mayWrite ? "<new/>" : mine) << where;
        if (claimsOriginal) {
          EXPECT_EQ(readAnswer, 0) << where;
          EXPECT_FALSE(fs::exists(aside)) << where;
        } else {
          // Nothing proves what the document was: the read fails and says
          // so; a whole new text replaces it, and what it held is kept.
          EXPECT_EQ(readAnswer, 2) << where;
          EXPECT_NE(text.find("\"" + copyName + "\""), std::string::npos) << text;
          EXPECT_NE(text.find("precisa ser conferido"), std::string::npos) << text;
          EXPECT_EQ(HasRecord(doc), !mayWrite) << where;
          if (mayWrite) {
            EXPECT_EQ(Read(aside), mine) << where;
          }
        }
        EXPECT_EQ(cte::testing::LookAt(copyName), before) << where;
        EXPECT_EQ(Read(copyName), secret) << where;
      }
    }
  }
}

// A write through one name of a file with two links (in two folders),
// killed inside its write, leaves a torn text; a call through the other
// name finds the copy from the record and never reads, signs or keeps the
// torn text. With the copy moved aside, reads fail with a text naming
// where the copy was made, and the record stays for the copy's return; a
// person's "<name>.original" removed after the copy took "-2" changes
// nothing.
TEST_F(ReplaceFileTest, ATornTextIsNeverTakenThroughAnotherName) {
  const std::string old = "<old>" + std::string(5000, 'o') + "</old>";
  const std::string fresh = "<new>" + std::string(9000, 'n') + "</new>";
  const fs::path a = dir_ / "a", b = dir_ / "b";
  for (const char* how : {"read", "written", "copy moved aside", "a person's file removed"}) {
    fs::remove_all(a);
    fs::remove_all(b);
    fs::create_directory(a);
    fs::create_directory(b);
    const std::string first = (a / "doc.xml").string(), second = (b / "other.xml").string();
    Write(first, old);
    fs::create_hard_link(first, second);
    const bool personsFile = std::string(how) == "a person's file removed";
    if (personsFile) Write(first + ".original", "a person's own file");
    const int status = KilledWriter(first, fresh, ::geteuid(), cte::ReplaceStep::kCopyRemoved, false, 6000);
    ASSERT_TRUE(WIFSIGNALED(status)) << how;
    const std::string copy = first + (personsFile ? ".original-2" : ".original");
    ASSERT_EQ(Read(copy), old) << how;
    ASSERT_NE(Read(second), old) << how;
    ASSERT_NE(Read(second), fresh) << how;
    if (personsFile) fs::remove(first + ".original");
    if (std::string(how) == "copy moved aside") {
      fs::rename(copy, dir_ / "moved");
      std::string bytes;
      EXPECT_EQ(cte::ReadRegularFile(second, bytes), cte::kOriginalUnproven) << how;
      EXPECT_EQ(bytes, "") << how;
      EXPECT_EQ(cte::ReadRegularFile(first, bytes), cte::kOriginalUnproven) << how;
      EXPECT_TRUE(HasRecord(second)) << how;
      const std::string text = cte::ReadFailureText(second, cte::kOriginalUnproven);
      EXPECT_NE(text.find("\"" + copy + "\""), std::string::npos) << text;
      // Put back, it settles.
      fs::rename(dir_ / "moved", copy);
    }
    if (std::string(how) == "written") {
      EXPECT_EQ(cte::ReplaceFileContents(second, "<signed/>"), 0) << how;
      EXPECT_EQ(Read(first), "<signed/>") << how;
    } else {
      std::string bytes;
      EXPECT_EQ(cte::ReadRegularFile(second, bytes), 0) << how;
      EXPECT_TRUE(bytes == old) << how << ": " << bytes.size() << " bytes read";
      EXPECT_TRUE(Read(first) == old) << how;
    }
    EXPECT_FALSE(HasRecord(second)) << how;
    EXPECT_EQ(NamesIn(a), std::vector<std::string>{"doc.xml"}) << how;
  }
}

// Where the file system gives no locks, a writer over someone else's file
// is refused before a byte is written, while the owner's own file open to
// her group is replaced whole, with no record to settle; and a reader of a
// document that a writer (on a host where locks work) is writing reads the
// original from its copy and settles nothing, so the writer ends whole:
// also when the file looks whole, since the writer may go on while it is
// read (the new text written and cut; or the original still untouched, the
// writer going on as soon as the read has begun).
TEST_F(ReplaceFileTest, NothingIsSettledWithoutALock) {
  const std::string old = "<old>" + std::string(3000, 'o') + "</old>", fresh = "<new/>";
  Write(Path("own.xml"), old);
  ::chmod(Path("own.xml").c_str(), 0664);
  Write(Path("doc.xml"), old);
  fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
  noLocks = true;
  EXPECT_EQ(cte::ReplaceFileContents(Path("own.xml"), fresh), 0);
  EXPECT_EQ(cte::ReplaceFileContents(Path("doc.xml"), fresh), cte::kNoLocksHere);
  noLocks = false;
  EXPECT_EQ(Read(Path("own.xml")), fresh);
  EXPECT_EQ(Mode(Path("own.xml")), 0664u);
  fs::remove(Path("own.xml"));
  EXPECT_EQ(Read(Path("doc.xml")), old);
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"doc.xml", "link.xml"}));
  EXPECT_NE(cte::WriteFailureText(Path("doc.xml"), cte::kNoLocksHere).find("travas"), std::string::npos);

  const std::string sameLength = "<new>" + std::string(old.size() - 11, 'n') + "</new>";
  const struct Case {
    const char* why;
    std::vector<cte::ReplaceStep> steps;  // where the writer is paused, then let go to mid-read
    std::string text;
  } cases[] = {
      {"half-way, the new text written, not yet cut", {cte::ReplaceStep::kOriginalWritten}, fresh},
      {"looking whole, the new text written and cut", {cte::ReplaceStep::kOriginalCut}, fresh},
      {"looking whole, the original untouched until the read begins",
       {cte::ReplaceStep::kCopyDurable, cte::ReplaceStep::kOriginalWritten}, sameLength},
  };
  for (const auto& c : cases) {
    Write(Path("doc.xml"), old);
    PausedWriter writer(Path("doc.xml"), c.text, c.steps, Person{::geteuid(), ::getegid(), {}});
    ASSERT_TRUE(writer.Stopped()) << c.why;
    ASSERT_EQ(Read(Path("doc.xml")) == old, c.steps.size() > 1) << c.why;
    bool resumed = c.steps.size() == 1;
    if (!resumed) {
      cte::SetReadForTesting([&](int fd, void* into, size_t most) -> ssize_t {
        if (resumed) return ::read(fd, into, most);
        const ssize_t n = ::read(fd, into, std::min<size_t>(most, 16));
        resumed = writer.Resume();  // its new text over the file, not yet cut
        return n;
      });
    }
    noLocks = true;
    std::string bytes;
    EXPECT_EQ(cte::ReadRegularFile(Path("doc.xml"), bytes), 0) << c.why;
    noLocks = false;
    cte::SetReadForTesting(nullptr);
    EXPECT_TRUE(resumed) << c.why;
    EXPECT_TRUE(bytes == old) << c.why << ": " << bytes.size() << " bytes read, "
                              << std::count(bytes.begin(), bytes.end(), 'n') << " of them of the new text";
    EXPECT_TRUE(HasRecord(Path("doc.xml"))) << c.why;
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"doc.xml", "doc.xml.original", "link.xml"})) << c.why;
    EXPECT_TRUE(writer.Finish()) << c.why;
    EXPECT_TRUE(Read(Path("link.xml")) == c.text) << c.why;
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"doc.xml", "link.xml"})) << c.why;
  }
}

// The owner's whole replace of a document a colleague may write waits for
// the colleague's write in progress (his lock taken, his copy not yet
// recorded) instead of overtaking it: the colleague's write is not lost in
// a replaced file, and the owner's text is the last. The colleague may
// write it through the bits for others, for the group alone, or a named
// entry of its ACL (the group bits of its mode are then the ACL's mask).
TEST_F(ReplaceFileTest, TheWholeReplaceWaitsForAWriterStillCopying) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const struct Case {
    const char* why;
    mode_t mode;
    const char* acl;
  } cases[] = {
      {"others may write", 0666, ""},
      {"the group may write", 0660, ""},
      {"a named entry of its ACL", 0640, "u:1003:rw"},
  };
  for (const auto& c : cases) {
    const fs::path folder = AttributesFolder() / "office";
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string doc = (folder / "doc.xml").string();
    Write(doc, "<old/>");
    ASSERT_EQ(::chown(doc.c_str(), kOwner, kOffice), 0);
    ASSERT_EQ(::chmod(doc.c_str(), c.mode), 0);
    if (*c.acl) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.acl) + " '" + doc + "'").c_str()), 0) << c.why;
    }
    PausedWriter colleague(doc, "<colleague/>", cte::ReplaceStep::kCopyFilled, kColleague, {kOffice});
    ASSERT_TRUE(colleague.Stopped()) << c.why;
    std::atomic<bool> ownerDone{false};
    std::thread owner([&] {
      EXPECT_EQ(AsUser(kOwner, kOwner, {kOffice}, [&] { return cte::ReplaceFileContents(doc, "<owner/>"); }), 0)
          << c.why;
      ownerDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(ownerDone) << c.why << ": the owner's replace overtook a writer holding the lock";
    EXPECT_TRUE(colleague.Finish()) << c.why;
    owner.join();  // AsUser's child is bounded
    EXPECT_EQ(Read(doc), "<owner/>") << c.why;
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"doc.xml"}) << c.why;
  }
}

// The copy has the document's readers and no one else's: an entry of the
// folder's default ACL for a user the document's mode denies is not
// inherited; and a named copy has no public name until it is whole and
// recorded.
TEST_F(ReplaceFileTest, TheCopyHasExactlyTheDocumentsReaders) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  // A colleague of the group, and the owner through a second link.
  for (uid_t writer : {1003u, 1001u})
  for (bool named : {false, true}) {
    const fs::path folder = AttributesFolder() / "acl", link = AttributesFolder() / "acl-link.xml";
    fs::remove_all(folder);
    fs::remove(link);
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string doc = (folder / "doc.xml").string(), copy = doc + ".original";
    Write(doc, "<old/>");
    ASSERT_EQ(::chown(doc.c_str(), 1001, 1010), 0);
    ASSERT_EQ(::chmod(doc.c_str(), 0660), 0);
    ASSERT_EQ(std::system(("setfacl -d -m u:1004:rw '" + folder.string() + "'").c_str()), 0);
    if (writer == 1001) fs::create_hard_link(doc, link);
    // Killed once the copy is named.
    const pid_t child = ::fork();
    if (child == 0) {
      if (!BecomeUser(writer, 1010)) ::_exit(1);
      cte::UseNamedTemporaryFilesForTesting(named);
      cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep s, const std::string&) {
        struct stat st {};
        const bool isPublic = ::lstat(copy.c_str(), &st) == 0;
        if (s != cte::ReplaceStep::kCopyDurable && isPublic) ::_exit(4);  // named before it is recorded
        if (s == cte::ReplaceStep::kCopyRecorded && !HasRecord(doc)) ::_exit(5);
        if (s == cte::ReplaceStep::kCopyDurable) ::raise(SIGKILL);
      });
      cte::ReplaceFileContents(doc, "<new/>");
      ::_exit(0);
    }
    int status = 0;
    {
      cte::testing::Watchdog watchdog("a writer to be killed");
      ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << named << " " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    ASSERT_EQ(Read(copy), "<old/>");
    EXPECT_EQ(AsUser(1004, 1004, {}, [&] { return ::open(copy.c_str(), O_RDONLY) < 0 ? 0 : 1; }), 0)
        << named << ": " << Acl(copy);
    EXPECT_EQ(AsUser(1001, 1001, {}, [&] { return Read(copy) == "<old/>" ? 0 : 1; }), 0) << named;
    EXPECT_EQ(Acl(copy).find("user:1004"), std::string::npos) << Acl(copy);
    EXPECT_EQ(AsUser(1001, 1001, {}, [&] { return cte::ReplaceFileContents(doc, "<owner/>"); }), 0) << named;
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"doc.xml"}) << named;
    fs::remove(link);
  }
}

// In a sticky folder, a colleague meets another colleague's broken write
// over the folder owner's document, whose text the record proves whole, and
// may not remove the other's copy: the record has done its work, so his
// read or his write goes on, the copy stays where it is (its owner's), and
// he is told where it is.
TEST_F(ReplaceFileTest, ACopyThatCannotBeRemovedHoldsNoWholeDocumentUp) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  for (bool reading : {true, false}) {
    const std::string how = reading ? "read" : "written";
    const fs::path folder = AttributesFolder() / "sticky";
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 1004, 1004), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const std::string doc = (folder / "doc.xml").string(), copy = doc + ".original";
    const std::string old = "<old>" + std::string(3000, 'o') + "</old>";
    Write(doc, old);
    ASSERT_EQ(::chown(doc.c_str(), 1004, 1004), 0);
    ASSERT_EQ(::chmod(doc.c_str(), 0666), 0);
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<new/>", 1003, cte::ReplaceStep::kOriginalWritten, false)));
    ASSERT_TRUE(HasRecord(doc));
    EXPECT_EQ(AsUser(1002, 1002, {}, [&] {
                std::string bytes, told;
                const int err = reading ? cte::ReadRegularFile(doc, bytes, cte::kDocumentSizeLimit, told)
                                        : cte::ReplaceFileContents(doc, "<his/>", told);
                if (err) return 1;
                if (reading && bytes != "<new/>") return 2;
                return told.find("\"" + copy + "\"") != std::string::npos ? 0 : 3;
              }),
              0)
        << how;
    EXPECT_EQ(Read(doc), reading ? "<new/>" : "<his/>") << how;
    EXPECT_FALSE(HasRecord(doc)) << how;
    EXPECT_EQ(Read(copy), old) << how << ": the other's copy went";
    EXPECT_EQ(AsUser(1002, 1002, {}, [&] { return cte::ReplaceFileContents(doc, "<hers/>"); }), 0) << how;
    EXPECT_EQ(Read(doc), "<hers/>") << how;
    EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"doc.xml", "doc.xml.original"})) << how;
  }
}

// A lock another program holds on a document (a classic record lock, as an
// editor or a file server's client takes) holds no read of it: with no
// record of ours there is nothing to wait for. A read that the file changes
// under is read again; one that it changes under every time (the program
// keeps changing it) waits for the lock at last, and so ends, busy within
// the wait, instead of reading again for ever.
TEST_F(ReplaceFileTest, AnotherProgramsLockHoldsNoRead) {
  Write(Path("doc.xml"), "<old/>");
  int held[2], done[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t editor = ::fork();
  ASSERT_GE(editor, 0);
  if (editor == 0) {
    // Its own ends only: it ends when the test lets go of the other, or ends.
    ::close(held[0]);
    ::close(done[1]);
    const int fd = ::open(Path("doc.xml").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    char c = 0;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0 || ::write(held[1], "h", 1) != 1) ::_exit(1);
    ::_exit(::read(done[0], &c, 1) == 0 ? 0 : 2);
  }
  ::close(held[1]);
  ::close(done[0]);
  char c = 0;
  {
    cte::testing::Watchdog watchdog("an editor to lock the file");
    ASSERT_EQ(::read(held[0], &c, 1), 1);
  }
  ::close(held[0]);
  std::string bytes;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(cte::ReadRegularFile(Path("doc.xml"), bytes), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(bytes, "<old/>");
  // Changed while read: read again, whole.
  // The first read takes the start of the old text, then the file changes.
  int reads = 0;
  cte::SetReadForTesting([&](int fd, void* into, size_t most) -> ssize_t {
    if (++reads > 1) return ::read(fd, into, most);
    Write(Path("doc.xml"), "<changed meanwhile/>");
    std::memcpy(into, "<ol", 3);
    ::lseek(fd, 3, SEEK_SET);
    return 3;
  });
  EXPECT_EQ(cte::ReadRegularFile(Path("doc.xml"), bytes), 0);
  cte::SetReadForTesting(nullptr);
  EXPECT_EQ(bytes, "<changed meanwhile/>");
  // Changed as each read begins, for good: in a child, killed should it
  // read on past its bound.
  const int answer = InChild(
      [&] {
        cte::SetLockWaitForTesting(std::chrono::milliseconds(300));
        size_t length = 0;
        cte::SetReadForTesting([&](int fd, void* into, size_t most) -> ssize_t {
          if (::lseek(fd, 0, SEEK_CUR) == 0) Write(Path("doc.xml"), "<" + std::string(++length, 'v') + "/>");
          return ::read(fd, into, most);
        });
        std::string got;
        const int err = cte::ReadRegularFile(Path("doc.xml"), got);
        return err == EBUSY && got.empty() ? 0 : 1;
      },
      std::chrono::seconds(10));
  EXPECT_EQ(answer, 0) << (answer < 0 ? "the read went on for good" : "the read was not busy");
  ::close(done[1]);  // the editor ends
  int status = 0;
  EXPECT_TRUE(cte::testing::WaitWithin(editor, status));
}

// Settling a broken write makes the whole text durable before its copy
// goes, and the folder without the copy durable before the record goes: a
// machine stopped in between finds the record with its copy, or neither. A
// completed new text and a restored original alike, whoever settles it: a
// read, a write over the file, or the owner's whole replace.
TEST_F(ReplaceFileTest, ASettledTextIsSyncedBeforeItsCopyGoes) {
  const std::string old = "<old>" + std::string(3000, 'o') + "</old>";
  enum How { kRead, kWrittenOver, kReplacedWhole };
  for (bool completed : {true, false})
    for (How how : {kRead, kWrittenOver, kReplacedWhole}) {
      const std::string where = std::string(completed ? "completed, " : "restored, ") +
                                (how == kRead ? "read" : how == kWrittenOver ? "written over" : "replaced whole");
      Write(Path("doc.xml"), old);
      fs::create_hard_link(dir_ / "doc.xml", dir_ / "link.xml");
      const int status = completed ? KilledWriter(Path("doc.xml"), "<new/>", ::geteuid(),
                                                  cte::ReplaceStep::kOriginalWritten, false)
                                   : KilledWriter(Path("doc.xml"), std::string(9000, 'n'), ::geteuid(),
                                                  cte::ReplaceStep::kCopyRemoved, false, 5000);
      ASSERT_TRUE(WIFSIGNALED(status)) << where;
      if (how == kReplacedWhole) fs::remove(Path("link.xml"));
      const std::string doc = std::to_string(Inode(Path("doc.xml")));
      const ino_t folder = Inode(dir_.string());
      const std::string copy = Path("doc.xml.original");
      {
        std::lock_guard lock(eventsLock);
        events.clear();
      }
      bool copyThere = false;
      cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep step, const std::string& file) {
        if (step == cte::ReplaceStep::kCopyProven) Note("proven");
        if (step != cte::ReplaceStep::kSettledText) return;
        copyThere = fs::exists(file);
        Note("settled");
      });
      afterRemovedAttribute = [&](const char* name) {
        if (std::string(name) == "user.cte.journal") Note("record removed");
      };
      beforeSync = [&](int fd) {
        struct stat st {}, gone {};
        if (::fstat(fd, &st) == 0 && st.st_ino == folder && ::lstat(copy.c_str(), &gone) != 0)
          Note("folder synced, copy gone");
      };
      noteSyncs = true;
      std::string bytes;
      const int answer = how == kRead ? cte::ReadRegularFile(Path("link.xml"), bytes)
                                      : cte::ReplaceFileContents(Path("doc.xml"), "<newer/>");
      noteSyncs = false;
      beforeSync = nullptr;
      afterRemovedAttribute = nullptr;
      cte::SetReplaceStepHookForTesting(nullptr);
      EXPECT_EQ(answer, 0) << where;
      if (how == kRead) {
        EXPECT_EQ(bytes, completed ? "<new/>" : old) << where;
      } else {
        EXPECT_EQ(Read(Path("doc.xml")), "<newer/>") << where;
      }
      EXPECT_TRUE(copyThere) << where;
      std::string all;
      for (const auto& e : events) all += e + "; ";
      EXPECT_LT(EventAt("sync " + doc), EventAt("settled")) << where << ": " << all;
      // The first record removed is the settled one's.
      EXPECT_LT(EventAt("folder synced, copy gone", EventAt("proven")), EventAt("record removed"))
          << where << ": " << all;
      const std::vector<std::string> left =
          how == kReplacedWhole ? std::vector<std::string>{"doc.xml"} : std::vector<std::string>{"doc.xml", "link.xml"};
      EXPECT_EQ(NamesIn(dir_), left) << where;
      fs::remove(Path("doc.xml"));
      fs::remove(Path("link.xml"));
    }
}

// A name of `length` bytes (".xml" included) of "a"s, with the UTF-8
// character `wide` across byte `at` (from its byte at - 1) where given.
std::string LongName(size_t length, size_t at = 0, const std::string& wide = "") {
  std::string name(length - 4, 'a');
  if (!wide.empty()) name.replace(at - 1, wide.size(), wide);
  return name + ".xml";
}

// A document whose name is as long as a name may be is saved both ways:
// the stand-in and the copy beside it take names cut to fit, the copy's cut
// at a character's start (it keeps the document's visible name), and
// nothing is left behind.
TEST_F(ReplaceFileTest, ADocumentWithALongNameIsSaved) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague's file needs root";
  cte::testing::SharedFolders folders;
  ASSERT_TRUE(cte::testing::MakeSharedFolders(AttributesFolder().string(), folders));
  const fs::path folder = folders.open;
  // The copy's name keeps 246 bytes of the document's (".original" makes up
  // NAME_MAX); the stand-in's keeps 200.
  const std::string names[] = {
      LongName(230),           LongName(255),         LongName(255, 246, "\u00e7"),
      LongName(252, 246, "\u20ac"), LongName(255, 200, "\U0001d11e"),
  };
  enum How { kWhole, kSecondLink, kColleague };
  for (const std::string& name : names) {
    for (How how : {kWhole, kSecondLink, kColleague}) {
      const std::string why = std::to_string(name.size()) + " bytes, " +
                              (how == kWhole ? "replaced whole" : how == kSecondLink ? "two links" : "a colleague");
      const std::string doc = (folder / name).string(), link = (folder / "link.xml").string();
      Write(doc, "old");
      const uid_t owner = how == kColleague ? 1001 : 0;
      ASSERT_EQ(::chown(doc.c_str(), owner, owner), 0) << why;
      ASSERT_EQ(::chmod(doc.c_str(), 0666), 0) << why;
      if (how == kSecondLink) fs::create_hard_link(doc, link);
      const ino_t inode = Inode(doc);
      std::string copy;
      cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep step, const std::string& file) {
        if (step == cte::ReplaceStep::kCopyDurable) copy = fs::path(file).filename().string();
      });

      if (how == kColleague) {
        EXPECT_EQ(AsUser(1003, 1003, {}, [&] { return cte::ReplaceFileContents(doc, "new"); }), 0) << why;
      } else {
        EXPECT_EQ(cte::ReplaceFileContents(doc, "new"), 0) << why;
      }
      cte::SetReplaceStepHookForTesting(nullptr);
      EXPECT_EQ(Read(doc), "new") << why;
      EXPECT_EQ(Inode(doc) != inode, how == kWhole) << why;
      struct stat st {};
      ASSERT_EQ(::stat(doc.c_str(), &st), 0) << why;
      EXPECT_EQ(st.st_uid, owner) << why;
      if (how == kSecondLink) {
        EXPECT_EQ(Read(link), "new") << why;
        EXPECT_TRUE(copy.ends_with(".original")) << why << ": " << copy;
        const std::string kept = copy.substr(0, copy.size() - std::min(copy.size(), std::strlen(".original")));
        EXPECT_TRUE(name.starts_with(kept)) << why << ": " << copy;
        EXPECT_TRUE(kept.size() == name.size() || (static_cast<unsigned char>(name[kept.size()]) & 0xC0) != 0x80)
            << why << ": the copy's name cuts a character, " << copy;
      }
      EXPECT_EQ(NamesIn(folder, {"set-gid", "link.xml"}), std::vector<std::string>{name}) << why;
      fs::remove(doc);
      fs::remove(link);
    }
  }
}

// The whole replace's stand-in is synced before it is renamed over the file,
// and the folder after: a machine stopped at any moment keeps the old file
// or the whole new one.
TEST_F(ReplaceFileTest, TheStandInIsSyncedBeforeItsRename) {
  for (bool named : {false, true}) {
    Write(Path("doc.xml"), "old");
    const std::string folder = std::to_string(Inode(dir_.string()));
    std::string standIn;
    std::string how = NoteSyncsAndSteps(dir_, named, [&](cte::ReplaceStep step, const std::string& file) {
      if (step == cte::ReplaceStep::kStandInReady) standIn = std::to_string(Inode(file));
    });
    how += " stand-in " + standIn;
    EXPECT_EQ(Read(Path("doc.xml")), "new") << how;
    ASSERT_EQ(std::to_string(Inode(Path("doc.xml"))), standIn) << how;
    const size_t ready = StepAt(cte::ReplaceStep::kStandInReady);
    EXPECT_LT(EventAt("sync " + standIn), ready) << how;
    EXPECT_LT(EventAt("sync " + folder, ready), events.size()) << how;
  }
}

}  // namespace
