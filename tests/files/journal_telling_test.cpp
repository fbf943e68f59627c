// How a text a save keeps aside is told: from what the document's folder
// holds under its kept-aside names, at every read and save of it and with
// every failure, until someone removes them; never from a note or a mark
// anyone who may write a file could forge. A keep-aside cut off at any step
// once its name is taken, or whose save then fails, is told all the same; a
// file forged under a stand-in's name is neither renamed nor believed; a
// disk whose names cannot be exchanged keeps the document aside by a second
// name; and a full disk does not fill with copies of one text.
//
// The system calls a disk answers differently stand in for the C library's
// here: renameat2 where names cannot be exchanged (NFS, most FUSE disks)
// or a rename fails, and the folder's sync failing once the new text is in
// place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/files/failure_texts.h"
#include "common/files/file_replace.h"
#include "common/files/regular_file.h"
#include "common/files/replace_testing.h"
#include "tests/files/replace_test_support.h"
#include "tests/support/large_files.h"

namespace {
// What an exchange of two names answers instead of doing it: EINVAL, as on
// a disk that cannot exchange names, or a failure of the disk.
std::atomic<int> exchangeError{0};
// What a rename without flags answers instead of doing it, where not 0.
std::atomic<int> renameError{0};
// What the sync of a folder answers instead, where not 0.
std::atomic<int> folderSyncError{0};
}  // namespace

// These stand in for the C library's: the replace's calls reach them.
extern "C" int renameat2(int from, const char* old, int to, const char* name, unsigned flags) noexcept {
  if ((flags & RENAME_EXCHANGE) && exchangeError) {
    errno = exchangeError;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, from, old, to, name, flags));
}
extern "C" int renameat(int from, const char* old, int to, const char* name) noexcept {
  if (renameError) {
    errno = renameError;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, from, old, to, name, 0));
}
extern "C" int fsync(int fd) {
  struct stat st {};
  if (folderSyncError && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = folderSyncError;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

using namespace replace_test;
using Names = std::vector<std::string>;

const std::string kPresent = "<d>what the document holds</d>";

bool JunkRecord(const std::string& doc) { return SetAttribute(doc, "user.cte.journal", "cte-journal 3 junk"); }
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::string Save(uid_t uid, const std::string& doc, const std::string& text, const std::vector<gid_t>& groups = {}) {
  return CallAs(uid, [&](std::string& told) { return cte::ReplaceFileContents(doc, text, told); }, groups);
}
std::string ReadTold(uid_t uid, const std::string& doc, const std::vector<gid_t>& groups = {}) {
  return CallAs(uid, [&](std::string& told) {
    std::string bytes;
    return cte::ReadRegularFile(doc, bytes, cte::kDocumentSizeLimit, told);
  }, groups);
}
// The names in `folder`, without the stand-ins a killed writer left.
Names Left(const std::string& folder) {
  Names names = NamesIn(folder);
  std::erase_if(names, [](const std::string& n) { return n.find(".~#cte#") != std::string::npos; });
  return names;
}
bool HasAttribute(const std::string& path, const char* name) {
  return ::lgetxattr(path.c_str(), name, nullptr, 0) >= 0;
}
// When the file's inode last changed: a note or mark set on it changes it.
struct timespec Changed(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_ctim;
}
bool Same(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}
// The id of a process that has ended: a child already reaped.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}
// A stand-in's name beside the document `name`, of a writer that has ended.
std::string EndedStandIn(const std::string& name, int n) {
  return "." + name + ".~#cte#" + std::to_string(EndedProcess()) + "-0-" + std::to_string(n) + ".tmp";
}
// The mark of a file being kept aside from `name`, as whoever may write the
// file `file` could set it.
std::string KeptMark(const std::string& file, const std::string& name) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return "cte-kept 1 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + name;
}

using TellingTest = JournalTest;

// Two saves keep what the document held aside, each a text of its own: a
// read of the document then names both, with whose each one is and
// whether it holds what the document holds, to the owner and to a
// colleague; and keeps naming them, read after read, until they are gone.
TEST_F(TellingTest, EveryKeptAsideTextBesideTheDocumentIsNamed) {
  const std::string doc = Path("d.xml"), first = doc + ".interrompido", second = first + "-2";
  Write(doc, "<d>1</d>");
  for (const char* next : {"<d>2</d>", "<d>1</d>"}) {
    ASSERT_TRUE(JunkRecord(doc));
    ASSERT_EQ(cte::ReplaceFileContents(doc, next), 0);
  }
  ASSERT_EQ(Read(first), "<d>1</d>");
  ASSERT_EQ(Read(second), "<d>2</d>");
  for (int round = 0; round < 2; ++round) {
    std::string bytes, told;
    EXPECT_EQ(cte::ReadRegularFile(doc, bytes, cte::kDocumentSizeLimit, told), 0);
    EXPECT_TRUE(Has(told, Quoted(first) + " (seu, igual ao documento)")) << told;
    EXPECT_TRUE(Has(told, Quoted(second) + " (seu, diferente do documento)")) << told;
  }
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(doc.c_str(), 0644), 0);
    const std::string hers = ReadTold(kColleague, doc);
    EXPECT_TRUE(Has(hers, Quoted(first) + " (de ")) << hers;
    EXPECT_TRUE(Has(hers, Quoted(second) + " (de ")) << hers;
  }
  fs::remove(first);
  fs::remove(second);
  std::string bytes, told;
  EXPECT_EQ(cte::ReadRegularFile(doc, bytes, cte::kDocumentSizeLimit, told), 0);
  EXPECT_EQ(told, "");
}

