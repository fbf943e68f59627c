// Saves and reads on disks that keep no owners, modes, ACLs or attributes,
// as a USB stick is: a FAT file system mounted through FUSE (fusefat),
// where every file shows the owner, group and mode of whoever mounted it
// (root here), chmod and chown answer ENOSYS, attributes ENOTSUP, and a
// rename takes the old name away before the new file has it; and an exFAT
// one mounted for an office (exfat-fuse, uid=owner,gid=office,umask=002),
// where the kernel checks the modes it shows, so that only the owner may
// chmod a file. Each test mounts an image of its own and unmounts it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/files/failure_texts.h"
#include "common/files/file_replace.h"
#include "common/files/regular_file.h"
#include "tests/files/replace_test_support.h"

namespace {

using namespace replace_test;

// Whether `command` ran and succeeded within 20 seconds.
bool Ran(const std::string& command) { return std::system(("timeout 20 " + command + " >/dev/null 2>&1").c_str()) == 0; }
// Whether the program `name` is at hand.
bool Found(const std::string& name) { return std::system(("command -v " + name + " >/dev/null").c_str()) == 0; }

// Why a FUSE disk cannot be mounted for other users here; "" where it can.
std::string NoFuseForOthers() {
  if (::geteuid() != 0) return "mounting a FUSE file system for other users needs root";
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse here";
  return "";
}

// A FAT image of its own, mounted by root through fusefat for every user
// (allow_other) and unmounted after each test.
class BareDiskTest : public ReplaceFileTest {
 protected:
  void SetUp() override {
    ReplaceFileTest::SetUp();
    if (const std::string why = NoFuseForOthers(); !why.empty()) GTEST_SKIP() << why;
    if (!Found("fusefat") || !Found("mkfs.vfat"))
      GTEST_SKIP() << "fusefat or mkfs.vfat missing (scripts/setup.sh installs them)";
    const std::string image = Path("stick.img");
    mount_ = Path("stick");
    fs::create_directory(mount_);
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ASSERT_TRUE(Ran("truncate -s 8M '" + image + "'") && Ran("mkfs.vfat '" + image + "'"));
    if (!Ran("fusefat -o rw+,allow_other '" + image + "' '" + mount_ + "'")) {
      mount_.clear();
      GTEST_SKIP() << "FUSE mounts are refused here";
    }
  }
  void TearDown() override {
    // Lazily: a file still open here never holds the test up.
    if (!mount_.empty()) {
      EXPECT_TRUE(Ran("fusermount -u -z '" + mount_ + "'"));
    }
    ReplaceFileTest::TearDown();
  }

