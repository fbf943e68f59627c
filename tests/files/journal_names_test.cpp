// The names beside a document belong to it: nobody else's files under its
// kept-aside names hold a save up, a keep-aside cut off leaves no second
// live name of the document, a name given to it during a save is told, a
// kept-aside copy of a cut-off save is told, and a copy left by a settled
// write goes at the next call of someone who may remove it. Also the checks
// no other test reaches: a named user's ACL entry on a copy, a copy its
// owner cannot read, a record the caller cannot read, and a copy in a folder
// the caller cannot see.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/replace_testing.h"
#include "common/files/regular_file.h"
#include "tests/files/replace_test_support.h"
#include "tests/support/large_files.h"

namespace {

using namespace replace_test;
using Names = std::vector<std::string>;

const std::string kPresent = "<d>what the document holds</d>";
const std::string kOld = "<old>" + std::string(5000, 'o') + "</old>";
const std::string kNew = "<new>" + std::string(9000, 'n') + "</new>";
// Above the old text, below the new one: a writer stopped by it is killed
// inside its write.
constexpr rlim_t kTearingLimit = 6000;

bool JunkRecord(const std::string& doc) { return SetAttribute(doc, "user.cte.journal", "cte-journal 3 junk"); }
std::string Canonical(const std::string& path) { return fs::weakly_canonical(path).string(); }
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using JournalNamesTest = JournalTest;

// A colleague fills the sixteen kept-aside names of the owner's document
// with files of her own, in a sticky folder open to all, and puts a junk
// record on it: the owner's save, replaced whole or written over in place
// (a second link), passes over her files, keeps what the document held
// under the next free name and tells it; her files stay as they are.
TEST_F(JournalNamesTest, OthersFilesUnderTheKeptAsideNamesHoldNoSaveUp) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  for (bool inPlace : {false, true}) {
    const std::string where = inPlace ? "written over in place" : "replaced whole";
    const std::string pub = Folder("pub", 0, 0, 01777);
    const std::string doc = pub + "/d.xml";
    Owned(doc, kPresent, kOwner, kOwner, 0666);
    if (inPlace) {
      ASSERT_EQ(AsUser(kOwner, kOwner, {}, [&] { return ::link(doc.c_str(), (pub + "/link.xml").c_str()); }), 0);
    }
    ASSERT_EQ(AsUser(kColleague, kColleague, {}, [&] {
                for (int n = 1; n <= cte::kMaxKeptAside; ++n)
                  Write(doc + ".interrompido" + (n > 1 ? "-" + std::to_string(n) : ""), "<hers/>");
                return JunkRecord(doc) ? 0 : 1;
              }),
              0)
        << where;
    const std::string next = doc + ".interrompido-" + std::to_string(cte::kMaxKeptAside + 1);
    const std::string answer = CallAs(kOwner, [&](std::string& told) {
      if (cte::KeptAsideName(doc) != next) return 250;
      return cte::ReplaceFileContents(doc, "<signed/>", told);
    }, {});
    EXPECT_EQ(answer.substr(0, 2), "0|") << where << ": " << answer;
    EXPECT_TRUE(Has(answer, Quoted(next))) << where << ": " << answer;
    EXPECT_EQ(Read(doc), "<signed/>") << where;
    EXPECT_EQ(Read(next), kPresent) << where;
    for (int n = 1; n <= cte::kMaxKeptAside; ++n)
      EXPECT_EQ(Read(doc + ".interrompido" + (n > 1 ? "-" + std::to_string(n) : "")), "<hers/>") << where << " " << n;
  }
}