// Files of the document's length under its kept-aside names, however many
// someone put there, are read to compare only up to the largest document
// in all: past it, a read tells the rest uncompared.
TEST_F(TellingTest, WhatIsReadToCompareTheKeptAsideFilesIsBounded) {
  const std::string doc = Path("d.xml");
  const std::int64_t size = cte::kDocumentSizeLimit / 3 + 1;
  ASSERT_TRUE(cte::testing::MakeSparseFile(doc, size, "<d>"));
  for (const std::string& kept : {doc + ".interrompido", doc + ".interrompido-2", doc + ".interrompido-3"})
    ASSERT_TRUE(cte::testing::MakeSparseFile(kept, size, "<d>"));
  std::string bytes, told;
  ASSERT_EQ(cte::ReadRegularFile(doc, bytes, cte::kDocumentSizeLimit, told), 0);
  EXPECT_TRUE(Has(told, Quoted(doc + ".interrompido") + " (seu, igual ao documento)")) << told;
  EXPECT_TRUE(Has(told, Quoted(doc + ".interrompido-2") + " (seu, igual ao documento)")) << told;
  EXPECT_TRUE(Has(told, Quoted(doc + ".interrompido-3") + " (seu, não comparado com o documento)")) << told;
}

// Only what stands under the names a save of the document gives what it
// keeps aside, as a save gives them, is told: not another document's, not
// a name like them, not what is no regular file of its own (a link to
// elsewhere, a folder, a FIFO, the document itself under a second name);
// nor a note on the document naming any other file.
TEST_F(TellingTest, NoPlaceButTheDocumentsKeptAsideNamesIsTold) {
  const std::string doc = Path("d.xml"), kept = doc + ".interrompido-6";
  Write(doc, kPresent);
  Write(kept, "<d>kept</d>");
  const std::vector<std::string> others = {"e.xml.interrompido", "d.xml.interrompido-0", "d.xml.interrompido-06",
                                           "d.xml.interrompido-1", "d.xml.interrompido.bak", "d.xml.interrompidoo",
                                           "d.xml.original"};
  for (const auto& name : others) Write(Path(name), "<d>other</d>");
  fs::create_directory_symlink("/etc", Path("d.xml.interrompido"));
  fs::create_directory(Path("d.xml.interrompido-2"));
  ASSERT_EQ(::mkfifo(Path("d.xml.interrompido-3").c_str(), 0644), 0);
  fs::create_hard_link(doc, Path("d.xml.interrompido-4"));
  ASSERT_TRUE(SetAttribute(doc, "user.cte.kept-note", "e.xml.interrompido"));
  std::string bytes, told;
  ASSERT_EQ(cte::ReadRegularFile(doc, bytes, cte::kDocumentSizeLimit, told), 0);
  const std::string saved = Save(::geteuid(), Path("d.xml"), kPresent);
  EXPECT_FALSE(HasAttribute(doc, "user.cte.kept-note")) << "a stale note is not carried on by the save";
  for (const std::string& text : {told, saved, cte::WriteFailureText(doc, EIO)}) {
    EXPECT_TRUE(Has(text, Quoted(kept) + " (seu, ")) << text;
    for (const auto& name : others) EXPECT_FALSE(Has(text, Quoted(Path(name)))) << name << ": " << text;
    for (int n = 1; n <= 5; ++n) {
      const std::string name = "d.xml.interrompido" + (n > 1 ? "-" + std::to_string(n) : "");
      EXPECT_FALSE(Has(text, Quoted(Path(name)))) << name << ": " << text;
    }
  }
}

