// The journal of a write over a file, tried where a fault would leave every
// other test passing: a reader half-way through a write, a disk with no
// room for the record, a record copied onto another file, a record and a
// mark forged by whoever may write the document, a copy the settler cannot
// read, changed or grown; the whole replace beside a writer of the group,
// on a share without locks, after its own killed write; the folder's sync
// once the copy goes; a read with no locks, one held off for good by
// another program, and the longest chain of links.
//
// Each test goes through the public calls and looks at what is on disk
// (the files, "user.cte.journal" and "user.cte.original"); a forged record
// is made by one helper, from the record's present format.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/regular_file.h"
#include "tests/support/entry_look.h"
#include "tests/support/failing_calls.h"
#include "tests/support/other_processes.h"
#include "tests/support/special_files.h"

namespace {
using cte::testing::noLocks;
using cte::testing::refusedAttribute;
using cte::testing::refusedAttributeError;
// Where folder syncs and the record's removal are noted: the folder's inode
// (0 for none) and the copy whose presence each sync notes.
std::atomic<ino_t> notedFolder{0};
std::string notedCopy;
std::mutex eventsLock;
std::vector<std::string> events;
void Note(const std::string& event) {
  std::lock_guard lock(eventsLock);
  events.push_back(event);
}
}  // namespace

