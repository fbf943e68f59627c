// What a record on a document can make a call read or remove, tried as the
// colleague who may write the document and so forge its record and a copy's
// mark: no file but one under the copy's own names beside a name of the
// document, looked at and removed through that folder's descriptor; what
// the proof costs; the way out a refused read names; records read strictly;
// and the journal's checks one by one (a duplicate's record, the document
// as its own copy, a copy the caller cannot read, changed or grown, a
// reader meeting a writer half-way, a read that finds the file ever
// changing).
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/regular_file.h"
#include "tests/files/replace_test_support.h"
#include "tests/support/entry_look.h"
#include "tests/support/large_files.h"
#include "tests/support/special_files.h"

namespace {

using namespace replace_test;
using cte::testing::LookAt;

constexpr gid_t kOffice = 1010;
constexpr uid_t kOwner = 1001, kColleague = 1003;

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

// What a read of `doc` as `uid` gives: the bytes read, or "error <n>".
std::string ReadAs(uid_t uid, const std::string& doc, const std::vector<gid_t>& groups = {kOffice}) {
  int answer[2];
  if (::pipe(answer) != 0) return "no pipe";
  const int got = AsUser(uid, uid, groups, [&] {
    ::close(answer[0]);
    std::string bytes;
    const int err = cte::ReadRegularFile(doc, bytes);
    const std::string out = err ? "error " + std::to_string(err) : bytes;
    return ::write(answer[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1;
  });
  ::close(answer[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  ::close(answer[0]);
  return got == 0 ? out : "no answer";
}

std::string ErrorText(int err) { return "error " + std::to_string(err); }

// A file someone may write but not remove, named as the copy of a write
// over the document, marked and hashed as its original and recorded on the
// document by a colleague: whatever folder and name the record gives it, the
// file is not the document's copy, so nothing of it is read into the
// document and it is not removed, whoever calls (the owner, root).
TEST_F(JournalTest, AFileTheRecordNamesOutsideTheCopysPlaceIsNeitherReadNorRemoved) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string mine = "<d>the owner's document</d>";
  struct Case {
    const char* why;
    // Sets the folders up and returns the file the colleague aims at.
    std::function<std::string(const std::string& doc)> prepare;
    // What the colleague does, as herself: returns 0 when she did it.
    std::function<int(const std::string& doc, const std::string& target)> forge;
  };
  const std::string victimText = "the owner's own backup";
  auto markAndRecord = [&](const std::string& doc, const std::string& target, const std::string& document) {
    return SetAttribute(target, "user.cte.original", ForgedMark(doc)) &&
                   SetAttribute(doc, "user.cte.journal",
                                ForgedRecord(document, victimText.size(), Sha256Hex(victimText)))
               ? 0
               : 1;
  };
  // The owner's backup beside the document, which the colleague may write.
  auto backupBeside = [&](const std::string& doc) {
    const std::string backup = fs::path(doc).parent_path() / "d-backup.xml";
    Owned(backup, victimText, kOwner, kOffice, 0664);
    return backup;
  };
  // A folder of `owner` holding a file `name` and, beside it, a file named
  // as its copy would be, of `copyGroup` and `copyMode`.
  auto lookAlikeIn = [&](const std::string& folderName, uid_t owner, const std::string& name, gid_t copyGroup,
                         mode_t copyMode) {
    const std::string folder = Folder(folderName, owner, owner, 0755);
    Owned(folder + "/" + name, "<other/>", owner, owner, 0644);
    Owned(folder + "/" + name + ".original", victimText, owner, copyGroup, copyMode);
    return folder + "/" + name + ".original";
  };
  // Records `target` as the copy of a write through the name it is made from.
  auto recordBesideItsName = [&](const std::string& doc, const std::string& target) {
    return markAndRecord(doc, target, target.substr(0, target.size() - std::string(".original").size()));
  };
  const Case cases[] = {
      {"the owner's d-backup.xml in a sticky group folder, linked by her under the copy's name", backupBeside,
       [&](const std::string& doc, const std::string& target) {
         if (::link(target.c_str(), (doc + ".original").c_str()) != 0) return 2;
         return markAndRecord(doc, target, doc);
       }},
      {"the owner's d-backup.xml named by its whole path, in a record of an earlier form", backupBeside,
       [&](const std::string& doc, const std::string& target) {
         const std::string record = "cte-journal 2 " + std::string(32, 'a') + " " + std::to_string(victimText.size()) +
                                    " " + Sha256Hex(victimText) + " 6 " + Sha256Hex("<new/>") + " " +
                                    std::to_string(target.size()) + " 0\n" + target;
         return SetAttribute(target, "user.cte.original", ForgedMark(doc)) &&
                        SetAttribute(doc, "user.cte.journal", record)
                    ? 0
                    : 1;
       }},
      {"the owner's group-writable x.xml.original in another folder of hers",
       [&](const std::string&) { return lookAlikeIn("private", kOwner, "x.xml", kOffice, 0664); },
       recordBesideItsName},
      {"her own d.xml.original, holding her text, in her own folder beside a d.xml of hers",
       [&](const std::string&) { return lookAlikeIn("hers", kColleague, "d.xml", kColleague, 0644); },
       recordBesideItsName},
  };
  for (const Case& c : cases) {
    for (uid_t caller : {kOwner, 0u}) {
      const std::string where = std::string(c.why) + ", read by " + std::to_string(caller);
      const std::string office = Folder("office", 0, kOffice, 03770);
      const std::string doc = office + "/d.xml";
      Owned(doc, mine, kOwner, kOffice, 0664);
      const std::string target = c.prepare(doc);
      ASSERT_EQ(AsUser(kColleague, kColleague, {kOffice}, [&] { return c.forge(doc, target); }), 0) << where;
      const cte::testing::Look before = LookAt(target);

      EXPECT_EQ(ReadAs(caller, doc), ErrorText(cte::kOriginalUnproven)) << where;
      EXPECT_EQ(Read(doc), mine) << where << ": the document took the other file's text";
      EXPECT_EQ(LookAt(target), before) << where << ": the other file was changed or removed";
      // The owner's save of a new document changes nothing of it either.
      EXPECT_EQ(AsUser(kOwner, kOwner, {kOffice}, [&] { return cte::ReplaceFileContents(doc, "<new/>"); }), 0)
          << where;
      EXPECT_EQ(Read(doc), "<new/>") << where;
      EXPECT_EQ(LookAt(target), before) << where << ": the other file was changed or removed by a write";
    }
  }
}

// A colleague keeps a hard link of the document and a marked copy in her
// own folder, and the record names them: that folder holds a name of the
// document, so the copy is used; but the folder swapped for a link to root's
// own folder between the look at the copy and its removal changes nothing:
// the removal goes through the folder looked at, and root's file stays.
TEST_F(JournalTest, AFolderSwappedForALinkBetweenTheLookAndTheRemovalChangesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string office = Folder("office", 0, kOffice, 02770);
  const std::string doc = office + "/d.xml";
  Owned(doc, "<d>the owner's</d>", kOwner, kOffice, 0664);
  const std::string hers = Folder("hers", kColleague, kColleague, 0755);
  const std::string moved = hers + "-moved";
  fs::remove_all(moved);
  const std::string rootFolder = Folder("roots", 0, 0, 0755);
  const std::string rootsFile = rootFolder + "/d.xml.original";
  Owned(rootsFile, "root's own", 0, 0, 0600);
  const std::string herText = "<d>hers</d>";
  ASSERT_EQ(AsUser(kColleague, kColleague, {kOffice}, [&] {
              const std::string copy = hers + "/d.xml.original";
              Write(copy, herText);
              return ::link(doc.c_str(), (hers + "/d.xml").c_str()) == 0 &&
                             SetAttribute(copy, "user.cte.original", ForgedMark(doc)) &&
                             SetAttribute(doc, "user.cte.journal",
                                          ForgedRecord(hers + "/d.xml", herText.size(), Sha256Hex(herText)))
                         ? 0
                         : 1;
            }),
            0);
  const cte::testing::Look before = LookAt(rootsFile);
  bool swapped = false;
  cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep step, const std::string&) {
    if (step != cte::ReplaceStep::kCopyProven || swapped) return;
    swapped = true;
    fs::rename(hers, moved);
    fs::create_directory_symlink(rootFolder, hers);
  });
  std::string bytes;
  const int answer = cte::ReadRegularFile(doc, bytes);
  cte::SetReplaceStepHookForTesting(nullptr);
  ASSERT_TRUE(swapped);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(bytes, herText);  // she may write the document anyway
  EXPECT_EQ(LookAt(rootsFile), before) << "root's file was removed through the swapped folder";
  EXPECT_EQ(NamesIn(moved), std::vector<std::string>{"d.xml"});
  EXPECT_FALSE(HasRecord(doc));
  fs::remove(hers);
}

// A record may claim an original (or a new text) of any size: a sparse
// file of a terabyte, which takes no room, is refused by its length before
// a byte of it is read, so the call is answered within moments instead of
// hashing for hours under the document's lock. The watchdog ends the
// program should the call hash it.
TEST_F(JournalTest, ATerabyteClaimedByARecordCostsNoHashing) {
  const std::string folder = dir_.string();
  const std::string doc = folder + "/d.xml", copy = doc + ".original";
  constexpr auto kTerabyte = static_cast<unsigned long long>(cte::testing::kTiB);
  struct Case {
    const char* why;
    bool sparseCopy, sparseDocument;
    unsigned long long oldSize, newSize;
    int writeAnswer;
  } cases[] = {
      {"a copy of a terabyte", true, false, kTerabyte, 6, 0},
      {"a document of a terabyte, claimed whole", false, true, 10, kTerabyte, EFBIG},
  };
  for (const auto& c : cases) {
    for (const auto& name : NamesIn(folder)) fs::remove(folder + "/" + name);
    if (c.sparseDocument) {
      ASSERT_TRUE(cte::testing::MakeSparseFile(doc, cte::testing::kTiB, "<d/>")) << c.why;
    } else {
      Write(doc, "<d/>");
    }
    if (c.sparseCopy) {
      ASSERT_TRUE(cte::testing::MakeSparseFile(copy, cte::testing::kTiB)) << c.why;
      ASSERT_TRUE(SetAttribute(copy, "user.cte.original", ForgedMark(doc))) << c.why;
    }
    // The hashes of a terabyte of zeros are never computed: any will do.
    ASSERT_TRUE(SetAttribute(doc, "user.cte.journal",
                             ForgedRecord(doc, c.oldSize, std::string(64, 'c'), 1, c.newSize, std::string(64, 'd'))))
        << c.why;
    cte::testing::Watchdog watchdog(std::string("a call on ") + c.why, std::chrono::seconds(20));
    std::string bytes;
    EXPECT_EQ(cte::ReadRegularFile(doc, bytes), cte::kOriginalUnproven) << c.why;
    EXPECT_EQ(cte::ReplaceFileContents(doc, "<new/>"), c.writeAnswer) << c.why;
  }
}

// The way out the refused read gives, followed as it says: a document whose
// writer was killed half-way, and whose visible copy a clerk then deleted,
// is read by nobody; the text names where what it holds will be kept.
// Saving a document generated again over it replaces it, what it held kept
// under that name; deleting it and putting a backup in its place works too.
// Through a second link, as a colleague, and the owner's own file whose
// second link has gone since (replaced whole otherwise).
TEST_F(JournalTest, TheWayOutTheTextGivesWorks) {
  const bool root = ::geteuid() == 0;
  const std::string old = "<old>" + std::string(5000, 'o') + "</old>";
  const std::string fresh = "<new>" + std::string(9000, 'n') + "</new>";
  const std::string regenerated = "<d>generated again</d>", backup = "<d>from the backup</d>";
  enum Who { kSecondLink, kColleagueWrites, kLinkGone };
  for (Who who : {kSecondLink, kColleagueWrites, kLinkGone}) {
    if (who == kColleagueWrites && !root) continue;
    for (bool saveOver : {true, false}) {
      const std::string where = std::string(who == kSecondLink       ? "through a second link"
                                            : who == kColleagueWrites ? "a colleague's write"
                                                                      : "the second link gone") +
                                (saveOver ? ", a new document saved over it" : ", deleted and a backup put back");
      const std::string folder = root ? Folder("way-out", 0, 0, 0777) : dir_.string() + "/way-out";
      if (!root) {
        fs::remove_all(folder);
        fs::create_directory(folder);
      }
      const std::string doc = folder + "/d.xml", link = folder + "/link.xml";
      const uid_t owner = root ? kOwner : ::geteuid();
      const uid_t writer = who == kColleagueWrites ? kColleague : owner;
      Owned(doc, old, owner, owner, 0640);
      if (who == kColleagueWrites) {
        ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
      } else {
        fs::create_hard_link(doc, link);
      }
      ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, fresh, writer, cte::ReplaceStep::kCopyRemoved, false, 6000)))
          << where;
      if (who == kLinkGone) fs::remove(link);
      fs::remove(doc + ".original");  // a clerk tidying the folder
      const std::string torn = Read(doc);
      ASSERT_NE(torn, old) << where;
      ASSERT_NE(torn, fresh) << where;

      // Whoever reads it is told, and told where its contents will be kept.
      EXPECT_EQ(ReadAs(owner, doc), ErrorText(cte::kOriginalUnproven)) << where;
      const std::string aside = doc + ".interrompido";
      const std::string text = cte::ReadFailureText(doc, cte::kOriginalUnproven);
      EXPECT_NE(text.find("grave-o com este programa por cima deste arquivo"), std::string::npos) << text;
      EXPECT_NE(text.find("em \"" + aside + "\""), std::string::npos) << text;
      EXPECT_NE(text.find("apague este arquivo e ponha no lugar dele o documento de um backup"), std::string::npos)
          << text;

      if (saveOver) {
        EXPECT_EQ(AsUser(writer, writer, {}, [&] { return cte::ReplaceFileContents(doc, regenerated); }), 0)
            << where;
        EXPECT_EQ(Read(doc), regenerated) << where;
        EXPECT_TRUE(Read(aside) == torn) << where << ": what the document held is not kept";
        // Kept for the document's readers, and no one else.
        EXPECT_EQ(AsUser(owner, owner, {}, [&] { return Read(aside) == torn ? 0 : 1; }), 0) << where;
        if (root) {
          EXPECT_EQ(AsUser(1004, 1004, {}, [&] { return ::open(aside.c_str(), O_RDONLY) < 0 ? 0 : 1; }), 0)
              << where;
        }
        struct stat st {};
        ASSERT_EQ(::stat(doc.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, owner) << where;
      } else {
        fs::remove(doc);
        Owned(doc, backup, owner, owner, 0640);
      }
      EXPECT_EQ(ReadAs(owner, doc), saveOver ? regenerated : backup) << where;
      EXPECT_FALSE(HasRecord(doc)) << where;
      if (who == kSecondLink && saveOver) {
        EXPECT_EQ(Read(link), regenerated) << where;
      }
    }
  }
}