// The owner's save keeping his document aside is killed at each step once
// the document's kept-aside name is taken: by names exchanged (E3, then
// E4's record and mark), or by a second name where names cannot be
// exchanged (L2, then E4). Whoever reads or saves the document next, in
// any order (a colleague who may write it, root, the owner), is told the
// kept-aside name. The first call of the owner or root finishes the
// keep-aside (its record and mark go), after which everyone reads the
// kept-aside file whole; a colleague's call, whose file it is not, tells
// it and leaves it as it is.
TEST_F(TellingTest, AKeepAsideCutOffOnceItsNameIsTakenIsToldToEveryone) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  using Step = cte::ReplaceStep;
  const struct Cut {
    bool link;
    Step step;
    const char* state;
  } cuts[] = {
      {false, Step::kKeptAsideNamed, "E3: named, recorded and marked"},
      {false, Step::kKeptAsideUnrecorded, "E4: its record gone, still marked"},
      {false, Step::kKeptAsideUnmarked, "E4: unmarked, the folder not synced"},
      {true, Step::kKeptAsideRenamed, "L2: renamed over, recorded and marked"},
      {true, Step::kKeptAsideUnrecorded, "L2, E4: its record gone, still marked"},
      {true, Step::kKeptAsideUnmarked, "L2, E4: unmarked, the folder not synced"},
  };
  // Who calls next, in turn: whether to save (else read), and who.
  struct Call {
    uid_t who;
    bool save;
  };
  const std::vector<std::vector<Call>> orders = {
      {{kColleague, false}, {kColleague, true}, {kOwner, false}, {0, false}},
      {{0, false}, {kColleague, false}, {kOwner, true}},
      {{kOwner, true}, {kColleague, false}, {0, true}},
  };
  for (const Cut& cut : cuts)
    for (const auto& order : orders) {
      const std::string office = Folder("office", kOwner, kOffice, 02775);
      const std::string doc = office + "/d.xml", aside = doc + ".interrompido";
      Owned(doc, kPresent, kOwner, kOwner, 0666);
      ASSERT_TRUE(JunkRecord(doc));
      cte::UseLinkToKeepAsideForTesting(cut.link);
      const int killed = KilledWriter(doc, "<cut/>", kOwner, cut.step, false);
      cte::UseLinkToKeepAsideForTesting(false);
      ASSERT_TRUE(WIFSIGNALED(killed)) << cut.state;
      ASSERT_EQ(Read(aside), kPresent) << cut.state;
      ASSERT_EQ(fs::hard_link_count(aside), 1u) << cut.state;
      bool finished = false;
      int turn = 0;
      for (const Call& call : order) {
        const std::string where = std::string(cut.state) + ", call " + std::to_string(++turn);
        const std::string text = "<d>" + std::to_string(turn) + "</d>";
        const std::string answer =
            call.save ? Save(call.who, doc, text, {kOffice}) : ReadTold(call.who, doc, {kOffice});
        EXPECT_EQ(answer.substr(0, 2), "0|") << where << ": " << answer;
        EXPECT_TRUE(Has(answer, Quoted(aside))) << where << ": " << answer;
        finished = finished || call.who != kColleague;
        if (finished) {
          EXPECT_FALSE(HasRecord(aside)) << where;
          EXPECT_FALSE(HasAttribute(aside, "user.cte.kept")) << where;
          EXPECT_EQ(ReadAs(kColleague, aside), kPresent) << where;
        } else {
          EXPECT_EQ(HasAttribute(aside, "user.cte.kept"), cut.step != Step::kKeptAsideUnmarked) << where;
        }
      }
      EXPECT_EQ(Read(aside), kPresent) << cut.state;
      EXPECT_EQ(Left(office), (Names{"d.xml", "d.xml.interrompido"})) << cut.state;
    }
}

