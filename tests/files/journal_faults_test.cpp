// The journal's checks one by one, each where a fault would leave every
// other test passing: a reader meeting a writer half-way, a duplicate made
// with the record, the document as its own copy, a copy the caller cannot
// read, changed or grown, and the caller's own killed write settled by her
// whole replace. (What a forged record can make a call read or remove is in
// journal_proof_test.cpp; the record or mark with no room, the group's
// writer, a share without locks and a read there, the folder's sync once
// the copy goes and a file kept changing under another program's lock in
// file_replace_test.cpp.)
//
// Each test goes through the public calls and looks at what is on disk (the
// files, "user.cte.journal" and "user.cte.original"); a forged record is
// made by ForgedRecord, from the record's present format.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/replace_testing.h"
#include "common/files/regular_file.h"
#include "tests/files/replace_test_support.h"
#include "tests/support/special_files.h"

namespace {

using namespace replace_test;
using Names = std::vector<std::string>;

const std::string kOld = "<old>" + std::string(5000, 'o') + "</old>";
const std::string kNew = "<new>" + std::string(9000, 'n') + "</new>";
// Above the old text, below the new one: a writer stopped by it is killed
// inside its write, and leaves a torn text that only its copy can mend.
constexpr rlim_t kTearingLimit = 6000;

class JournalFaultsTest : public JournalTest {
 protected:
  // Reads of `file` are refused as unproven, with nothing read, as this
  // user and (where there are others) as one who may read it but not write
  // it; and it keeps `holds` and its record.
  static void ExpectRefusedAndKept(const std::string& file, const std::string& holds, const std::string& where) {
    std::string bytes = "stale";
    EXPECT_EQ(cte::ReadRegularFile(file, bytes), cte::kOriginalUnproven) << where;
    EXPECT_EQ(bytes, "") << where;
    if (::geteuid() == 0) {
      EXPECT_EQ(ReadAs(1002, file, {}), ErrorText(cte::kOriginalUnproven)) << where;
    }
    EXPECT_TRUE(Read(file) == holds) << where;
    EXPECT_TRUE(HasRecord(file)) << where;
  }
};

// A reader that finds a writer of this library half-way (its new text
// written over the longer original, not yet cut) waits for it and reads
// exactly the new text, never the new text with the old one's tail.
TEST_F(JournalFaultsTest, AReaderMeetingAWriterHalfWayWaitsForIt) {
  const std::string fresh = "<new/>";
  Write(Path("d.xml"), kOld);
  fs::create_hard_link(dir_ / "d.xml", dir_ / "link.xml");
  PausedWriter writer(Path("d.xml"), fresh, cte::ReplaceStep::kOriginalWritten, ::geteuid());
  ASSERT_TRUE(writer.Stopped());
  std::string bytes;
  std::atomic<int> answer{-1};
  std::thread reader([&] { answer = cte::ReadRegularFile(Path("link.xml"), bytes); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(answer, -1) << "the reader did not wait for the writer";
  EXPECT_TRUE(writer.Finish());
  {
    cte::testing::Watchdog watchdog("a reader waiting for a writer");
    reader.join();
  }
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(bytes == fresh) << bytes.size() << " bytes read";
}

// A duplicate of a document made with its attributes ("cp
// --preserve=xattr") while a write over the document was broken off
// carries the record, but is not the file the copy was made of: beside the
// document, or put in its place under the name written through, its reads
// are refused, whoever calls, and a new text saved over it keeps what it
// held aside; it neither takes nor removes the copy, which stays for the
// document itself, and settles it.
TEST_F(JournalFaultsTest, ADuplicateWithTheRecordNeitherTakesNorRemovesTheCopy) {
  for (bool inItsPlace : {false, true}) {
    const std::string where = inItsPlace ? "put under the name written through" : "beside the document";
    for (const auto& name : NamesIn(dir_)) fs::remove_all(dir_ / name);
    const std::string doc = Path("d.xml"), link = Path("link.xml"), dup = Path("dup.xml");
    const std::string copy = Path("d.xml.original");
    Write(doc, kOld);
    fs::create_hard_link(doc, link);
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, kNew, ::geteuid(), cte::ReplaceStep::kCopyRemoved, false, kTearingLimit)))
        << where;
    const std::string torn = Read(doc);
    ASSERT_TRUE(torn != kOld && torn != kNew && Read(copy) == kOld) << where;
    ASSERT_EQ(std::system(("cp --preserve=xattr '" + doc + "' '" + dup + "'").c_str()), 0);
    ASSERT_TRUE(HasRecord(dup)) << where;
    if (inItsPlace) fs::rename(dup, doc);
    const std::string duplicate = inItsPlace ? doc : dup;

    ExpectRefusedAndKept(duplicate, torn, where);
    EXPECT_TRUE(Read(copy) == kOld) << where << ": the copy went";
    // A new text saved over the duplicate keeps what it held, and leaves
    // the copy alone.
    EXPECT_EQ(cte::ReplaceFileContents(duplicate, "<dup/>"), 0) << where;
    EXPECT_EQ(Read(duplicate), "<dup/>") << where;
    EXPECT_TRUE(Read(duplicate + ".interrompido") == torn) << where;
    EXPECT_TRUE(Read(copy) == kOld) << where << ": the copy went";
    // The document, under the name its write went through, settles.
    if (inItsPlace) {
      fs::remove(doc);
      fs::create_hard_link(link, doc);
    }
    std::string bytes;
    EXPECT_EQ(cte::ReadRegularFile(link, bytes), 0) << where;
    EXPECT_TRUE(bytes == kOld) << where;
    EXPECT_FALSE(HasRecord(link)) << where;
    const Names left = inItsPlace ? Names{"d.xml", "d.xml.interrompido", "link.xml"}
                                  : Names{"d.xml", "dup.xml", "dup.xml.interrompido", "link.xml"};
    EXPECT_EQ(NamesIn(dir_), left) << where;
  }
}