// A record is read as it was written: a number with a sign, beyond its
// range, or that wraps to a fitting one, a length that does not match what
// follows, and a record of an earlier form, make a record that proves
// nothing, though every other field would settle the file as whole. A read
// is refused as for a copy gone (never "out of memory", nothing thrown),
// and a new text saved over it replaces it, what it held kept.
TEST_F(JournalTest, ARecordIsReadStrictly) {
  const std::string doc = Path("d.xml"), link = Path("link.xml");
  const std::string holds = "<d/>", hash = Sha256Hex(holds);
  const std::string length = std::to_string(doc.size());
  // The record's fields, in order, around the path: kind, nonce, old size,
  // old hash, new size, new hash, copy number, hidden name, path length.
  auto record = [&](const std::string& oldSize, const std::string& copyNumber, const std::string& pathLength,
                    const std::string& path) {
    return "cte-journal 3 w " + std::string(32, 'a') + " " + oldSize + " " + hash + " 9 " + std::string(64, 'e') +
           " " + copyNumber + " - " + pathLength + "\n" + path;
  };
  auto wrapsTo = [](unsigned long long n) { return "-" + std::to_string(0ull - n); };
  const std::string parent = doc.substr(0, doc.rfind('/')), name = doc.substr(doc.rfind('/') + 1);
  const struct Case {
    const char* why;
    std::string text;
  } cases[] = {
      {"a negative old size that wraps to the file's", record(wrapsTo(holds.size()), "1", length, doc)},
      {"an old size past 64 bits", record("18446744073709551620", "1", length, doc)},
      {"a negative copy number that wraps to 1000", record("4", wrapsTo(1000), length, doc)},
      {"a negative path length that wraps to the path's", record("4", "1", wrapsTo(doc.size()), doc)},
      {"the largest length", record("4", "1", "18446744073709551615", doc)},
      {"a length past the text", record("4", "1", std::to_string(doc.size() + 1), doc)},
      {"a length short of the text", record("4", "1", std::to_string(doc.size() - 1), doc)},
      {"a plus sign", record("+4", "1", length, doc)},
      {"a leading zero", record("04", "1", length, doc)},
      {"copy number 0", record("4", "0", length, doc)},
      {"a relative path", record("4", "1", std::to_string(name.size()), name)},
      {"a path through ..", record("4", "1", std::to_string(doc.size() + 3), parent + "/../" + name)},
      {"two lengths of an earlier form that wrap",
       "cte-journal 2 " + std::string(32, 'a') + " 4 " + hash + " 4 " + hash + " 18446744073709551615 2\n" + doc},
  };
  // The same record, written soundly, settles the file as whole: what
  // each case spoils is what makes it prove nothing.
  Write(doc, holds);
  ASSERT_TRUE(SetAttribute(doc, "user.cte.journal", record("4", "1", length, doc)));
  std::string bytes;
  ASSERT_EQ(cte::ReadRegularFile(doc, bytes), 0);
  ASSERT_FALSE(HasRecord(doc));
  for (const auto& c : cases) {
    for (const auto& entry : NamesIn(dir_)) fs::remove(dir_ / entry);
    Write(doc, holds);
    fs::create_hard_link(doc, link);
    ASSERT_TRUE(SetAttribute(doc, "user.cte.journal", c.text)) << c.why;
    EXPECT_EQ(cte::InterruptedWriteCopy(doc), "") << c.why;
    EXPECT_NE(cte::ReadFailureText(doc, cte::kOriginalUnproven).find("ao lado dele"), std::string::npos) << c.why;
    EXPECT_EQ(cte::ReadRegularFile(doc, bytes), cte::kOriginalUnproven) << c.why;
    EXPECT_EQ(bytes, "") << c.why;
    EXPECT_EQ(cte::ReplaceFileContents(link, "<new/>"), 0) << c.why;
    EXPECT_EQ(Read(doc), "<new/>") << c.why;
    EXPECT_EQ(Read(link + ".interrompido"), holds) << c.why;  // beside the name written through
    EXPECT_FALSE(HasRecord(doc)) << c.why;
  }
}