// A keep-aside cut off with its name taken leaves the file there marked;
// a colleague then saves over that file itself as a document, and is cut
// off half-way. The owner's read of the document does not take that save's
// record from it, as it finishes a keep-aside: the torn file is still
// refused, not read as whole.
TEST_F(TellingTest, AKeptAsideFileWrittenOverAsADocumentKeepsItsRecord) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string office = Folder("office", kOwner, kOwner, 0777);
  const std::string doc = office + "/d.xml", aside = doc + ".interrompido";
  Owned(doc, kPresent, kOwner, kOwner, 0666);
  ASSERT_TRUE(JunkRecord(doc));
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<cut/>", kOwner, cte::ReplaceStep::kKeptAsideNamed, false)));
  const std::string torn = "<new>" + std::string(9000, 'n') + "</new>";
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(aside, torn, kColleague, cte::ReplaceStep::kCopyRemoved, false, 6000)));
  ASSERT_TRUE(HasRecord(aside));
  const std::string read = ReadTold(kOwner, doc);
  EXPECT_EQ(read.substr(0, 2), "0|") << read;
  EXPECT_TRUE(Has(read, Quoted(aside))) << read;
  EXPECT_TRUE(HasRecord(aside));
  EXPECT_EQ(ReadAs(kOwner, aside, {}), ErrorText(cte::kOriginalUnproven));
}

// A colleague who may make names in the folder links a file she may write
// (the owner's e.xml) under a stand-in's name of f.xml, a file she may not
// write, and marks it as f.xml's kept aside; the same with another file
// (e2.xml) for g.xml, root's read-only file. In a folder where she may
// rename his files she also puts his e3.xml, its one name, under another
// stand-in's name of f.xml. Neither the owner's save of d.xml nor root's
// renames any of them or touches f.xml or g.xml, and nothing tells them as
// kept aside; only f.xml's own save takes the file with one name, which
// she could have named so herself, and leaves the linked one where it is.
TEST_F(TellingTest, AForgedLinkUnderAStandInsNameIsNeitherRenamedNorBelieved) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  for (bool sticky : {true, false}) {
    const std::string why = sticky ? "a sticky folder" : "a group folder";
    const std::string office = Folder("office", kOwner, kOffice, sticky ? 03775 : 02775);
    const std::string d = office + "/d.xml", e = office + "/e.xml", e2 = office + "/e2.xml", e3 = office + "/e3.xml";
    const std::string f = office + "/f.xml", g = office + "/g.xml";
    for (const std::string& mine : {d, e, e2, e3}) Owned(mine, "<d>" + mine + "</d>", kOwner, kOffice, 0664);
    Owned(f, "<f/>", kOwner, kOffice, 0644);
    Owned(g, "<g/>", 0, 0, 0444);
    const std::string forF = office + "/" + EndedStandIn("f.xml", 1), forG = office + "/" + EndedStandIn("g.xml", 2);
    const std::string renamed = office + "/" + EndedStandIn("f.xml", 3);
    ASSERT_EQ(AsUser(kColleague, kColleague, {kOffice}, [&] {
                if (::link(e.c_str(), forF.c_str()) != 0 || ::link(e2.c_str(), forG.c_str()) != 0) return 1;
                if (!SetAttribute(e, "user.cte.kept", KeptMark(e, "f.xml")) ||
                    !SetAttribute(e2, "user.cte.kept", KeptMark(e2, "g.xml")))
                  return 2;
                if (sticky) return 0;
                return ::rename(e3.c_str(), renamed.c_str()) == 0 &&
                               SetAttribute(renamed, "user.cte.kept", KeptMark(renamed, "f.xml"))
                           ? 0
                           : 3;
              }),
              0)
        << why;
    const auto fChanged = Changed(f), gChanged = Changed(g), eChanged = Changed(e), e2Changed = Changed(e2);
    for (uid_t caller : {kOwner, uid_t{0}}) {
      const std::string answer = Save(caller, d, "<new/>", {kOffice});
      EXPECT_EQ(answer.substr(0, 2), "0|") << why << ": " << answer;
      EXPECT_FALSE(Has(answer, "f.xml")) << why << ": " << answer;
      EXPECT_FALSE(Has(answer, "g.xml")) << why << ": " << answer;
    }
    EXPECT_TRUE(Same(Changed(f), fChanged)) << why;
    EXPECT_TRUE(Same(Changed(g), gChanged)) << why;
    EXPECT_TRUE(Same(Changed(e), eChanged)) << why;
    EXPECT_TRUE(Same(Changed(e2), e2Changed)) << why;
    EXPECT_TRUE(fs::exists(forF) && fs::exists(forG)) << why;
    EXPECT_EQ(fs::exists(renamed), !sticky) << why;
    EXPECT_FALSE(fs::exists(f + ".interrompido")) << why;
    EXPECT_FALSE(fs::exists(g + ".interrompido")) << why;

    const std::string his = Save(kOwner, f, "<his/>", {kOffice});
    EXPECT_EQ(his.substr(0, 2), "0|") << why << ": " << his;
    EXPECT_TRUE(fs::exists(forF)) << why << ": the linked file was renamed";
    EXPECT_EQ(Read(e), "<d>" + e + "</d>") << why;
    EXPECT_TRUE(Has(his, Quoted(forF))) << why << ": " << his;
    EXPECT_TRUE(Has(his, "outro nome")) << why << ": " << his;
    if (sticky) {
      EXPECT_FALSE(fs::exists(f + ".interrompido")) << why;
    } else {
      EXPECT_EQ(Read(f + ".interrompido"), "<d>" + e3 + "</d>") << why;
      EXPECT_TRUE(Has(his, Quoted(f + ".interrompido") + " (seu, ")) << why << ": " << his;
    }
    EXPECT_TRUE(Same(Changed(g), gChanged)) << why;
  }
}