// These stand in for the C library's too (see failing_calls.h).
extern "C" int fremovexattr(int fd, const char* name) noexcept {
  if (notedFolder && std::strcmp(name, "user.cte.journal") == 0) Note("record removed");
  return static_cast<int>(::syscall(SYS_fremovexattr, fd, name));
}
extern "C" int fsync(int fd) {
  struct stat st {};
  if (notedFolder && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_ino == notedFolder) {
    struct stat copy {};
    Note(::lstat(notedCopy.c_str(), &copy) == 0 ? "folder synced" : "folder synced, copy gone");
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;
using cte::ReplaceStep;
using cte::testing::AsUser;
using cte::testing::InChild;
using cte::testing::KilledWriter;
using cte::testing::PausedWriter;
using cte::testing::Person;

constexpr gid_t kOffice = 1010;  // the group of an office's clerks

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool HasRecord(const std::string& path) { return ::lgetxattr(path.c_str(), "user.cte.journal", nullptr, 0) >= 0; }

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

// What a read of `path` as `who` comes to, in one number a child can give
// back: kWant when it reads `want`, kRefused with nothing read when it
// fails with `refusal`, else kOther.
enum ReadAnswer { kWant = 0, kRefused = 1, kOther = 2 };
int ReadAs(const Person& who, const std::string& path, const std::string& want, int refusal) {
  return AsUser(who.uid, who.gid, who.groups, [&] {
    std::string bytes;
    const int err = cte::ReadRegularFile(path, bytes);
    if (err == 0) return bytes == want ? kWant : kOther;
    return err == refusal && bytes.empty() ? kRefused : kOther;
  });
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < size; ++i) hex += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
  return hex;
}

// A journal as someone who may write the document could forge it, in the
// record's present format: the record that goes on the document, telling
// of a write from `oldText` to `newText` whose copy is at `copy`, and the
// mark of that write on a copy of the file looked at as `file`.
struct ForgedJournal {
  std::string oldText, newText, copy;
  std::string nonce = std::string(32, 'a');

  std::string Record() const {
    return "cte-journal 2 " + nonce + " " + std::to_string(oldText.size()) + " " + Sha256Hex(oldText) + " " +
           std::to_string(newText.size()) + " " + Sha256Hex(newText) + " " + std::to_string(copy.size()) +
           " 0\n" + copy;
  }
  std::string Mark(const struct stat& file) const {
    return "cte-copy 2 " + nonce + " " + std::to_string(file.st_dev) + " " + std::to_string(file.st_ino);
  }
};

class JournalFaultsTest : public ::testing::Test {
 protected:
  // A folder every user may reach, on a file system that keeps user
  // attributes (tmpfs keeps them only from Linux 6.6 on).
  void SetUp() override {
    for (const fs::path& base : {fs::temp_directory_path(), fs::path("/var/tmp")}) {
      dir_ = base / ("journal_faults_" + std::to_string(::getpid()));
      fs::remove_all(dir_);
      fs::create_directory(dir_);
      ::chmod(dir_.c_str(), 0755);
      if (::setxattr(dir_.c_str(), "user.probe", "1", 1, 0) == 0) {
        ::removexattr(dir_.c_str(), "user.probe");
        return;
      }
      fs::remove_all(dir_);
    }
    GTEST_SKIP() << "no folder here keeps user extended attributes";
  }
  void TearDown() override {
    cte::SetReplaceStepHookForTesting(nullptr);
    cte::SetReadForTesting(nullptr);
    cte::SetLockWaitForTesting(std::chrono::milliseconds(15000));
    cte::UseNamedTemporaryFilesForTesting(false);
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A folder of the office's, open to all, emptied.
  fs::path Office() {
    const fs::path office = dir_ / "office";
    fs::remove_all(office);
    fs::create_directory(office);
    ::chmod(office.c_str(), 0777);
    return office;
  }

  // doc.xml holding `text`, with a second name link.xml (so that it is
  // written over in place).
  std::string TwoNames(const std::string& text) {
    for (const auto& name : NamesIn(dir_))
      if (name != "office") fs::remove_all(dir_ / name);
    Write(Path("doc.xml"), text);
    fs::create_hard_link(Path("doc.xml"), Path("link.xml"));
    return Path("doc.xml");
  }

  fs::path dir_;
};

bool Root() { return ::geteuid() == 0; }

const std::string kOld = "<old>" + std::string(5000, 'o') + "</old>";
const std::string kNew = "<new>" + std::string(9000, 'n') + "</new>";
// Above the old text, below the new one: a writer stopped by it is killed
// inside its write, and leaves a torn text that only its copy can mend.
constexpr rlim_t kTearingLimit = 6000;

// A reader who finds the lock taken while the file carries a record waits
// for the writer: started while a writer has written its new text and not
// yet cut the file, it reads exactly the new text once the writer is done,
// never the new bytes with the old tail.
TEST_F(JournalFaultsTest, AReaderThatFindsAWriterHalfWayWaitsForItsWholeText) {
  const std::string doc = TwoNames(kOld), fresh = "<new/>";
  PausedWriter writer(doc, fresh, ReplaceStep::kOriginalWritten, ::geteuid());
  ASSERT_TRUE(writer.Stopped());
  std::atomic<bool> done{false};
  std::string bytes;
  int err = -1;
  std::thread reader([&] {
    err = cte::ReadRegularFile(Path("link.xml"), bytes);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(done) << "the reader went on while the writer was half-way";
  EXPECT_TRUE(writer.Finish());
  {
    cte::testing::Watchdog watchdog("a reader waiting for a writer");
    reader.join();
  }
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(bytes == fresh) << bytes.size() << " bytes read";
}

// The record or the mark that the disk has no room for stops the write
// before a byte of the file is touched: the file keeps its text, no copy
// and no record are left, and the clerk reads that the disk is full.
TEST_F(JournalFaultsTest, ARecordOrMarkWithNoRoomStopsTheWrite) {
  const struct Case {
    const char* attribute;
    int err;
    const char* words;
  } cases[] = {
      {"user.cte.journal", ENOSPC, "não há espaço livre no disco"},
      {"user.cte.journal", EDQUOT, "a cota de espaço do usuário neste disco acabou"},
      {"user.cte.original", ENOSPC, "não há espaço livre no disco"},
  };
  for (bool named : {false, true})
    for (const auto& c : cases) {
      const std::string where = std::string(c.attribute) + " " + std::strerror(c.err) + (named ? ", named" : "");
      const std::string doc = TwoNames(kOld);
      refusedAttribute = c.attribute;
      refusedAttributeError = c.err;
      cte::UseNamedTemporaryFilesForTesting(named);
      const int answer = cte::ReplaceFileContents(doc, kNew);
      cte::UseNamedTemporaryFilesForTesting(false);
      refusedAttribute = nullptr;
      EXPECT_EQ(answer, c.err) << where;
      EXPECT_TRUE(Read(Path("link.xml")) == kOld) << where;
      EXPECT_EQ(NamesIn(dir_), (Names{"doc.xml", "link.xml"})) << where;
      EXPECT_FALSE(HasRecord(doc)) << where;
      const std::string text = cte::WriteFailureText(doc, answer);
      EXPECT_NE(text.find(c.words), std::string::npos) << where << ": " << text;
    }
}

// A duplicate of a document torn by a killed writer, made with its
// attributes (cp --preserve=xattr) and so with its record, is not the file
// the copy was made of: its reads and writes are refused, whoever calls,
// and neither the copy nor the document is touched, until the document's
// own read puts its original back.
TEST_F(JournalFaultsTest, ADuplicateCarryingTheRecordIsNotSettledFromTheCopy) {
  const std::string doc = TwoNames(kOld), copy = doc + ".original", dup = Path("dup.xml");
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, kNew, ::geteuid(), ReplaceStep::kCopyRemoved, false, kTearingLimit)));
  const std::string torn = Read(doc);
  ASSERT_TRUE(torn != kOld && torn != kNew && Read(copy) == kOld);
  ASSERT_EQ(std::system(("cp --preserve=xattr '" + doc + "' '" + dup + "'").c_str()), 0);
  ASSERT_TRUE(HasRecord(dup));

  std::string bytes = "stale";
  EXPECT_EQ(cte::ReadRegularFile(dup, bytes), cte::kOriginalUnproven);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(cte::ReplaceFileContents(dup, "<dup/>"), cte::kOriginalUnproven);
  if (Root()) {  // one who may read the duplicate but not write it
    EXPECT_EQ(ReadAs({1002, 1002, {}}, dup, kOld, cte::kOriginalUnproven), kRefused);
  }
  EXPECT_TRUE(Read(dup) == torn);
  EXPECT_TRUE(HasRecord(dup));
  EXPECT_TRUE(Read(copy) == kOld);
  EXPECT_TRUE(Read(doc) == torn);

  EXPECT_EQ(cte::ReadRegularFile(doc, bytes), 0);
  EXPECT_TRUE(bytes == kOld);
  EXPECT_FALSE(HasRecord(doc));
  EXPECT_EQ(NamesIn(dir_), (Names{"doc.xml", "dup.xml", "link.xml"}));
}

// A colleague who may write the owner's document forges a record on it
// naming the document itself as its copy (by its own name, or by a second
// link she made under the copy's name) and puts the write's mark on it.
// Whoever settles it next, the document is never taken for its own copy:
// both names stay, holding its text, and its read gives that text or is
// refused.
TEST_F(JournalFaultsTest, TheDocumentIsNeverItsOwnCopy) {
  if (!Root()) GTEST_SKIP() << "a colleague needs root";
  const std::string mine = "<d>the owner's document</d>";
  for (bool secondLink : {false, true})
    for (uid_t caller : {1001u, 0u}) {
      const std::string where =
          std::string(secondLink ? "a second link under the copy's name" : "its own name") + ", caller " +
          std::to_string(caller);
      const fs::path office = Office();
      const std::string doc = (office / "d.xml").string(), copyName = doc + ".original";
      Write(doc, mine);
      ASSERT_EQ(::chown(doc.c_str(), 1001, kOffice), 0);
      ASSERT_EQ(::chmod(doc.c_str(), 0664), 0);
      const ForgedJournal forged{mine, "<new/>", secondLink ? copyName : doc};
      EXPECT_EQ(AsUser(1003, 1003, {kOffice}, [&] {
                  if (secondLink && ::link(doc.c_str(), copyName.c_str()) != 0) return 1;
                  struct stat st {};
                  if (::stat(doc.c_str(), &st) != 0) return 2;
                  const std::string mark = forged.Mark(st), record = forged.Record();
                  return ::setxattr(doc.c_str(), "user.cte.original", mark.data(), mark.size(), 0) == 0 &&
                                 ::setxattr(doc.c_str(), "user.cte.journal", record.data(), record.size(), 0) == 0
                             ? 0
                             : 3;
                }),
                0)
          << where;
      const auto before = cte::testing::LookAt(doc);
      const int answer = ReadAs({caller, caller, {kOffice}}, doc, mine, cte::kOriginalUnproven);
      EXPECT_TRUE(answer == kWant || answer == kRefused) << where << ": " << answer;
      EXPECT_EQ(cte::testing::LookAt(doc), before) << where;
      if (secondLink) {
        EXPECT_EQ(cte::testing::LookAt(copyName), before) << where;
      }
    }
}

// A copy the settler may not read (he was given the document after the
// copy was made, with the readers it had then) cannot be proven, so it is
// not removed, and its record stays: he reads the whole text, and the
// copy's reader, the owner, settles it at her next call.
TEST_F(JournalFaultsTest, ACopyTheSettlerCannotReadKeepsItsRecord) {
  if (!Root()) GTEST_SKIP() << "other users need root";
  const fs::path office = Office();
  const std::string doc = (office / "doc.xml").string(), copy = doc + ".original", fresh = "<new/>";
  Write(doc, kOld);
  ASSERT_EQ(::chown(doc.c_str(), 1001, 1001), 0);
  ASSERT_EQ(::chmod(doc.c_str(), 0640), 0);
  ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, fresh, 1003, ReplaceStep::kOriginalSynced, false)));
  ASSERT_TRUE(HasRecord(doc));
  ASSERT_TRUE(Read(copy) == kOld);
  // The newly admitted clerk.
  ASSERT_EQ(std::system(("setfacl -m u:1004:rw '" + doc + "'").c_str()), 0);
  ASSERT_EQ(AsUser(1004, 1004, {}, [&] { return ::open(copy.c_str(), O_RDONLY) < 0 ? 0 : 1; }), 0);

  EXPECT_EQ(ReadAs({1004, 1004, {}}, doc, fresh, 0), kWant);
  EXPECT_TRUE(HasRecord(doc));
  EXPECT_TRUE(Read(copy) == kOld);
  EXPECT_EQ(ReadAs({1001, 1001, {}}, doc, fresh, 0), kWant);
  EXPECT_FALSE(HasRecord(doc));
  EXPECT_EQ(NamesIn(office), Names{"doc.xml"});
}