// A colleague links the document under its copy's name, marks it and
// records it as its own original: the document is never its own copy, and
// the read of whoever settles it (the owner, root) gives its text and
// removes neither of its names.
TEST_F(JournalFaultsTest, TheDocumentIsNeverItsOwnCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string mine = "<d>the owner's</d>";
  for (uid_t caller : {kOwner, 0u}) {
    const std::string where = "read by " + std::to_string(caller);
    const std::string office = Folder("office", 0, kOffice, 02770);
    const std::string doc = office + "/d.xml", copy = doc + ".original";
    Owned(doc, mine, kOwner, kOffice, 0664);
    ASSERT_EQ(AsUser(kColleague, kColleague, {kOffice}, [&] {
                return ::link(doc.c_str(), copy.c_str()) == 0 &&
                               SetAttribute(doc, "user.cte.original", ForgedMark(doc)) &&
                               SetAttribute(doc, "user.cte.journal", ForgedRecord(doc, mine.size(), Sha256Hex(mine)))
                           ? 0
                           : 1;
              }),
              0)
        << where;
    EXPECT_EQ(ReadAs(caller, doc), mine) << where;
    EXPECT_EQ(NamesIn(office), (Names{"d.xml", "d.xml.original"})) << where;
    EXPECT_EQ(Read(copy), mine) << where;
  }
}