// A save keeping the document aside by exchanging names, killed after
// each of its steps: one row a state it leaves, and what the next read and
// save find. The document never has two names; the next save keeps what
// it held whole under its kept-aside name (a file over 64 MiB too),
// unrecorded, tells it, and warns of no other name.
TEST_F(JournalNamesTest, AKeepAsideCutOffLeavesNoSecondName) {
  constexpr int kUnproven = cte::kOriginalUnproven;
  const struct Case {
    cte::ReplaceStep step;
    const char* state;
    int read;  // what a read then answers: 0 (the killed save's text) or a refusal
    bool large = false;
  } cases[] = {
      {cte::ReplaceStep::kStandInReady, "W2: the stand-in named, the document untouched", kUnproven},
      {cte::ReplaceStep::kKeptAsideMarked, "E1: marked under its own name", kUnproven},
      {cte::ReplaceStep::kKeptAsideExchanged, "E2: under the stand-in's name", 0},
      {cte::ReplaceStep::kKeptAsideExchanged, "E2: under the stand-in's name, 70 MiB", 0, true},
      {cte::ReplaceStep::kKeptAsideNamed, "E3: under its kept-aside name, still marked", 0},
  };
  int round = 0;
  for (const auto& c : cases) {
    // A folder of its own: the cleaner looks through it at the first save.
    const std::string folder = Folder("cut" + std::to_string(++round), ::geteuid(), ::getegid(), 0755);
    const std::string doc = folder + "/d.xml", aside = doc + ".interrompido";
    if (c.large) {
      ASSERT_TRUE(cte::testing::MakeSparseFile(doc, 70 * cte::testing::kMiB, "<d>"));
    } else {
      Write(doc, kPresent);
    }
    ASSERT_TRUE(JunkRecord(doc));
    const ino_t kept = Inode(doc);
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<cut/>", ::geteuid(), c.step, false))) << c.state;
    EXPECT_EQ(fs::hard_link_count(doc), 1u) << c.state;
    std::string bytes;
    EXPECT_EQ(cte::ReadRegularFile(doc, bytes), c.read) << c.state;
    if (c.read == 0) {
      EXPECT_EQ(bytes, "<cut/>") << c.state;
    }

    std::string told;
    EXPECT_EQ(cte::ReplaceFileContents(doc, "<saved/>", told), 0) << c.state;
    EXPECT_EQ(Read(doc), "<saved/>") << c.state;
    EXPECT_EQ(fs::hard_link_count(doc), 1u) << c.state;
    EXPECT_EQ(Inode(aside), kept) << c.state;
    EXPECT_EQ(fs::hard_link_count(aside), 1u) << c.state;
    if (c.large) {
      EXPECT_EQ(fs::file_size(aside), 70 * cte::testing::kMiB) << c.state;
    } else {
      EXPECT_EQ(Read(aside), kPresent) << c.state;
    }
    EXPECT_FALSE(HasRecord(aside)) << c.state;
    EXPECT_TRUE(Has(told, Quoted(aside))) << c.state << ": " << told;
    EXPECT_FALSE(Has(told, "outro nome")) << c.state << ": " << told;
    EXPECT_FALSE(Has(Attributes(doc), "user.cte.kept")) << c.state;
    Names names = NamesIn(folder);
    std::erase_if(names, [](const std::string& n) { return n.starts_with(".d.xml.~#cte#"); });
    EXPECT_EQ(names, (Names{"d.xml", "d.xml.interrompido"})) << c.state;
  }
}

// A save paused with the names exchanged: a read gives the new text, a
// save of another document in the folder (its cleaner looking through it)
// leaves the file being kept aside alone, and the paused save then
// finishes, the file under its kept-aside name and nothing else left.
TEST_F(JournalNamesTest, AKeepAsideUnderWayIsLeftToItsWriter) {
  const std::string folder = Folder("paused", ::geteuid(), ::getegid(), 0755);
  const std::string doc = folder + "/d.xml", aside = doc + ".interrompido";
  Write(doc, kPresent);
  ASSERT_TRUE(JunkRecord(doc));
  PausedWriter writer(doc, "<new/>", cte::ReplaceStep::kKeptAsideExchanged, ::geteuid());
  ASSERT_TRUE(writer.Stopped());
  std::string bytes;
  EXPECT_EQ(cte::ReadRegularFile(doc, bytes), 0);
  EXPECT_EQ(bytes, "<new/>");
  const std::string other = folder + "/e.xml";
  EXPECT_EQ(CallAs(::geteuid(), [&](std::string& told) { return cte::ReplaceFileContents(other, "<e/>", told); }, {}),
            "0|");
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(Read(doc), "<new/>");
  EXPECT_EQ(Read(aside), kPresent);
  EXPECT_EQ(NamesIn(folder), (Names{"d.xml", "d.xml.interrompido", "e.xml"}));
}