// The copy proves the original by its whole bytes: one changed (the same
// size) or grown (the original and more) is refused, for reading and
// writing alike, and the record stays; put back as it was, it settles.
TEST_F(JournalFaultsTest, ACopyChangedOrGrownIsRefusedUntilPutBack) {
  const struct Case {
    const char* why;
    off_t at;  // where the bytes go: at an offset, or (-1) after the end
    const char* bytes;
  } cases[] = {
      {"copy changed", 100, "X"},
      {"copy grown", -1, "<more/>"},
  };
  for (const auto& c : cases) {
    const std::string doc = TwoNames(kOld), copy = doc + ".original";
    ::chmod(doc.c_str(), 0644);
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, kNew, ::geteuid(), ReplaceStep::kCopyRemoved, false, kTearingLimit)))
        << c.why;
    const std::string torn = Read(doc);
    ASSERT_TRUE(Read(copy) == kOld) << c.why;
    // Changed in place: the copy keeps its inode and its mark.
    const int fd = ::open(copy.c_str(), O_WRONLY | (c.at < 0 ? O_APPEND : 0));
    ASSERT_GE(fd, 0) << c.why;
    const ssize_t size = static_cast<ssize_t>(std::strlen(c.bytes));
    ASSERT_EQ(c.at < 0 ? ::write(fd, c.bytes, size) : ::pwrite(fd, c.bytes, size, c.at), size) << c.why;
    ::close(fd);
    const std::string changed = Read(copy);

    std::string bytes = "stale";
    EXPECT_EQ(cte::ReadRegularFile(doc, bytes), cte::kOriginalUnproven) << c.why;
    EXPECT_EQ(bytes, "") << c.why;
    EXPECT_EQ(cte::ReplaceFileContents(doc, "<signed/>"), cte::kOriginalUnproven) << c.why;
    if (Root()) {  // one who may read the document but not write it
      EXPECT_EQ(ReadAs({1002, 1002, {}}, doc, kOld, cte::kOriginalUnproven), kRefused) << c.why;
    }
    EXPECT_TRUE(Read(doc) == torn) << c.why;
    EXPECT_TRUE(HasRecord(doc)) << c.why;
    EXPECT_TRUE(Read(copy) == changed) << c.why;

    std::ofstream(copy, std::ios::binary | std::ios::trunc) << kOld;  // put back, in place
    EXPECT_EQ(cte::ReadRegularFile(doc, bytes), 0) << c.why;
    EXPECT_TRUE(bytes == kOld) << c.why;
    EXPECT_FALSE(HasRecord(doc)) << c.why;
    EXPECT_EQ(NamesIn(dir_), (Names{"doc.xml", "link.xml"})) << c.why;
  }
}