// A user given access to the document after a write over it was broken
// off may not read its copy: where the document is whole the record has
// done its work, and her read gives the text, drops the record and leaves
// the copy (its writer's) where it is, marked as left; where it is not, she
// is told that someone who may read the copy must open it. The owner's next
// call settles it, and removes the copy either way.
TEST_F(JournalFaultsTest, ACopyTheCallerCannotReadHoldsNoWholeDocumentUp) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  constexpr uid_t kAdmitted = 1005;
  for (bool whole : {true, false}) {
    const std::string where = whole ? "the new text whole" : "the new text torn";
    const std::string folder = Folder("admitted", 0, 0, 0777);
    const std::string doc = folder + "/d.xml", copy = doc + ".original";
    Owned(doc, kOld, kOwner, kOwner, 0640);
    ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
    const int status = whole ? KilledWriter(doc, kNew, kColleague, cte::ReplaceStep::kOriginalSynced, false)
                             : KilledWriter(doc, kNew, kColleague, cte::ReplaceStep::kCopyRemoved, false, kTearingLimit);
    ASSERT_TRUE(WIFSIGNALED(status)) << where;
    ASSERT_EQ(std::system(("setfacl -m u:1005:rw '" + doc + "'").c_str()), 0);
    ASSERT_EQ(AsUser(kAdmitted, kAdmitted, {}, [&] { return ::open(copy.c_str(), O_RDONLY) < 0 ? 0 : 1; }), 0);

    EXPECT_EQ(ReadAs(kAdmitted, doc, {}), whole ? kNew : ErrorText(cte::kCopyUnreadable)) << where;
    EXPECT_EQ(HasRecord(doc), !whole) << where;
    EXPECT_TRUE(Read(copy) == kOld) << where;
    if (!whole) {
      const std::string text = cte::ReadFailureText(doc, cte::kCopyUnreadable);
      EXPECT_NE(text.find("\"" + copy + "\""), std::string::npos) << text;
      EXPECT_NE(text.find("Peça ao dono do documento"), std::string::npos) << text;
    }
    EXPECT_EQ(ReadAs(kOwner, doc, {}), whole ? kNew : kOld) << where;
    EXPECT_FALSE(HasRecord(doc)) << where;
    // The owner, who may remove the copy, leaves nothing behind.
    EXPECT_EQ(NamesIn(folder), Names{"d.xml"}) << where;
  }
}

// The owner of a document whose copy he cannot read is offered the save
// only where his save would work: not in a folder where he may make no file.
TEST_F(JournalFaultsTest, TheOwnerOfACopyHeCannotReadIsOfferedOnlyWhatWorks) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  for (bool folderOpen : {true, false}) {
    const std::string where = folderOpen ? "his folder" : "a folder closed to him";
    const std::string folder = Folder("unreadable", 0, 0, 0777);
    const std::string doc = folder + "/d.xml", copy = doc + ".original";
    Owned(doc, kOld, kOwner, kOwner, 0640);
    ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
    const int status = KilledWriter(doc, kNew, kColleague, cte::ReplaceStep::kCopyRemoved, false, kTearingLimit);
    ASSERT_TRUE(WIFSIGNALED(status)) << where;
    if (!folderOpen) {
      ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    }
    ASSERT_EQ(::chown(copy.c_str(), kColleague, kColleague), 0);
    ASSERT_EQ(::chmod(copy.c_str(), 0600), 0);
    EXPECT_EQ(ReadAs(kOwner, doc), ErrorText(cte::kCopyUnreadable)) << where;
    const std::string text = OutputAs(kOwner, {kOffice}, [&] { return cte::ReadFailureText(doc, cte::kCopyUnreadable); });
    EXPECT_NE(text.find("Peça ao dono da cópia que a deixe legível para você."), std::string::npos) << text;
    EXPECT_EQ(text.find("grave-o com este programa por cima deste arquivo") != std::string::npos, folderOpen) << text;
    if (!folderOpen) {
      EXPECT_NE(text.find("peça ao dono da pasta"), std::string::npos) << text;
    }
  }
}