// A reader that finds a writer of this library half-way (its new text
// written over the longer original, not yet cut) waits for it and reads
// exactly the new text, never the new text with the old one's tail.
TEST_F(JournalTest, AReaderMeetingAWriterHalfWayWaitsForIt) {
  const std::string old = "<old>" + std::string(5000, 'o') + "</old>", fresh = "<new/>";
  Write(Path("d.xml"), old);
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
// carries the record, but is not the file the copy was made of: read beside
// the document, or put in its place under the name written through, it is
// refused, and the copy stays for the document itself, which it settles.
TEST_F(JournalTest, ADuplicateWithTheRecordNeitherTakesNorRemovesTheCopy) {
  const std::string old = "<old>" + std::string(5000, 'o') + "</old>";
  const std::string fresh = "<new>" + std::string(9000, 'n') + "</new>";
  for (bool inItsPlace : {false, true}) {
    const std::string where = inItsPlace ? "put under the name written through" : "beside the document";
    for (const auto& name : NamesIn(dir_)) fs::remove_all(dir_ / name);
    const std::string doc = Path("d.xml"), link = Path("link.xml"), dup = Path("dup.xml");
    Write(doc, old);
    fs::create_hard_link(doc, link);
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, fresh, ::geteuid(), cte::ReplaceStep::kCopyRemoved, false, 6000)));
    ASSERT_EQ(std::system(("cp --preserve=xattr '" + doc + "' '" + dup + "'").c_str()), 0);
    ASSERT_TRUE(HasRecord(dup));
    if (inItsPlace) fs::rename(dup, doc);
    const std::string duplicate = inItsPlace ? doc : dup;
    std::string bytes;
    EXPECT_EQ(cte::ReadRegularFile(duplicate, bytes), cte::kOriginalUnproven) << where;
    EXPECT_TRUE(Read(Path("d.xml.original")) == old) << where << ": the copy went";
    // A new text saved over the duplicate leaves the copy alone too.
    EXPECT_EQ(cte::ReplaceFileContents(duplicate, "<dup/>"), 0) << where;
    EXPECT_TRUE(Read(Path("d.xml.original")) == old) << where << ": the copy went";
    // The document, under the name its write went through, settles.
    if (inItsPlace) {
      fs::remove(doc);
      fs::create_hard_link(link, doc);
    }
    EXPECT_EQ(cte::ReadRegularFile(link, bytes), 0) << where;
    EXPECT_TRUE(bytes == old) << where;
    EXPECT_FALSE(fs::exists(Path("d.xml.original"))) << where;
  }
}