// The owner's save killed with the names exchanged, in his sticky folder
// or in his group's folder where a colleague may rename his files: the
// document has one name, so a colleague's save writes it alone and keeps
// nothing aside; her cleaner, whose file the one kept aside is not, leaves
// it where it is, and tells her nothing; every read gives a whole text. The
// owner's next save gives it its kept-aside name and tells him.
TEST_F(JournalNamesTest, AKeepAsideCutOffIsFinishedByItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  for (bool sticky : {true, false}) {
    const std::string why = sticky ? "his sticky folder" : "his group's folder";
    const std::string office = sticky ? Folder("office", kOwner, kOwner, 01777) : Folder("office", kOwner, kOffice, 02770);
    const std::string doc = office + "/d.xml", aside = doc + ".interrompido";
    Owned(doc, kPresent, kOwner, kOwner, 0666);
    ASSERT_TRUE(JunkRecord(doc)) << why;
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<cut/>", kOwner, cte::ReplaceStep::kKeptAsideExchanged, false))) << why;
    EXPECT_EQ(fs::hard_link_count(doc), 1u) << why;
    EXPECT_EQ(ReadAs(kColleague, doc), "<cut/>") << why;
    EXPECT_EQ(CallAs(kColleague, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<hers/>", told); }),
              "0|")
        << why;
    EXPECT_EQ(ReadAs(kColleague, doc), "<hers/>") << why;
    EXPECT_EQ(fs::hard_link_count(doc), 1u) << why;
    EXPECT_FALSE(fs::exists(aside)) << why;
    EXPECT_FALSE(fs::exists(aside + "-2")) << why;

    const std::string his =
        CallAs(kOwner, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<his/>", told); }, {});
    EXPECT_EQ(his.substr(0, 2), "0|") << why << ": " << his;
    EXPECT_TRUE(Has(his, Quoted(aside))) << why << ": " << his;
    EXPECT_EQ(Read(doc), "<his/>") << why;
    EXPECT_EQ(fs::hard_link_count(doc), 1u) << why;
    EXPECT_EQ(Read(aside), kPresent) << why;
    EXPECT_EQ(NamesIn(office), (Names{"d.xml", "d.xml.interrompido"})) << why;
  }
}

// Where names cannot be exchanged (and as a build before the exchange left
// it), the file is kept aside by a second link first: a save killed right
// after it leaves the document under both names. The next save keeps it
// aside whole under that one name (not written into it, not copied to the
// next), and replaces it whole, a document over 64 MiB too.
TEST_F(JournalNamesTest, AKeepAsideByLinkCutOffIsUndoneByTheNextSave) {
  for (bool large : {false, true}) {
    const std::string where = large ? "70 MiB" : "small";
    for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
    const std::string doc = Path("d.xml"), aside = doc + ".interrompido";
    if (large) {
      ASSERT_TRUE(cte::testing::MakeSparseFile(doc, 70 * cte::testing::kMiB, "<d>"));
    } else {
      Write(doc, kPresent);
    }
    ASSERT_TRUE(JunkRecord(doc));
    cte::UseLinkToKeepAsideForTesting(true);
    const int killed = KilledWriter(doc, "<cut/>", ::geteuid(), cte::ReplaceStep::kKeptAsideLinked, false);
    cte::UseLinkToKeepAsideForTesting(false);
    ASSERT_TRUE(WIFSIGNALED(killed)) << where;
    ASSERT_EQ(Inode(doc), Inode(aside)) << where << ": not cut off between the link and the rename";
    const ino_t kept = Inode(doc);

    std::string told;
    EXPECT_EQ(cte::ReplaceFileContents(doc, "<saved/>", told), 0) << where;
    EXPECT_EQ(Read(doc), "<saved/>") << where;
    EXPECT_EQ(Inode(aside), kept) << where;
    EXPECT_NE(Inode(doc), kept) << where;
    if (large) {
      EXPECT_EQ(fs::file_size(aside), 70 * cte::testing::kMiB) << where;
    } else {
      EXPECT_EQ(Read(aside), kPresent) << where;
    }
    EXPECT_EQ(fs::hard_link_count(doc), 1u) << where;
    EXPECT_FALSE(HasRecord(aside)) << where;
    EXPECT_TRUE(Has(told, Quoted(aside))) << where << ": " << told;
    // (The killed writer's stand-in goes at a later look through the folder.)
    Names names = NamesIn(dir_);
    std::erase_if(names, [](const std::string& n) { return n.starts_with(".d.xml.~#cte#"); });
    EXPECT_EQ(names, (Names{"d.xml", "d.xml.interrompido"})) << where;
  }
}

// The same cut off, then a colleague's save in the owner's sticky folder
// before his: she may not remove the second name, and writes through it,
// keeping what the document held in a copy of hers; the owner's next save
// removes the name, so that nothing is written through it any more, and
// tells her copy, which stays.
TEST_F(JournalNamesTest, AKeepAsideByLinkCutOffIsUndoneByTheNextCallThatMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string office = Folder("office", kOwner, kOwner, 01777);
  const std::string doc = office + "/d.xml", aside = doc + ".interrompido";
  Owned(doc, kPresent, kOwner, kOwner, 0666);
  ASSERT_TRUE(JunkRecord(doc));
  cte::UseLinkToKeepAsideForTesting(true);
  const int killed = KilledWriter(doc, "<cut/>", kOwner, cte::ReplaceStep::kKeptAsideLinked, false);
  cte::UseLinkToKeepAsideForTesting(false);
  ASSERT_TRUE(WIFSIGNALED(killed));
  ASSERT_EQ(Inode(doc), Inode(aside));
  const std::string hers =
      CallAs(kColleague, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<hers/>", told); }, {});
  EXPECT_EQ(hers.substr(0, 2), "0|") << hers;
  EXPECT_TRUE(Has(hers, Quoted(aside + "-2"))) << hers;
  EXPECT_EQ(Read(aside + "-2"), kPresent);
  const std::string his =
      CallAs(kOwner, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<his/>", told); }, {});
  EXPECT_EQ(his.substr(0, 2), "0|") << his;
  EXPECT_TRUE(Has(his, Quoted(aside + "-2") + " (de ")) << his;
  EXPECT_FALSE(Has(his, Quoted(aside) + " ")) << his;
  EXPECT_EQ(Read(doc), "<his/>");
  EXPECT_EQ(fs::hard_link_count(doc), 1u);
  Names names = NamesIn(office);
  std::erase_if(names, [](const std::string& n) { return n.starts_with(".d.xml.~#cte#"); });
  EXPECT_EQ(names, (Names{"d.xml", "d.xml.interrompido-2"}));
}

// A name given to the document while its save waits to rename the new text
// over it keeps the earlier text: the save is done, and tells it. Whether
// or not others may write the document (a lock held to the rename, or
// none), and where the document is kept aside too.
TEST_F(JournalNamesTest, ANameGivenDuringASaveIsTold) {
  const struct Case {
    const char* why;
    mode_t mode;
    bool junk;
  } cases[] = {
      {"the caller's alone", 0644, false},
      {"others may write it", 0664, false},
      {"kept aside as well", 0644, true},
  };
  for (const auto& c : cases) {
    for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
    const std::string doc = Path("d.xml"), hers = Path("hers.xml");
    Write(doc, kPresent);
    ASSERT_EQ(::chmod(doc.c_str(), c.mode), 0);
    if (c.junk) {
      ASSERT_TRUE(JunkRecord(doc));
    }
    cte::SetReplaceStepHookForTesting([&](cte::ReplaceStep step, const std::string&) {
      if (step == cte::ReplaceStep::kStandInReady) fs::create_hard_link(doc, hers);
    });
    std::string told;
    const int answer = cte::ReplaceFileContents(doc, "<new/>", told);
    cte::SetReplaceStepHookForTesting(nullptr);
    EXPECT_EQ(answer, 0) << c.why;
    EXPECT_EQ(Read(doc), "<new/>") << c.why;
    EXPECT_EQ(Read(hers), kPresent) << c.why;
    EXPECT_TRUE(Has(told, "outro nome")) << c.why << ": " << told;
    // With no name given meanwhile, none is told.
    fs::remove(hers);
    EXPECT_EQ(cte::ReplaceFileContents(doc, "<newer/>", told), 0) << c.why;
    EXPECT_FALSE(Has(told, "outro nome")) << c.why << ": " << told;
  }
}

// A colleague's save over the owner's unproven document, killed after its
// copy of what the document held took its kept-aside name (before her new
// text, or with it whole): the owner's next save tells that name, and that
// it is hers.
TEST_F(JournalNamesTest, AKeptAsideCopyOfACutOffSaveIsTold) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const struct Case {
    const char* why;
    cte::ReplaceStep step;
  } cases[] = {
      {"before her text", cte::ReplaceStep::kCopyDurable},
      {"her text whole", cte::ReplaceStep::kOriginalSynced},
  };
  for (const auto& c : cases) {
    const std::string office = Folder("office", kOwner, kOwner, 0777);
    const std::string doc = office + "/d.xml", aside = doc + ".interrompido";
    Owned(doc, kPresent, kOwner, kOwner, 0666);
    ASSERT_TRUE(JunkRecord(doc));
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<hers/>", kColleague, c.step, false))) << c.why;
    ASSERT_EQ(Read(aside), kPresent) << c.why;
    const std::string answer =
        CallAs(kOwner, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<his/>", told); }, {});
    EXPECT_EQ(answer.substr(0, 2), "0|") << c.why << ": " << answer;
    EXPECT_TRUE(Has(answer, Quoted(aside))) << c.why << ": " << answer;
    EXPECT_TRUE(Has(answer, Quoted(aside) + " (de ")) << c.why << ": " << answer;
    EXPECT_EQ(Read(doc), "<his/>") << c.why;
    EXPECT_EQ(Read(aside), kPresent) << c.why;
  }
}

// In the owner's sticky group folder, a colleague's save is killed half-way
// (its new text whole, or torn); a second colleague's save settles it but
// may not remove her copy, and is told where it is; the owner's next save,
// who may, removes it: nothing is left beside the document.
TEST_F(JournalNamesTest, ACopyLeftBySettlingGoesAtTheNextCallThatMayRemoveIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "colleagues need root";
  constexpr uid_t kSecond = 1005;
  const struct Case {
    const char* why;
    cte::ReplaceStep step;
    rlim_t sizeLimit;
    bool closed;  // then nobody but the owner may write the document
  } cases[] = {
      {"her text whole", cte::ReplaceStep::kOriginalSynced, 0, false},
      {"her text torn", cte::ReplaceStep::kCopyRemoved, kTearingLimit, false},
      {"her text whole, then closed to all but the owner", cte::ReplaceStep::kOriginalSynced, 0, true},
  };
  for (const auto& c : cases) {
    const std::string office = Folder("office", kOwner, kOffice, 03775);
    const std::string doc = office + "/d.xml", copy = doc + ".original";
    ASSERT_EQ(std::system(("setfacl -m u:1003:rwx,u:1005:rwx '" + office + "'").c_str()), 0);
    Owned(doc, kOld, kOwner, kOffice, 0664);
    ASSERT_EQ(std::system(("setfacl -m u:1003:rw,u:1005:rw '" + doc + "'").c_str()), 0);
    ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, kNew, kColleague, c.step, false, c.sizeLimit))) << c.why;
    ASSERT_TRUE(HasRecord(doc)) << c.why;
    ASSERT_TRUE(Read(copy) == kOld) << c.why;

    const std::string second =
        CallAs(kSecond, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<second/>", told); }, {});
    EXPECT_EQ(second.substr(0, 2), "0|") << c.why << ": " << second;
    EXPECT_TRUE(Has(second, Quoted(copy))) << c.why << ": " << second;
    EXPECT_TRUE(Read(copy) == kOld) << c.why << ": he may not remove it";
    EXPECT_FALSE(HasRecord(doc)) << c.why;
    if (c.closed) {
      ASSERT_EQ(std::system(("setfacl -b '" + doc + "' && chmod 0644 '" + doc + "'").c_str()), 0) << c.why;
    }

    const std::string owner =
        CallAs(kOwner, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<signed/>", told); });
    EXPECT_EQ(owner, "0|") << c.why;
    EXPECT_EQ(Read(doc), "<signed/>") << c.why;
    EXPECT_EQ(NamesIn(office), Names{"d.xml"}) << c.why;
    EXPECT_FALSE(Has(Attributes(doc), "leftover")) << c.why;
  }
}

// A mark of a copy left, which anyone who may write the document can set,
// forged to name the copy a torn document's record needs: the owner's save
// puts the original back from it first, and nothing is kept aside.
TEST_F(JournalNamesTest, ALeftoverMarkNeverTakesTheCopyARecordNeeds) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string folder = Folder("forged", 0, 0, 0777);
  const std::string doc = folder + "/d.xml";
  Owned(doc, kOld, kOwner, kOwner, 0640);
  ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, kNew, kColleague, cte::ReplaceStep::kCopyRemoved, false, kTearingLimit)));
  ASSERT_TRUE(Read(doc + ".original") == kOld);
  ASSERT_EQ(AsUser(kColleague, kColleague, {}, [&] {
              std::string record(20000, '\0');
              const ssize_t n = ::getxattr(doc.c_str(), "user.cte.journal", record.data(), record.size());
              struct stat st {};
              if (n <= 0 || ::stat(doc.c_str(), &st) != 0) return 1;
              record.resize(static_cast<size_t>(n));
              const std::string nonce = record.substr(std::string("cte-journal 3 w ").size(), 32);
              return SetAttribute(doc, ("user.cte.leftover." + nonce).c_str(),
                                  "cte-leftover 3 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) +
                                      "\n" + record)
                         ? 0
                         : 2;
            }),
            0);
  EXPECT_EQ(CallAs(kOwner, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<his/>", told); }, {}),
            "0|");
  EXPECT_EQ(Read(doc), "<his/>");
  EXPECT_EQ(NamesIn(folder), Names{"d.xml"});
}