  std::string mount_;
};

// Root (the stick's owner, as every file there shows) and two users who
// may write its files through FUSE each save over a document written by
// another and read it back, in turn: each save succeeds, and leaves
// nothing beside the document.
TEST_F(BareDiskTest, EveryoneWhoMayWriteSavesAndReadsLosingNothing) {
  const std::string doc = mount_ + "/d.xml";
  ASSERT_EQ(cte::ReplaceFileContents(doc, "<d>0</d>"), 0);
  struct Turn {
    const char* who;
    uid_t uid;
  } turns[] = {{"the owner", 0}, {"a colleague", kColleague}, {"another", kOwner}, {"the owner again", 0}};
  int n = 0;
  for (const Turn& t : turns) {
    const std::string text = "<d>" + std::to_string(++n) + "</d>";
    // The save's answer, and the clerk's text of a failure.
    auto save = [&] {
      const int err = cte::ReplaceFileContents(doc, text);
      return std::to_string(err) + "|" + (err ? cte::WriteFailureText(doc, err) : "");
    };
    const std::string saved = t.uid == 0 ? save() : OutputAs(t.uid, {}, save);
    EXPECT_EQ(saved, "0|") << t.who;
    EXPECT_EQ(ReadAs(kColleague, doc), text) << t.who;
    EXPECT_EQ(Read(doc), text) << t.who;
    EXPECT_EQ(NamesIn(mount_), std::vector<std::string>{"d.xml"}) << t.who;
  }
}

// The text writer `writer` saves in round `round`: its head names both,
// and its length (past a FUSE page or two) and letters follow from them,
// so that a read tells a whole text someone saved from any other.
std::string SavedText(int writer, int round) {
  const std::string head = "<d w=\"" + std::to_string(writer) + "\" n=\"" + std::to_string(round) + "\">";
  return head + std::string(5000 + 997 * ((writer * 7 + round) % 9), char('a' + (writer * 5 + round) % 26)) + "</d>";
}

// Whether `text` is one SavedText gives for a writer below `writers`.
bool IsSavedText(const std::string& text, int writers) {
  int w = -1, n = -1;
  if (std::sscanf(text.c_str(), "<d w=\"%d\" n=\"%d\">", &w, &n) != 2 || w < 0 || w >= writers || n < 0) return false;
  return text == SavedText(w, n);
}

// Children that are let go at once, each as a user of its own, each
// telling what it found.
class Crowd {
 public:
  Crowd() { ready_ = ::pipe(go_) == 0; }
  ~Crowd() { Reap(); }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  // `work` as `uid` (of his own group and the office's), once all are let go.
  void Add(uid_t uid, const std::function<std::string()>& work) {
    int out[2];
    if (!ready_ || ::pipe(out) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(go_[1]);
      ::close(out[0]);
      char byte;
      if ((uid != ::geteuid() && !BecomeUser(uid, uid, {kOffice})) || ::read(go_[0], &byte, 1) != 0) ::_exit(1);
      const std::string said = work();
      ::_exit(::write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(out[1]);
    children_.push_back({child, out[0]});
  }

  // Lets all go at once; what each told, in the order added ("" from one
  // that told nothing). A crowd that does not end in time ends the test
  // program.
  std::vector<std::string> Run(const std::string& what) {
    ::close(go_[0]);
    ::close(go_[1]);
    std::vector<std::string> told;
    cte::testing::Watchdog watchdog(what, std::chrono::seconds(120));
    for (const Child& c : children_) {
      std::string out;
      char buffer[4096];
      for (ssize_t n; (n = ::read(c.out, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
      told.push_back(out);
    }
    Reap();
    return told;
  }

 private:
  void Reap() {
    for (Child& c : children_) {
      if (c.pid > 0) ::waitpid(c.pid, nullptr, 0);
      if (c.out >= 0) ::close(c.out);
      c = {-1, -1};
    }
  }
  struct Child {
    pid_t pid;
    int out;
  };
  int go_[2] = {-1, -1};
  bool ready_ = false;
  std::vector<Child> children_;
};

// Root and a colleague save in loops while another user reads in a loop,
// all at once: every save succeeds, and every read is a whole text someone
// saved: never one of a saved text's first pages and zeros, never a false
// "does not exist" for the instant of a rename.
TEST_F(BareDiskTest, ReadsAmidSavesAreWholeTexts) {
  const std::string doc = mount_ + "/d.xml";
  ASSERT_EQ(cte::ReplaceFileContents(doc, SavedText(0, 0)), 0);
  constexpr int kRounds = 150, kReads = 1500;
  Crowd crowd;
  const uid_t savers[] = {0, kColleague};
  for (int w = 0; w < 2; ++w)
    crowd.Add(savers[w], [&, w] {
      for (int n = 1; n <= kRounds; ++n)
        if (int err = cte::ReplaceFileContents(doc, SavedText(w, n)))
          return "round " + std::to_string(n) + ": " + cte::WriteFailureText(doc, err);
      return std::string();
    });
  crowd.Add(kOwner, [&] {
    int torn = 0, refused = 0;
    std::string first;
    for (int n = 0; n < kReads; ++n) {
      std::string bytes;
      const int err = cte::ReadRegularFile(doc, bytes);
      const bool whole = !err && IsSavedText(bytes, 2);
      if (whole) continue;
      ++(err ? refused : torn);
      if (first.empty())
        first = err ? cte::ReadFailureText(doc, err)
                    : std::to_string(bytes.size()) + " bytes, the first NUL at " + std::to_string(bytes.find('\0'));
    }
    return std::to_string(torn) + " torn, " + std::to_string(refused) + " refused" + (first.empty() ? "" : ": ") + first;
  });
  EXPECT_EQ(crowd.Run("two savers and a reader on a FAT disk"),
            (std::vector<std::string>{"", "", "0 torn, 0 refused"}));
  EXPECT_TRUE(IsSavedText(Read(doc), 2));
  EXPECT_EQ(NamesIn(mount_), std::vector<std::string>{"d.xml"});
}

// A save holds its turn alone, from its look at the file to its rename:
// while root's save waits there, another user's read and a colleague's save
// are held off (told, once they have waited, that a save is at work and to
// wait); once it is done, the colleague's save and the read go through, as
// told. A turn a save took shared would let both through at once.
TEST_F(BareDiskTest, ASaveHoldsEveryReadAndSaveOffUntilItIsDone) {
  const std::string doc = mount_ + "/d.xml";
  ASSERT_EQ(cte::ReplaceFileContents(doc, "<d>old</d>"), 0);
  auto read = [&] {
    cte::SetLockWaitForTesting(std::chrono::milliseconds(300));
    std::string bytes;
    const int err = cte::ReadRegularFile(doc, bytes);
    return std::to_string(err) + "|" + (err ? cte::ReadFailureText(doc, err) : bytes);
  };
  auto save = [&] {
    cte::SetLockWaitForTesting(std::chrono::milliseconds(300));
    const int err = cte::ReplaceFileContents(doc, "<d>hers</d>");
    return std::to_string(err) + "|" + (err ? cte::WriteFailureText(doc, err) : "");
  };
  const std::string held = std::to_string(cte::kHeldBySave) + "|";
  {
    PausedWriter root(doc, "<d>root's</d>", cte::ReplaceStep::kStandInReady, 0);
    ASSERT_TRUE(root.Stopped());
    const std::string reading = OutputAs(kOwner, {}, read), saving = OutputAs(kColleague, {}, save);
    for (const std::string& refused : {reading, saving}) {
      EXPECT_TRUE(refused.starts_with(held)) << refused;
      EXPECT_NE(refused.find("Espere essa gravação terminar e tente novamente"), std::string::npos) << refused;
    }
    EXPECT_TRUE(root.Finish());
  }
  EXPECT_EQ(OutputAs(kOwner, {}, read), "0|<d>root's</d>");
  EXPECT_EQ(OutputAs(kColleague, {}, save), "0|");
  EXPECT_EQ(OutputAs(kOwner, {}, read), "0|<d>hers</d>");
}

// A read there is checked after: a file another program (one that takes
// no turns) replaced while it was read is read again, and one replaced
// under every read is told as a file another program keeps writing,
// never answered with what the name no longer holds.
TEST_F(BareDiskTest, AReadOfAFileReplacedUnderItReadsAgainOrSaysSo) {
  const std::string doc = mount_ + "/d.xml", other = mount_ + "/other.xml";
  struct Case {
    const char* why;
    int swaps;  // reads under which the file is replaced
    std::string want;
  } cases[] = {
      {"replaced once", 1, "0|<d>the other program's 1</d>"},
      {"replaced under every read", 1000,
       std::to_string(EBUSY) + "|Não foi possível ler o arquivo \"" + doc +
           "\": outro programa está gravando o arquivo e não terminou a tempo. Espere o outro programa terminar e "
           "tente novamente."},
  };
  for (const Case& c : cases) {
    Write(doc, "<d>saved</d>");
    int swapped = 0;
    // Before a read's first chunk, as another program would.
    cte::SetReadForTesting([&](int fd, void* into, size_t most) {
      if (::lseek(fd, 0, SEEK_CUR) == 0 && swapped < c.swaps) {
        Write(other, "<d>the other program's " + std::to_string(++swapped) + "</d>");
        ::rename(other.c_str(), doc.c_str());
      }
      return ::read(fd, into, most);
    });
    std::string bytes;
    const int err = cte::ReadRegularFile(doc, bytes);
    cte::SetReadForTesting({});
    EXPECT_EQ(std::to_string(err) + "|" + (err ? cte::ReadFailureText(doc, err) : bytes), c.want) << c.why;
  }
}

// An exFAT image on a loop device, mounted by root through exfat-fuse for
// an office: every file shows the owner's uid, the office's group and mode
// 0775, and only the owner may chmod one. Unmounted, and its loop device
// let go, after each test.
class OfficeStickTest : public ReplaceFileTest {
 protected:
  void SetUp() override {
    ReplaceFileTest::SetUp();
    if (const std::string why = NoFuseForOthers(); !why.empty()) GTEST_SKIP() << why;
    if (!Found("mount.exfat-fuse") || !Found("mkfs.exfat") || !Found("losetup"))
      GTEST_SKIP() << "exfat-fuse, exfatprogs or losetup missing (scripts/setup.sh installs them)";
    const std::string image = Path("office.img");
    mount_ = Path("office");
    fs::create_directory(mount_);
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ASSERT_TRUE(Ran("truncate -s 8M '" + image + "'") && Ran("mkfs.exfat '" + image + "'"));
    loop_ = Output("losetup -f --show '" + image + "' 2>/dev/null || true");
    while (!loop_.empty() && loop_.back() == '\n') loop_.pop_back();
    if (loop_.empty()) GTEST_SKIP() << "no loop device can be had here";
    const std::string options = "uid=" + std::to_string(kOwner) + ",gid=" + std::to_string(kOffice) + ",umask=002";
    if (!Ran("mount.exfat-fuse -o " + options + " '" + loop_ + "' '" + mount_ + "'")) {
      mount_.clear();
      GTEST_SKIP() << "FUSE mounts of a block device are refused here";
    }
  }
  void TearDown() override {
    if (!mount_.empty()) {
      EXPECT_TRUE(Ran("umount -l '" + mount_ + "'"));
    }
    // The device goes once its mount has let it go.
    if (!loop_.empty()) {
      EXPECT_TRUE(Ran("sh -c 'for i in 1 2 3 4 5 6 7 8 9 10; do losetup -d \"" + loop_ +
                      "\" && exit 0; sleep 0.5; done; exit 1'"));
    }
    ReplaceFileTest::TearDown();
  }

  std::string mount_, loop_;
};

// A colleague of the office saves the owner's document: her new file shows
// the owner and the office already, so it is replaced whole (her copy
// could not be given a mode: only the owner may chmod there); the owner
// reads her text and saves over it in turn.
TEST_F(OfficeStickTest, AColleagueOfTheOfficeSavesTheOwnersDocument) {
  const std::string doc = mount_ + "/d.xml";
  auto saveAs = [&](uid_t uid, const std::string& text) {
    return OutputAs(uid, {kOffice}, [&] {
      const int err = cte::ReplaceFileContents(doc, text);
      return std::to_string(err) + "|" + (err ? cte::WriteFailureText(doc, err) : "");
    });
  };
  ASSERT_EQ(saveAs(kOwner, "<d>his</d>"), "0|");
  EXPECT_EQ(saveAs(kColleague, "<d>hers</d>"), "0|");
  EXPECT_EQ(ReadAs(kOwner, doc), "<d>hers</d>");
  struct stat st {};
  ASSERT_EQ(::stat(doc.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_EQ(st.st_gid, kOffice);
  EXPECT_EQ(saveAs(kOwner, "<d>his again</d>"), "0|");
  EXPECT_EQ(ReadAs(kColleague, doc), "<d>his again</d>");
  EXPECT_EQ(NamesIn(mount_), std::vector<std::string>{"d.xml"});
}

}  // namespace