// Where a disk cannot exchange two names (renameat2 answers EINVAL, as NFS
// and most FUSE disks do; or ENOSYS, an old kernel), the owner's save over
// his unproven document keeps it aside by a second name before its rename
// instead: the save is done, the document holds the new text, what it held
// is under its kept-aside name alone, unrecorded, and told.
TEST_F(TellingTest, WhereNamesCannotBeExchangedTheDocumentIsKeptAsideByASecondName) {
  for (int answer : {EINVAL, ENOSYS}) {
    for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
    const std::string doc = Path("d.xml"), aside = doc + ".interrompido";
    Write(doc, kPresent);
    ASSERT_TRUE(JunkRecord(doc));
    const ino_t kept = Inode(doc);
    exchangeError = answer;
    std::string told;
    const int saved = cte::ReplaceFileContents(doc, "<new/>", told);
    exchangeError = 0;
    EXPECT_EQ(saved, 0) << answer;
    EXPECT_EQ(Read(doc), "<new/>") << answer;
    EXPECT_EQ(Inode(aside), kept) << answer;
    EXPECT_EQ(fs::hard_link_count(aside), 1u) << answer;
    EXPECT_FALSE(HasRecord(aside)) << answer;
    EXPECT_FALSE(HasAttribute(aside, "user.cte.kept")) << answer;
    EXPECT_TRUE(Has(told, Quoted(aside))) << answer << ": " << told;
    EXPECT_EQ(NamesIn(dir_), (Names{"d.xml", "d.xml.interrompido"})) << answer;
  }
}

// A save that fails after a kept-aside text was given its name leaves it
// told: by the failure's text, and by every later read. The owner's save
// whose cleaner finished his cut-off keep-aside, and whose own rename then
// fails (EIO, ENOSPC, EBUSY); and his save over a document a colleague's
// cut-off save had kept aside in a copy of hers (a settled "u" record),
// whose exchange fails.
TEST_F(TellingTest, ASaveThatFailsLeavesTheKeptAsideTextTold) {
  for (int err : {EIO, ENOSPC, EBUSY}) {
    const std::string why = "the rename answers " + std::to_string(err);
    const std::string folder = Folder("cleaned" + std::to_string(err), ::geteuid(), ::getegid(), 0755);
    const std::string doc = folder + "/d.xml", aside = doc + ".interrompido";
    Write(doc, kPresent);
    ASSERT_TRUE(JunkRecord(doc));
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<cut/>", ::geteuid(), cte::ReplaceStep::kKeptAsideExchanged, false)))
        << why;
    ASSERT_FALSE(fs::exists(aside)) << why;
    renameError = err;
    const int saved = cte::ReplaceFileContents(doc, "<new/>");
    renameError = 0;
    EXPECT_EQ(saved, err) << why;
    EXPECT_EQ(Read(aside), kPresent) << why;
    EXPECT_EQ(Read(doc), "<cut/>") << why;
    const std::string text = cte::WriteFailureText(doc, saved);
    EXPECT_TRUE(Has(text, Quoted(aside) + " (seu, diferente do documento)")) << why << ": " << text;
    EXPECT_TRUE(Has(ReadTold(::geteuid(), doc), Quoted(aside))) << why;
  }
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string office = Folder("office", kOwner, kOwner, 0777);
  const std::string doc = office + "/d.xml", aside = doc + ".interrompido";
  Owned(doc, kPresent, kOwner, kOwner, 0666);
  ASSERT_TRUE(JunkRecord(doc));
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<hers/>", kColleague, cte::ReplaceStep::kCopyDurable, false)));
  ASSERT_EQ(Read(aside), kPresent);
  const std::string answer = CallAs(kOwner, [&](std::string& told) {
    exchangeError = EIO;
    const int err = cte::ReplaceFileContents(doc, "<his/>");
    told = cte::WriteFailureText(doc, err);
    return err;
  }, {});
  EXPECT_EQ(answer.substr(0, answer.find('|')), std::to_string(EIO)) << answer;
  EXPECT_TRUE(Has(answer, Quoted(aside) + " (de ")) << answer;
  const std::string read = ReadTold(kOwner, doc);
  EXPECT_EQ(read.substr(0, read.find('|')), std::to_string(cte::kOriginalUnproven)) << read;
  const std::string refused = OutputAs(kOwner, {}, [&] { return cte::ReadFailureText(doc, cte::kOriginalUnproven); });
  EXPECT_TRUE(Has(refused, Quoted(aside) + " (de ")) << refused;
}

