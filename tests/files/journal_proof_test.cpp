// What a record on a document can make a call read or remove, tried as the
// colleague who may write the document and so forge its record and a copy's
// mark: no file but one under the copy's own names beside a name of the
// document, looked at and removed through that folder's descriptor; what
// the proof costs; the way out a refused read names; records read strictly.
// The journal's other checks, one by one, are in journal_faults_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/replace_testing.h"
#include "common/files/regular_file.h"
#include "tests/files/replace_test_support.h"
#include "tests/support/entry_look.h"
#include "tests/support/large_files.h"
#include "tests/support/special_files.h"

namespace {

using namespace replace_test;
using cte::testing::LookAt;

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
// program should the call hash it. The caller's own document of a terabyte
// is kept aside whole by a second name when a new text is saved over it:
// nothing copied, nothing hashed.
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
      {"a document of a terabyte, claimed whole", false, true, 10, kTerabyte, 0},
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
    if (c.sparseDocument) {
      EXPECT_EQ(Read(doc), "<new/>") << c.why;
      EXPECT_EQ(fs::file_size(doc + ".interrompido"), kTerabyte) << c.why;
    }
  }
}

// The way out the refused read gives, followed as it says: a document whose
// writer was killed half-way, and whose visible copy a clerk then deleted,
// is read by nobody; the text names where what it holds will be kept.
// Saving a document generated again over it replaces it, what it held kept
// under that name; deleting it, or renaming it, and putting a backup in its
// place works too.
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
    for (int way : {0, 1, 2}) {
      const bool saveOver = way == 0;
      const std::string where = std::string(who == kSecondLink       ? "through a second link"
                                            : who == kColleagueWrites ? "a colleague's write"
                                                                      : "the second link gone") +
                                (saveOver   ? ", a new document saved over it"
                                 : way == 1 ? ", deleted and a backup put back"
                                            : ", renamed and a backup put back");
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
      EXPECT_NE(text.find("apague este arquivo, ou mude o nome dele, e ponha no lugar dele o documento de um backup"),
                std::string::npos)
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
        if (way == 1) {
          fs::remove(doc);
        } else {
          fs::rename(doc, doc + ".velho");
        }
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

}  // namespace