// The owner's whole replace of a document that a colleague may write
// through the group's bits, or through a named entry of its ACL (the group
// bits of its mode are then the ACL's mask), takes the file's lock first,
// so it waits for the colleague's write in progress (his copy made, not yet
// recorded) instead of renaming over it.
TEST_F(JournalFaultsTest, TheOwnersWholeReplaceWaitsForAColleagueOfTheGroup) {
  if (!Root()) GTEST_SKIP() << "a colleague needs root";
  const struct Case {
    const char* why;
    mode_t mode;
    const char* acl;
  } cases[] = {
      {"the group's write bit", 0660, ""},
      {"a named ACL entry", 0640, "u:1003:rw"},
  };
  for (const auto& c : cases) {
    const fs::path office = Office();
    const std::string doc = (office / "doc.xml").string();
    Write(doc, "<old/>");
    ASSERT_EQ(::chown(doc.c_str(), 1001, kOffice), 0);
    ASSERT_EQ(::chmod(doc.c_str(), c.mode), 0);
    if (*c.acl) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.acl) + " '" + doc + "'").c_str()), 0);
    }
    PausedWriter colleague(doc, "<colleague/>", {ReplaceStep::kCopyFilled}, Person{1003, 1003, {kOffice}});
    ASSERT_TRUE(colleague.Stopped()) << c.why;
    std::atomic<bool> ownerDone{false};
    int ownerAnswer = -1;
    // The owner may give the new file her group: she replaces it whole.
    std::thread owner([&] {
      ownerAnswer = AsUser(1001, 1001, {kOffice}, [&] { return cte::ReplaceFileContents(doc, "<owner/>"); });
      ownerDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(ownerDone) << c.why << ": the owner's replace overtook a colleague holding the lock";
    EXPECT_TRUE(colleague.Finish()) << c.why;
    {
      cte::testing::Watchdog watchdog("the owner's replace");
      owner.join();
    }
    EXPECT_EQ(ownerAnswer, 0) << c.why;
    EXPECT_EQ(Read(doc), "<owner/>") << c.why;
    EXPECT_EQ(NamesIn(office), Names{"doc.xml"}) << c.why;
  }
}

