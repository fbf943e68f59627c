// Saves that meet: two whole replaces of one document, a save that keeps
// a document aside while another save, a colleague or a cleaner is at work
// beside it. Each replaces only the file it looked at and settled, leaves
// no copy named by nothing, and every file it kept aside is told to every
// later read and save of the document; the cleaner of another document's
// save, or of a writer in another PID namespace, leaves a keep-aside under
// way or cut off to its document's saves; and
// root's saves of a user's document keep no more copies aside than hers.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/replace_testing.h"
#include "common/files/refusals.h"
#include "common/files/regular_file.h"
#include "tests/files/replace_test_support.h"

namespace {

using namespace replace_test;
using Names = std::vector<std::string>;

const std::string kPresent = "<d>what the document holds</d>";
const std::string kNew = "<new>" + std::string(9000, 'n') + "</new>";
// Above the old text, below the new one: a writer stopped by it is killed
// inside its write.
constexpr rlim_t kTearingLimit = 6000;

bool JunkRecord(const std::string& doc) { return SetAttribute(doc, "user.cte.journal", "cte-journal 3 junk"); }
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::string Save(uid_t uid, const std::string& doc, const std::string& text, const std::vector<gid_t>& groups = {}) {
  return CallAs(uid, [&](std::string& told) { return cte::ReplaceFileContents(doc, text, told); }, groups);
}
// Without the stand-ins a killed writer left, which a later look through
// the folder takes.
Names Left(const std::string& folder) {
  Names names = NamesIn(folder);
  std::erase_if(names, [](const std::string& n) { return n.find(".~#cte#") != std::string::npos; });
  return names;
}

using JournalMeetingsTest = JournalTest;

// The owner's save B waits to rename its new text over d.xml; his save A
// replaces d.xml meanwhile, and then a colleague's write over A's file is
// cut off half-way (her copy of it beside it, her record on it), or A's
// file gets a record no copy proves. B renames over nothing it did not
// look at: it settles A's file first (puts its text back from her copy,
// which goes) or keeps it aside, and only then replaces it.
TEST_F(JournalMeetingsTest, TwoSavesAtOnceReplaceOnlyTheFileEachLookedAt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  for (bool torn : {true, false}) {
    const std::string why = torn ? "her write cut off" : "a record no copy proves";
    const std::string office = Folder("office", kOwner, kOwner, 0777);
    const std::string doc = office + "/d.xml", aside = doc + ".interrompido";
    Owned(doc, kPresent, kOwner, kOwner, 0666);
    PausedWriter b(doc, "<b/>", cte::ReplaceStep::kStandInReady, kOwner);
    ASSERT_TRUE(b.Stopped()) << why;
    ASSERT_EQ(Save(kOwner, doc, "<a/>"), "0|") << why;
    if (torn) {
      ASSERT_TRUE(WIFSIGNALED(
          KilledWriter(doc, kNew, kColleague, cte::ReplaceStep::kCopyRemoved, false, kTearingLimit)))
          << why;
      ASSERT_EQ(Read(doc + ".original"), "<a/>") << why;
    } else {
      ASSERT_TRUE(JunkRecord(doc)) << why;
    }
    EXPECT_TRUE(b.Finish()) << why;
    EXPECT_EQ(Read(doc), "<b/>") << why;
    EXPECT_FALSE(HasRecord(doc)) << why;
    if (torn) {
      EXPECT_EQ(Left(office), Names{"d.xml"}) << why;
    } else {
      EXPECT_EQ(Left(office), (Names{"d.xml", "d.xml.interrompido"})) << why;
      EXPECT_EQ(Read(aside), "<a/>") << why;
    }
  }
}

// A colleague's write over the owner's document is cut off half-way, and
// her copy of its original is closed to him (as where the disk keeps no
// ACLs): his read is refused, and his save, which it offers, keeps what
// the document holds aside and tells her copy. Her copy is marked as left
// on the document: her next save removes it, and nothing of hers stays;
// she is told what he kept aside.
TEST_F(JournalMeetingsTest, ACopyClosedToTheOwnerIsRemovedAfterTheSaveHeIsOffered) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string office = Folder("office", kOwner, kOwner, 0777);
  const std::string doc = office + "/d.xml", copy = doc + ".original", aside = doc + ".interrompido";
  for (bool whole : {true, false}) {
    const std::string why = whole ? "his save replaces it whole" : "his save writes over it (a second name)";
    for (const auto& name : NamesIn(office)) fs::remove(fs::path(office) / name);
    Owned(doc, kPresent, kOwner, kOwner, 0666);
    if (!whole) {
      ASSERT_EQ(::link(doc.c_str(), (office + "/link.xml").c_str()), 0) << why;
    }
    ASSERT_TRUE(WIFSIGNALED(
        KilledWriter(doc, kNew, kColleague, cte::ReplaceStep::kCopyRemoved, false, kTearingLimit)))
        << why;
    ASSERT_EQ(AsUser(kColleague, kColleague, {}, [&] {
                ::removexattr(copy.c_str(), "system.posix_acl_access");
                return ::chmod(copy.c_str(), 0600);
              }),
              0)
        << why;
    EXPECT_EQ(ReadAs(kOwner, doc, {}), ErrorText(cte::kCopyUnreadable)) << why;

    const std::string his = Save(kOwner, doc, "<his/>");
    EXPECT_EQ(his.substr(0, 2), "0|") << why << ": " << his;
    EXPECT_TRUE(Has(his, Quoted(aside))) << why << ": " << his;
    EXPECT_TRUE(Has(his, Quoted(copy))) << why << ": " << his;
    EXPECT_TRUE(fs::exists(aside)) << why;
    EXPECT_EQ(Read(copy), kPresent) << why;

    const std::string hers = Save(kColleague, doc, "<hers/>");
    EXPECT_EQ(hers.substr(0, 2), "0|") << why << ": " << hers;
    EXPECT_TRUE(Has(hers, Quoted(aside) + " (de ")) << why << ": " << hers;
    EXPECT_FALSE(Has(hers, Quoted(copy))) << why << ": " << hers;
    EXPECT_EQ(Read(doc), "<hers/>") << why;
    EXPECT_FALSE(fs::exists(copy)) << why << ": her copy stays, named by nothing";
    EXPECT_FALSE(Has(Attributes(doc), "leftover")) << why;
  }
}