// The folder's sync fails once the owner's save has put its new text in
// place and kept what the document held aside: the save does not say that
// nothing was written. It says the file was written, that the disk could
// not confirm it, and where what the document held is kept.
TEST_F(TellingTest, ASyncThatFailsAfterTheNewTextIsInPlaceSaysItWasWritten) {
  const std::string doc = Path("d.xml"), aside = doc + ".interrompido";
  Write(doc, kPresent);
  ASSERT_TRUE(JunkRecord(doc));
  folderSyncError = EIO;
  const int saved = cte::ReplaceFileContents(doc, "<new/>");
  folderSyncError = 0;
  EXPECT_EQ(saved, cte::kWrittenUnconfirmed);
  EXPECT_EQ(Read(doc), "<new/>");
  EXPECT_EQ(Read(aside), kPresent);
  const std::string text = cte::WriteFailureText(doc, saved);
  EXPECT_TRUE(text.starts_with("O arquivo " + Quoted(doc) + " foi gravado, mas o disco informou um erro")) << text;
  EXPECT_FALSE(Has(text, "Não foi possível")) << text;
  EXPECT_TRUE(Has(text, Quoted(aside) + " (seu, diferente do documento)")) << text;
}

// What a document held, kept aside already byte for byte under one of its
// kept-aside names by the one the save would keep it for, is not kept
// again: the save is done, says where it already is, and no other name is
// taken. Replaced whole, written over in place by its owner (a second
// name), and written over in place by a colleague, whose copy it is.
TEST_F(TellingTest, ATextAlreadyKeptAsideIsNotKeptAgain) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const struct Case {
    const char* why;
    bool link;     // a second name: written over in place
    uid_t caller;  // who saves, and whose the kept copy is
  } cases[] = {
      {"replaced whole", false, kOwner},
      {"written over in place", true, kOwner},
      {"a colleague's, written over in place", false, kColleague},
  };
  for (const Case& c : cases) {
    const std::string office = Folder("office", kOwner, kOffice, 02775);
    const std::string doc = office + "/d.xml", aside = doc + ".interrompido";
    Owned(doc, kPresent, kOwner, kOffice, 0664);
    Owned(aside, kPresent, c.caller, kOffice, 0644);
    if (c.link) fs::create_hard_link(doc, office + "/link.xml");
    ASSERT_TRUE(JunkRecord(doc)) << c.why;
    const std::string answer = Save(c.caller, doc, "<new/>", {kOffice});
    EXPECT_EQ(answer.substr(0, 2), "0|") << c.why << ": " << answer;
    EXPECT_TRUE(Has(answer, "já estava guardado, igual, em " + Quoted(aside))) << c.why << ": " << answer;
    EXPECT_EQ(Read(doc), "<new/>") << c.why;
    EXPECT_EQ(Read(aside), kPresent) << c.why;
    EXPECT_FALSE(fs::exists(aside + "-2")) << c.why;
    EXPECT_FALSE(HasRecord(doc)) << c.why;
  }
}