// A colleague links the document under its copy's name, marks it and
// records it as its own original: the document is never its own copy, and
// the owner's read removes neither of its names.
TEST_F(JournalTest, TheDocumentIsNeverItsOwnCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string office = Folder("office", 0, kOffice, 02770);
  const std::string doc = office + "/d.xml", copy = doc + ".original";
  const std::string mine = "<d>the owner's</d>";
  Owned(doc, mine, kOwner, kOffice, 0664);
  ASSERT_EQ(AsUser(kColleague, kColleague, {kOffice}, [&] {
              return ::link(doc.c_str(), copy.c_str()) == 0 &&
                             SetAttribute(doc, "user.cte.original", ForgedMark(doc)) &&
                             SetAttribute(doc, "user.cte.journal", ForgedRecord(doc, mine.size(), Sha256Hex(mine)))
                         ? 0
                         : 1;
            }),
            0);
  EXPECT_EQ(ReadAs(kOwner, doc), mine);
  EXPECT_EQ(NamesIn(office), (std::vector<std::string>{"d.xml", "d.xml.original"}));
  EXPECT_EQ(Read(copy), mine);
}

// A user given access to the document after a write over it was broken
// off may not read its copy: where the document is whole her read gives it
// but leaves the record and the copy, which the owner's next call settles;
// where it is not, she is told that someone who may read the copy must
// open it.
TEST_F(JournalTest, ACopyTheCallerCannotReadKeepsItsRecord) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  constexpr uid_t kAdmitted = 1005;
  const std::string old = "<old>" + std::string(5000, 'o') + "</old>";
  const std::string fresh = "<new>" + std::string(9000, 'n') + "</new>";
  for (bool whole : {true, false}) {
    const std::string where = whole ? "the new text whole" : "the new text torn";
    const std::string folder = Folder("admitted", 0, 0, 0777);
    const std::string doc = folder + "/d.xml", copy = doc + ".original";
    Owned(doc, old, kOwner, kOwner, 0640);
    ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
    const int status = whole ? KilledWriter(doc, fresh, kColleague, cte::ReplaceStep::kOriginalSynced, false)
                             : KilledWriter(doc, fresh, kColleague, cte::ReplaceStep::kCopyRemoved, false, 6000);
    ASSERT_TRUE(WIFSIGNALED(status)) << where;
    ASSERT_EQ(std::system(("setfacl -m u:1005:rw '" + doc + "'").c_str()), 0);
    ASSERT_EQ(AsUser(kAdmitted, kAdmitted, {}, [&] { return ::open(copy.c_str(), O_RDONLY) < 0 ? 0 : 1; }), 0);

    EXPECT_EQ(ReadAs(kAdmitted, doc, {}), whole ? fresh : ErrorText(cte::kCopyUnreadable)) << where;
    EXPECT_TRUE(HasRecord(doc)) << where;
    EXPECT_TRUE(Read(copy) == old) << where;
    if (!whole) {
      const std::string text = cte::ReadFailureText(doc, cte::kCopyUnreadable);
      EXPECT_NE(text.find("\"" + copy + "\""), std::string::npos) << text;
      EXPECT_NE(text.find("Peça ao dono do documento"), std::string::npos) << text;
    }
    EXPECT_EQ(ReadAs(kOwner, doc, {}), whole ? fresh : old) << where;
    EXPECT_FALSE(HasRecord(doc)) << where;
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"d.xml"}) << where;
  }
}