// On a share without locks, the owner's own file that her group may write
// carries no record: her whole replace needs no lock to settle anything,
// and goes on.
TEST_F(JournalFaultsTest, TheOwnersWholeReplaceGoesOnWithoutLocksWhereThereIsNoRecord) {
  const std::string doc = Path("doc.xml");
  Write(doc, "<old/>");
  ASSERT_EQ(::chmod(doc.c_str(), 0664), 0);
  noLocks = true;
  const int answer = cte::ReplaceFileContents(doc, "<new/>");
  noLocks = false;
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Read(doc), "<new/>");
  EXPECT_EQ(NamesIn(dir_), Names{"doc.xml"});
}

// The owner's own killed write over her file, through one of two links,
// leaves a copy and a record; once the other link is gone, her next save
// of the file (a whole replace) settles it first, and no copy is left for
// good.
TEST_F(JournalFaultsTest, TheWholeReplaceSettlesTheOwnersOwnKilledWrite) {
  const struct Case {
    const char* why;
    ReplaceStep step;
    rlim_t sizeLimit;
  } cases[] = {
      {"the new text written", ReplaceStep::kOriginalWritten, 0},
      {"torn inside its write", ReplaceStep::kCopyRemoved, kTearingLimit},
  };
  for (const auto& c : cases) {
    const std::string doc = TwoNames(kOld);
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, kNew, ::geteuid(), c.step, false, c.sizeLimit))) << c.why;
    ASSERT_TRUE(fs::exists(doc + ".original")) << c.why;
    fs::remove(Path("link.xml"));
    EXPECT_EQ(cte::ReplaceFileContents(doc, "<newer/>"), 0) << c.why;
    EXPECT_EQ(Read(doc), "<newer/>") << c.why;
    EXPECT_FALSE(HasRecord(doc)) << c.why;
    EXPECT_EQ(NamesIn(dir_), Names{"doc.xml"}) << c.why;
  }
}