// A copy its writer's colleague may write through a named entry of its ACL
// (the mask aside: she could have written it before it was set) was
// possibly marked by her: never the original, so a torn document stays
// refused, nothing read into it.
TEST_F(JournalNamesTest, ACopyANamedUserMayWriteIsNeverTheOriginal) {
  if (::geteuid() != 0) GTEST_SKIP() << "an owner who is not root needs root";
  const std::string folder = Folder("named", kOwner, kOwner, 0755);
  const std::string doc = folder + "/d.xml", copy = doc + ".original";
  Owned(doc, "<torn/>", kOwner, kOwner, 0644);
  Owned(copy, kPresent, kOwner, kOwner, 0640);
  ASSERT_EQ(std::system(("setfacl -m u:1003:rw,m::r '" + copy + "'").c_str()), 0);
  ASSERT_EQ(Mode(copy) & 0022, 0u);
  ASSERT_TRUE(SetAttribute(copy, "user.cte.original", ForgedMark(doc)));
  ASSERT_TRUE(
      SetAttribute(doc, "user.cte.journal", ForgedRecord(Canonical(doc), kPresent.size(), Sha256Hex(kPresent))));
  EXPECT_EQ(ReadAs(kOwner, doc, {}), ErrorText(cte::kOriginalUnproven));
  EXPECT_EQ(Read(doc), "<torn/>");
  EXPECT_EQ(Read(copy), kPresent);
  EXPECT_TRUE(HasRecord(doc));
}