// A copy whose bytes were changed, or that grew past the original, is not
// the original: a read is refused and the record kept; put back as it was,
// the copy settles the document.
TEST_F(JournalTest, ACopyChangedOrGrownIsNotTheOriginal) {
  const std::string old = "<old>" + std::string(5000, 'o') + "</old>";
  const std::string fresh = "<new>" + std::string(9000, 'n') + "</new>";
  const struct Case {
    const char* why;
    std::string copyHolds;
  } cases[] = {
      {"copy changed", "<olD>" + std::string(5000, 'o') + "</old>"},
      {"copy grown", old + "<more/>"},
  };
  for (const auto& c : cases) {
    for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
    const std::string doc = Path("d.xml"), copy = Path("d.xml.original");
    Write(doc, old);
    fs::create_hard_link(doc, Path("link.xml"));
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, fresh, ::geteuid(), cte::ReplaceStep::kCopyRemoved, false, 6000)));
    // Written in place, so that the copy keeps its mark.
    auto rewrite = [&](const std::string& bytes) {
      const int fd = ::open(copy.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      const bool done = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      if (fd >= 0) ::close(fd);
      return done;
    };
    ASSERT_TRUE(rewrite(c.copyHolds)) << c.why;
    std::string bytes;
    EXPECT_EQ(cte::ReadRegularFile(doc, bytes), cte::kOriginalUnproven) << c.why;
    EXPECT_TRUE(HasRecord(doc)) << c.why;
    ASSERT_TRUE(rewrite(old)) << c.why;
    EXPECT_EQ(cte::ReadRegularFile(doc, bytes), 0) << c.why;
    EXPECT_TRUE(bytes == old) << c.why;
    EXPECT_FALSE(HasRecord(doc)) << c.why;
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"d.xml", "link.xml"})) << c.why;
  }
}