// Settling a killed write syncs the folder once the copy is gone and before
// the record goes, whoever settles it: a machine stopped in between finds
// either the record with its copy, or neither.
TEST_F(JournalFaultsTest, SettlingSyncsTheFolderOnceTheCopyIsGone) {
  enum How { kRead, kWrittenOver, kReplacedWhole };
  for (How how : {kRead, kWrittenOver, kReplacedWhole}) {
    const std::string why = how == kRead ? "read" : how == kWrittenOver ? "written over" : "replaced whole";
    const std::string doc = TwoNames(kOld);
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<new/>", ::geteuid(), ReplaceStep::kOriginalWritten, false))) << why;
    if (how == kReplacedWhole) fs::remove(Path("link.xml"));
    {
      std::lock_guard lock(eventsLock);
      events.clear();
    }
    notedCopy = doc + ".original";
    struct stat folder {};
    ASSERT_EQ(::stat(dir_.c_str(), &folder), 0);
    notedFolder = folder.st_ino;
    std::string bytes;
    const int answer = how == kRead ? cte::ReadRegularFile(doc, bytes) : cte::ReplaceFileContents(doc, "<newer/>");
    notedFolder = 0;
    EXPECT_EQ(answer, 0) << why;
    std::string all;
    for (const auto& e : events) all += e + "; ";
    const auto removed = std::find(events.begin(), events.end(), "record removed");
    ASSERT_NE(removed, events.end()) << why << ": " << all;
    EXPECT_TRUE(std::find(events.begin(), removed, "folder synced, copy gone") != removed)
        << why << ": the record went before the folder was synced without its copy: " << all;
    EXPECT_FALSE(fs::exists(notedCopy)) << why;
  }
}