// A colleague links the owner's document into her closed folder while his
// save is keeping it aside, and the save is killed with the names
// exchanged: the file kept aside has two names. Nothing proves such a file
// is the one his save was keeping aside (anyone who may make names there
// can link a file she may write under a stand-in's name, and mark it), so
// his next save leaves it where it is, and tells it, with its other name;
// his text is saved all the same.
TEST_F(JournalMeetingsTest, AFileKeptAsideWithASecondNameIsLeftAndTold) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string office = Folder("office", kOwner, kOwner, 0755);
  const std::string hers = Folder("hers", kColleague, kColleague, 0700);
  const std::string doc = office + "/d.xml", aside = doc + ".interrompido";
  Owned(doc, kPresent, kOwner, kOwner, 0666);
  ASSERT_TRUE(JunkRecord(doc));
  {
    PausedWriter cut(doc, "<cut/>", {cte::ReplaceStep::kStandInReady, cte::ReplaceStep::kKeptAsideExchanged},
                     Person{kOwner, kOwner, {}});
    ASSERT_TRUE(cut.Stopped());
    ASSERT_EQ(AsUser(kColleague, kColleague, {}, [&] { return ::link(doc.c_str(), (hers + "/d.xml").c_str()); }), 0);
    ASSERT_TRUE(cut.Resume());
    cut.Kill();
  }
  ASSERT_EQ(Read(doc), "<cut/>");
  const Names standIns = NamesIn(office, {"d.xml"});
  ASSERT_EQ(standIns.size(), 1u);
  const std::string left = office + "/" + standIns[0];
  const std::string his = Save(kOwner, doc, "<his/>");
  EXPECT_EQ(his.substr(0, 2), "0|") << his;
  EXPECT_TRUE(Has(his, Quoted(left))) << his;
  EXPECT_TRUE(Has(his, "outro nome")) << his;
  EXPECT_EQ(Read(left), kPresent);
  EXPECT_EQ(Read(doc), "<his/>");
  EXPECT_FALSE(fs::exists(aside));
  EXPECT_EQ(NamesIn(office), (Names{standIns[0], "d.xml"}));
}