// A small disk of its own, mounted by root and unmounted at the end: a
// tmpfs where it keeps user attributes (Linux 6.6 on), else an ext4 image
// through a loop device.
class SmallDisk {
 public:
  SmallDisk(const fs::path& at, size_t kib) : at_(at), image_(at.string() + ".img") {
    fs::create_directory(at_);
    const std::string size = std::to_string(kib) + "k";
    if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size + ",mode=0755").c_str()) == 0) {
      const std::string probe = (at_ / "probe").string();
      Write(probe, "");
      const bool keeps = SetAttribute(probe, "user.probe", "1");
      fs::remove(probe);
      if (keeps) {
        mounted_ = true;
        return;
      }
      ::umount2(at_.c_str(), MNT_DETACH);
    }
    mounted_ = std::system(("timeout 20 truncate -s " + size + " '" + image_ + "' && timeout 20 mkfs.ext4 -q -F -m 0 " +
                            "-b 1024 -N 64 '" + image_ + "' >/dev/null 2>&1 && timeout 20 mount -o loop '" + image_ +
                            "' '" + at_.string() + "' 2>/dev/null")
                               .c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove(image_, ec);
    fs::remove(at_, ec);
  }
  bool Mounted() const { return mounted_; }
  // Bytes free to a user.
  unsigned long long Free() const {
    struct statvfs sv {};
    ::statvfs(at_.c_str(), &sv);
    return static_cast<unsigned long long>(sv.f_bavail) * sv.f_frsize;
  }

 private:
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  fs::path at_;
  std::string image_;
  bool mounted_ = false;
};

// On a small disk with some 20 KiB free, a colleague saves a 60 KB text
// over the owner's document, which a broken write left unproven: each save
// is refused for want of room (and says so), the document is put back
// exactly, and no copy of what it holds is left for it; five refusals
// leave at most one, which every refusal tells. Once room is made, her
// save is done, and keeps what the document held aside once.
TEST_F(TellingTest, AFullDiskDoesNotFillWithCopies) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a disk needs root";
  cte::testing::Watchdog watchdog("a full disk's saves", std::chrono::seconds(120));
  SmallDisk disk(dir_ / "small", 256);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk can be mounted here";
  const std::string office = (dir_ / "small" / "office").string();
  fs::create_directory(office);
  ASSERT_EQ(::chown(office.c_str(), kOwner, kOffice), 0);
  ASSERT_EQ(::chmod(office.c_str(), 02775), 0);
  const std::string doc = office + "/d.xml", aside = doc + ".interrompido";
  const std::string present = "<d>" + std::string(4000, 'p') + "</d>", large = "<d>" + std::string(60000, 'n') + "</d>";
  Owned(doc, present, kOwner, kOffice, 0664);
  ASSERT_TRUE(JunkRecord(doc));
  const std::string filler = (dir_ / "small" / "filler").string();
  {
    std::ofstream out(filler, std::ios::binary);
    out << std::string(disk.Free() - 20 * 1024, 'f');
  }
  ASSERT_LT(disk.Free(), 40u * 1024);
  ASSERT_GT(disk.Free(), 8u * 1024);
  for (int n = 1; n <= 5; ++n) {
    const std::string answer = CallAs(kColleague, [&](std::string& told) {
      const int err = cte::ReplaceFileContents(doc, large);
      told = cte::WriteFailureText(doc, err);
      return err;
    });
    EXPECT_EQ(answer.substr(0, answer.find('|')), std::to_string(ENOSPC)) << n << ": " << answer;
    EXPECT_TRUE(Has(answer, "Libere espaço no disco")) << n << ": " << answer;
    EXPECT_TRUE(Read(doc) == present) << n;
    Names copies = NamesIn(office, {"d.xml"});
    EXPECT_LE(copies.size(), 1u) << n;
    for (const auto& copy : copies) EXPECT_TRUE(Has(answer, Quoted(office + "/" + copy))) << n << ": " << answer;
  }
  fs::remove(filler);
  const std::string saved = Save(kColleague, doc, large, {kOffice});
  EXPECT_EQ(saved.substr(0, 2), "0|") << saved;
  EXPECT_TRUE(Read(doc) == large);
  EXPECT_TRUE(Read(aside) == present);
  EXPECT_EQ(NamesIn(office), (Names{"d.xml", "d.xml.interrompido"}));
}

}  // namespace