// The copy proves the original by its whole bytes: one changed in place
// (the same size, its mark kept) or grown (the original and more) is not
// the original. Reads are refused, whoever calls, and the record and the
// copy stay; put back as it was, the copy settles the document. A new text
// saved over it meanwhile keeps what the document held aside, and leaves
// the copy as it is.
TEST_F(JournalFaultsTest, ACopyChangedOrGrownIsNotTheOriginal) {
  const struct Case {
    const char* why;
    off_t at;  // where the bytes go: at an offset, or (-1) after the end
    const char* bytes;
  } cases[] = {
      {"copy changed", 100, "X"},
      {"copy grown", -1, "<more/>"},
  };
  for (const auto& c : cases)
    for (bool putBack : {true, false}) {
      const std::string where = std::string(c.why) + (putBack ? ", put back" : ", written over");
      for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
      const std::string doc = Path("d.xml"), copy = Path("d.xml.original");
      Write(doc, kOld);
      fs::create_hard_link(doc, Path("link.xml"));
      ASSERT_TRUE(
          WIFSIGNALED(KilledWriter(doc, kNew, ::geteuid(), cte::ReplaceStep::kCopyRemoved, false, kTearingLimit)))
          << where;
      const std::string torn = Read(doc);
      ASSERT_TRUE(Read(copy) == kOld) << where;
      // Changed in place: the copy keeps its inode and its mark.
      const int fd = ::open(copy.c_str(), O_WRONLY | (c.at < 0 ? O_APPEND : 0));
      ASSERT_GE(fd, 0) << where;
      const ssize_t size = static_cast<ssize_t>(std::strlen(c.bytes));
      ASSERT_EQ(c.at < 0 ? ::write(fd, c.bytes, size) : ::pwrite(fd, c.bytes, size, c.at), size) << where;
      ::close(fd);
      const std::string changed = Read(copy);

      ExpectRefusedAndKept(doc, torn, where);
      EXPECT_TRUE(Read(copy) == changed) << where;

      if (putBack) {
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << kOld;  // in place
        std::string bytes;
        EXPECT_EQ(cte::ReadRegularFile(doc, bytes), 0) << where;
        EXPECT_TRUE(bytes == kOld) << where;
        EXPECT_EQ(NamesIn(dir_), (Names{"d.xml", "link.xml"})) << where;
      } else {
        EXPECT_EQ(cte::ReplaceFileContents(doc, "<signed/>"), 0) << where;
        EXPECT_EQ(Read(Path("link.xml")), "<signed/>") << where;
        EXPECT_TRUE(Read(doc + ".interrompido") == torn) << where;
        EXPECT_TRUE(Read(copy) == changed) << where;
        EXPECT_EQ(NamesIn(dir_), (Names{"d.xml", "d.xml.interrompido", "d.xml.original", "link.xml"})) << where;
      }
      EXPECT_FALSE(HasRecord(doc)) << where;
    }
}

// The caller's own write over her file through one of two links, killed
// half-way (its new text written, or torn inside its write), leaves a copy
// and a record; once the other link is gone her next save replaces the
// file whole, and settles the record first, so that no copy is left for
// good.
TEST_F(JournalFaultsTest, TheWholeReplaceSettlesTheCallersOwnKilledWrite) {
  const struct Case {
    const char* why;
    cte::ReplaceStep step;
    rlim_t sizeLimit;
  } cases[] = {
      {"the new text written", cte::ReplaceStep::kOriginalWritten, 0},
      {"torn inside its write", cte::ReplaceStep::kCopyRemoved, kTearingLimit},
  };
  for (const auto& c : cases) {
    for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
    const std::string doc = Path("d.xml"), link = Path("link.xml");
    Write(doc, kOld);
    fs::create_hard_link(doc, link);
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, kNew, ::geteuid(), c.step, false, c.sizeLimit))) << c.why;
    ASSERT_TRUE(fs::exists(doc + ".original")) << c.why;
    fs::remove(link);
    const ino_t inode = Inode(doc);
    EXPECT_EQ(cte::ReplaceFileContents(doc, "<newer/>"), 0) << c.why;
    EXPECT_NE(Inode(doc), inode) << c.why << ": not replaced whole";
    EXPECT_EQ(Read(doc), "<newer/>") << c.why;
    EXPECT_FALSE(HasRecord(doc)) << c.why;
    EXPECT_EQ(NamesIn(dir_), Names{"d.xml"}) << c.why;
  }
}

}  // namespace