// The owner's keep-aside of d.xml is killed with the names exchanged. His
// save of e.xml in the same folder leaves the file to d.xml's saves, the
// only ones it may be taken for; his next save of d.xml, in the same
// process and within the minute the folder is not looked through again,
// gives it its kept-aside name and tells it. From then on every read and
// save of d.xml tells it, until it is removed.
TEST_F(JournalMeetingsTest, AKeepAsideCutOffIsFinishedByItsDocumentsSaveAndToldUntilRemoved) {
  const std::string folder = Folder("cut", ::geteuid(), ::getegid(), 0755);
  const std::string doc = folder + "/d.xml", aside = doc + ".interrompido", other = folder + "/e.xml";
  Write(doc, kPresent);
  ASSERT_TRUE(JunkRecord(doc));
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<cut/>", ::geteuid(), cte::ReplaceStep::kKeptAsideExchanged, false)));
  const std::string saves = CallAs(::geteuid(), [&](std::string& told) {
    std::string e;
    if (cte::ReplaceFileContents(other, "<e/>", e) != 0 || !e.empty() || fs::exists(aside)) return 250;
    return cte::ReplaceFileContents(doc, "<d/>", told);
  }, {});
  EXPECT_EQ(saves.substr(0, 2), "0|") << saves;
  EXPECT_TRUE(Has(saves, Quoted(aside) + " (seu, diferente do documento)")) << saves;
  EXPECT_EQ(Read(aside), kPresent);
  EXPECT_FALSE(HasRecord(aside));
  for (bool read : {true, false, true}) {
    const std::string next = CallAs(::geteuid(), [&](std::string& told) {
      std::string bytes;
      return read ? cte::ReadRegularFile(doc, bytes, cte::kDocumentSizeLimit, told)
                  : cte::ReplaceFileContents(doc, "<d/>", told);
    }, {});
    EXPECT_EQ(next.substr(0, 2), "0|") << next;
    EXPECT_TRUE(Has(next, Quoted(aside))) << (read ? "a read: " : "a save: ") << next;
  }
  fs::remove(aside);
  std::string bytes, told;
  EXPECT_EQ(cte::ReadRegularFile(doc, bytes, cte::kDocumentSizeLimit, told), 0);
  EXPECT_EQ(told, "");
  EXPECT_EQ(NamesIn(folder), (Names{"d.xml", "e.xml"}));
}

// Every way of keeping a document aside tells where it went, and nothing
// of another name: nobody gave it one.
TEST_F(JournalMeetingsTest, AKeepAsideTellsNoOtherName) {
  const struct Case {
    const char* why;
    bool link, inPlace;
  } cases[] = {
      {"names exchanged", false, false},
      {"a second name before the rename", true, false},
      {"a copy, written over in place", false, true},
  };
  for (const auto& c : cases) {
    for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
    const std::string doc = Path("d.xml"), aside = doc + ".interrompido";
    Write(doc, kPresent);
    if (c.inPlace) fs::create_hard_link(doc, Path("link.xml"));
    ASSERT_TRUE(JunkRecord(doc)) << c.why;
    cte::UseLinkToKeepAsideForTesting(c.link);
    std::string told;
    const int answer = cte::ReplaceFileContents(doc, "<new/>", told);
    cte::UseLinkToKeepAsideForTesting(false);
    EXPECT_EQ(answer, 0) << c.why;
    EXPECT_EQ(Read(aside), kPresent) << c.why;
    EXPECT_TRUE(Has(told, Quoted(aside))) << c.why << ": " << told;
    EXPECT_FALSE(Has(told, "outro nome")) << c.why << ": " << told;
  }
}

// Where names cannot be exchanged, a save keeps the document aside by a
// second name before its rename; a second save meanwhile finds the
// document with two names, but may not take the second away while the
// first holds the document: it waits, then gives up. The first save then
// renames, and what the document held is under its kept-aside name.
TEST_F(JournalMeetingsTest, ASecondSaveLeavesAKeepAsideByLinkUnderWay) {
  const std::string doc = Path("d.xml"), aside = doc + ".interrompido";
  Write(doc, kPresent);
  ASSERT_TRUE(JunkRecord(doc));
  cte::UseLinkToKeepAsideForTesting(true);
  PausedWriter first(doc, "<first/>", cte::ReplaceStep::kKeptAsideLinked, ::geteuid());
  cte::UseLinkToKeepAsideForTesting(false);
  ASSERT_TRUE(first.Stopped());
  ASSERT_EQ(Inode(doc), Inode(aside));
  const std::string second = CallAs(::geteuid(), [&](std::string& told) {
    cte::SetLockWaitForTesting(std::chrono::milliseconds(200));
    return cte::ReplaceFileContents(doc, "<second/>", told);
  });
  EXPECT_EQ(second.substr(0, second.find('|')), std::to_string(EBUSY)) << second;
  EXPECT_TRUE(first.Finish());
  EXPECT_EQ(Read(doc), "<first/>");
  EXPECT_EQ(Read(aside), kPresent);
  EXPECT_EQ(Left(dir_.string()), (Names{"d.xml", "d.xml.interrompido"}));
}