// The owner's write through a second link, killed half-way, then the
// second link removed: her next save replaces the file whole, and first
// settles the record and removes its copy, which would otherwise stay.
TEST_F(JournalTest, TheWholeReplaceSettlesTheCallersOwnFile) {
  const std::string old = "<old>" + std::string(5000, 'o') + "</old>";
  const std::string doc = Path("d.xml"), link = Path("link.xml");
  Write(doc, old);
  ::chmod(doc.c_str(), 0600);
  fs::create_hard_link(doc, link);
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<new/>", ::geteuid(), cte::ReplaceStep::kOriginalWritten, false)));
  fs::remove(link);
  ASSERT_TRUE(fs::exists(Path("d.xml.original")));
  EXPECT_EQ(cte::ReplaceFileContents(doc, "<newer/>"), 0);
  EXPECT_EQ(Read(doc), "<newer/>");
  EXPECT_FALSE(HasRecord(doc));
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"d.xml"});
}

// Another program keeps a document locked and keeps changing it: a read
// that finds it changed under it twice waits for the lock at last, and so
// ends, busy, instead of reading again for ever.
TEST_F(JournalTest, AReadOfAFileEverChangingUnderAnotherProgramsLockEnds) {
  const std::string doc = Path("d.xml");
  Write(doc, "<d/>");
  int stop[2], held[2];
  ASSERT_EQ(::pipe(stop), 0);
  ASSERT_EQ(::pipe(held), 0);
  const pid_t editor = ::fork();
  ASSERT_GE(editor, 0);
  if (editor == 0) {
    ::close(stop[1]);
    ::close(held[0]);
    const int fd = ::open(doc.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0 || ::write(held[1], "h", 1) != 1) ::_exit(1);
    ::close(held[1]);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    char c;
    for (int n = 0; ::read(stop[0], &c, 1) < 0 && errno == EAGAIN; ++n) {
      const std::string text = "<d n=\"" + std::to_string(n % 10) + "\"/>";
      (void)!::pwrite(fd, text.data(), text.size(), 0);
      ::usleep(1000);
    }
    ::_exit(0);
  }
  ::close(stop[0]);
  ::close(held[1]);
  char c = 0;
  {
    cte::testing::Watchdog watchdog("another program to lock the file");
    ASSERT_EQ(::read(held[0], &c, 1), 1);
  }
  ::close(held[0]);
  // Each read takes long enough for the file to change under it.
  cte::SetReadForTesting([](int fd, void* into, size_t most) {
    ::usleep(20000);
    return ::read(fd, into, most);
  });
  cte::SetLockWaitForTesting(std::chrono::milliseconds(300));
  std::string bytes;
  int answer = -1;
  {
    cte::testing::Watchdog watchdog("a read of a file ever changing");
    answer = cte::ReadRegularFile(doc, bytes);
  }
  cte::SetLockWaitForTesting(std::chrono::milliseconds(15000));
  cte::SetReadForTesting(nullptr);
  ::close(stop[1]);  // the editor stops
  {
    cte::testing::Watchdog watchdog("the other program to stop");
    ::waitpid(editor, nullptr, 0);
  }
  EXPECT_EQ(answer, EBUSY);
  EXPECT_EQ(bytes, "");
}

}  // namespace