// A torn document whose copy its owner cannot read: his save writes all the
// same, and keeps the torn text aside; the copy stays.
TEST_F(JournalNamesTest, ACopyTheOwnerCannotReadHoldsNoSaveUp) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const std::string folder = Folder("unread", 0, 0, 0777);
  const std::string doc = folder + "/d.xml", copy = doc + ".original", aside = doc + ".interrompido";
  Owned(doc, kOld, kOwner, kOwner, 0640);
  ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, kNew, kColleague, cte::ReplaceStep::kCopyRemoved, false, kTearingLimit)));
  const std::string torn = Read(doc);
  ASSERT_TRUE(torn != kOld && torn != kNew && Read(copy) == kOld);
  ASSERT_EQ(std::system(("setfacl -b '" + copy + "' && chmod 0600 '" + copy + "'").c_str()), 0);
  const std::string answer =
      CallAs(kOwner, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<his/>", told); }, {});
  EXPECT_EQ(answer.substr(0, 2), "0|") << answer;
  EXPECT_TRUE(Has(answer, Quoted(aside))) << answer;
  EXPECT_EQ(Read(doc), "<his/>");
  EXPECT_TRUE(Read(aside) == torn);
  EXPECT_TRUE(Read(copy) == kOld);
}

// The owner's write-only file with no record: its attributes' values are
// closed to him, its names are not, so no record is found, and each save
// replaces it whole with nothing kept aside or told.
TEST_F(JournalNamesTest, AWriteOnlyFileWithNoRecordIsSavedCleanly) {
  if (::geteuid() != 0) GTEST_SKIP() << "an owner who is not root needs root";
  const std::string folder = Folder("write-only", kOwner, kOwner, 0755);
  const std::string doc = folder + "/d.xml";
  Owned(doc, kPresent, kOwner, kOwner, 0200);
  for (int n = 1; n <= 2; ++n) {
    const std::string text = "<d>" + std::to_string(n) + "</d>";
    EXPECT_EQ(CallAs(kOwner, [&](std::string& told) { return cte::ReplaceFileContents(doc, text, told); }, {}), "0|")
        << n;
    EXPECT_EQ(Read(doc), text) << n;
  }
  EXPECT_EQ(NamesIn(folder), Names{"d.xml"});
}