// A save keeping the document aside is paused with the names exchanged, in
// a PID namespace of its own (a container sharing the folder): its process
// id tells the cleaner nothing. A save of another document in the folder
// looks through it, and leaves the file being kept aside, whose lock the
// paused save holds, to its writer; the writer then finishes: its answer
// is 0, and it tells where the document's text went.
TEST_F(JournalMeetingsTest, ACleanerLeavesAKeepAsideOfAnotherPidNamespaceToItsWriter) {
  if (::geteuid() != 0) GTEST_SKIP() << "a PID namespace needs root";
  const std::string folder = Folder("ns", ::geteuid(), ::getegid(), 0755);
  const std::string doc = folder + "/d.xml", aside = doc + ".interrompido";
  Write(doc, kPresent);
  ASSERT_TRUE(JunkRecord(doc));
  int paused[2], resume[2], answer[2];
  ASSERT_EQ(::pipe(paused), 0);
  ASSERT_EQ(::pipe(resume), 0);
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(100);
    const pid_t writer = ::fork();
    if (writer == 0) {
      // Process 1 of its namespace, with a /proc of its own.
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("proc", "/proc", "proc", 0, nullptr) != 0)
        ::_exit(101);
      cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep s, const std::string&) {
        char c = 0;
        if (s == cte::ReplaceStep::kKeptAsideExchanged &&
            (::write(paused[1], "p", 1) != 1 || ::read(resume[0], &c, 1) != 1))
          ::_exit(3);
      });
      std::string told;
      const std::string out = std::to_string(cte::ReplaceFileContents(doc, "<new/>", told)) + "|" + told;
      ::_exit(::write(answer[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 4);
    }
    for (int fd : {paused[1], resume[0], answer[1]}) ::close(fd);
    int status = 0;
    ::_exit(cte::testing::WaitWithin(writer, status, std::chrono::seconds(30)) && WIFEXITED(status)
                ? WEXITSTATUS(status)
                : 5);
  }
  ::close(paused[1]);
  ::close(resume[0]);
  ::close(answer[1]);
  char c = 0;
  bool stopped = false;
  {
    cte::testing::Watchdog watchdog("a writer in a PID namespace to pause");
    stopped = ::read(paused[0], &c, 1) == 1;
  }
  if (!stopped) {
    int status = 0;
    cte::testing::WaitWithin(child, status);
    ::close(paused[0]);
    ::close(resume[1]);
    ::close(answer[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) >= 100) GTEST_SKIP() << "no PID namespace here";
    FAIL() << "the writer did not stop";
  }
  EXPECT_EQ(Save(::geteuid(), folder + "/e.xml", "<e/>"), "0|");
  EXPECT_FALSE(fs::exists(aside)) << "the cleaner took the file from its writer";
  EXPECT_EQ(::write(resume[1], "r", 1), 1);
  int status = 0;
  EXPECT_TRUE(cte::testing::WaitWithin(child, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  ::close(paused[0]);
  ::close(resume[1]);
  ::close(answer[0]);
  EXPECT_EQ(out.substr(0, 2), "0|") << out;
  EXPECT_TRUE(Has(out, Quoted(aside))) << out;
  EXPECT_EQ(Read(doc), "<new/>");
  EXPECT_EQ(Read(aside), kPresent);
  EXPECT_EQ(NamesIn(folder), (Names{"d.xml", "d.xml.interrompido", "e.xml"}));
}

// Root's save of a user's document keeps what it holds aside as the user's
// own would, by a second name or a copy that is hers: so once sixteen of
// hers are there, root's save is refused too, and keeps nothing more.
TEST_F(JournalMeetingsTest, RootKeepsNoMoreAsideThanTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "root's saves need root";
  for (bool inPlace : {false, true}) {
    const std::string why = inPlace ? "written over in place" : "replaced whole";
    const std::string office = Folder("office", kOwner, kOwner, 0755);
    const std::string doc = office + "/d.xml";
    Owned(doc, kPresent, kOwner, kOwner, 0644);
    if (inPlace) {
      ASSERT_EQ(::link(doc.c_str(), (office + "/link.xml").c_str()), 0) << why;
    }
    for (int n = 1; n <= cte::kMaxKeptAside; ++n)
      Owned(doc + ".interrompido" + (n > 1 ? "-" + std::to_string(n) : ""), "<hers/>", kOwner, kOwner, 0644);
    ASSERT_TRUE(JunkRecord(doc)) << why;
    std::string told;
    EXPECT_EQ(cte::ReplaceFileContents(doc, "<root/>", told), cte::kKeptAsideFull) << why;
    EXPECT_EQ(Read(doc), kPresent) << why;
    EXPECT_FALSE(fs::exists(doc + ".interrompido-" + std::to_string(cte::kMaxKeptAside + 1))) << why;
  }
}

}  // namespace