// A reader on a host without locks cannot tell a live writer on another
// host from a dead one: it reads the original from its copy, even while
// the file looks whole, because the writer may go on meanwhile (here, as
// soon as the read has begun).
TEST_F(JournalFaultsTest, AReaderWithoutLocksReadsTheCopyWhileTheFileLooksWhole) {
  const std::string doc = TwoNames(kOld);
  const std::string fresh = "<new>" + std::string(kOld.size() - 11, 'n') + "</new>";
  PausedWriter writer(doc, fresh, {ReplaceStep::kCopyDurable, ReplaceStep::kOriginalWritten},
                      Person{::geteuid(), ::getegid(), {}});
  ASSERT_TRUE(writer.Stopped());
  ASSERT_TRUE(Read(doc) == kOld);
  bool begun = false, resumed = false;
  cte::SetReadForTesting([&](int fd, void* into, size_t most) -> ssize_t {
    if (begun) return ::read(fd, into, most);
    begun = true;
    const ssize_t n = ::read(fd, into, std::min<size_t>(most, 16));
    resumed = writer.Resume();  // its new text over the file, not yet cut
    return n;
  });
  noLocks = true;
  std::string bytes;
  const int answer = cte::ReadRegularFile(Path("link.xml"), bytes);
  noLocks = false;
  cte::SetReadForTesting(nullptr);
  EXPECT_TRUE(resumed);
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(bytes == kOld) << bytes.size() << " bytes read, " << std::count(bytes.begin(), bytes.end(), 'n')
                             << " of them of the new text";
  EXPECT_TRUE(writer.Finish());
  EXPECT_TRUE(Read(doc) == fresh);
  EXPECT_EQ(NamesIn(dir_), (Names{"doc.xml", "link.xml"}));
}

// A file that another program holds locked and changes under every read is
// read at once twice, then waited for like a writer of ours: the read ends
// busy within the wait, never reading on for good.
TEST_F(JournalFaultsTest, AFileKeptLockedAndChangingIsBusyInTime) {
  const std::string doc = Path("doc.xml");
  Write(doc, "<v/>");
  int held[2], done[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t editor = ::fork();
  ASSERT_GE(editor, 0);
  if (editor == 0) {
    // Its own ends only: it ends when the test lets go of the other, or ends.
    ::close(held[0]);
    ::close(done[1]);
    const int fd = ::open(doc.c_str(), O_RDWR);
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
  const int answer = InChild(
      [&] {
        cte::SetLockWaitForTesting(std::chrono::milliseconds(300));
        // The editor changes the file as each read begins.
        size_t length = 0;
        cte::SetReadForTesting([&](int fd, void* into, size_t most) -> ssize_t {
          if (::lseek(fd, 0, SEEK_CUR) == 0) Write(doc, "<" + std::string(++length, 'v') + "/>");
          return ::read(fd, into, most);
        });
        std::string bytes;
        const int err = cte::ReadRegularFile(doc, bytes);
        return err == EBUSY && bytes.empty() ? 0 : 1;
      },
      std::chrono::seconds(10));
  EXPECT_EQ(answer, 0) << (answer < 0 ? "the read went on for good" : "the read was not busy");
  ::close(done[1]);
  int status = 0;
  EXPECT_TRUE(cte::testing::WaitWithin(editor, status));
  ::close(held[0]);
}

// A path through a chain of 40 symbolic links is followed, as the kernel
// follows it, for writing and reading; one of 41 is a loop.
TEST_F(JournalFaultsTest, FortyLinksAreFollowedAndFortyOneAreALoop) {
  const std::string doc = Path("doc.xml");
  Write(doc, "<old/>");
  auto chain = [&](const std::string& prefix, int links) {
    for (int i = 1; i <= links; ++i)
      fs::create_symlink(i < links ? prefix + std::to_string(i + 1) : "doc.xml", dir_ / (prefix + std::to_string(i)));
    return Path(prefix + "1");
  };
  const std::string forty = chain("a", 40), fortyOne = chain("b", 41);
  std::string bytes;
  EXPECT_EQ(cte::ReplaceFileContents(forty, "<new/>"), 0);
  EXPECT_EQ(Read(doc), "<new/>");
  EXPECT_EQ(cte::ReadRegularFile(forty, bytes), 0);
  EXPECT_EQ(bytes, "<new/>");
  EXPECT_EQ(cte::ReplaceFileContents(fortyOne, "<other/>"), ELOOP);
  EXPECT_EQ(cte::ReadRegularFile(fortyOne, bytes), ELOOP);
  EXPECT_EQ(Read(doc), "<new/>");
  EXPECT_TRUE(fs::is_symlink(forty));
  EXPECT_TRUE(fs::is_symlink(fortyOne));
}

}  // namespace