// A colleague's save through her link in her own folder, killed with its
// new text whole, left its copy there; she then closes the folder (0700).
// The owner's read gives the new text and says a copy may be left in a
// folder he cannot see; her own next read, who may, removes it.
TEST_F(JournalNamesTest, ACopyInAFolderTheCallerCannotSeeIsTold) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string office = Folder("office", kOwner, kOwner, 0755);
  const std::string hers = Folder("hers", kColleague, kColleague, 0755);
  const std::string doc = office + "/d.xml", link = hers + "/d.xml";
  Owned(doc, kOld, kOwner, kOwner, 0644);
  ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
  ASSERT_EQ(AsUser(kColleague, kColleague, {}, [&] { return ::link(doc.c_str(), link.c_str()); }), 0);
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(link, "<new/>", kColleague, cte::ReplaceStep::kOriginalSynced, false)));
  ASSERT_TRUE(fs::exists(link + ".original"));
  ASSERT_EQ(::chmod(hers.c_str(), 0700), 0);

  const std::string answer = CallAs(kOwner, [&](std::string& told) {
    std::string bytes;
    const int err = cte::ReadRegularFile(doc, bytes, cte::kDocumentSizeLimit, told);
    return err ? err : bytes == "<new/>" ? 0 : 250;
  }, {});
  EXPECT_EQ(answer.substr(0, 2), "0|") << answer;
  EXPECT_TRUE(Has(answer, "numa pasta que este usuário não pode ver")) << answer;
  EXPECT_FALSE(HasRecord(doc));
  EXPECT_EQ(ReadAs(kColleague, doc, {}), "<new/>");
  EXPECT_EQ(NamesIn(hers), Names{"d.xml"});
}

}  // namespace
