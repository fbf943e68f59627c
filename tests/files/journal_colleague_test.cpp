// What a colleague who may write a document can still do through its record
// and a copy's mark, tried as she would: she can make no call of the owner's
// (or root's) fail for good on a whole document, nor make one read or remove
// a file she could not remove herself; and what every refusal and notice
// then says: only places found beside a name of the document, the right
// person, and ways out that work. Also the kept-aside copies, told and
// bounded, a reader's lock, and an orphan hidden copy of another user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// A junk record, one no writer of this library writes.
bool JunkRecord(const std::string& doc) { return SetAttribute(doc, "user.cte.journal", "cte-journal 3 junk"); }

std::string Canonical(const std::string& path) { return fs::weakly_canonical(path).string(); }

using ColleagueTest = JournalTest;

// A colleague in the owner's group, who may write office/d.xml but not its
// folder, links it into her own folder, writes hers/d.xml.original, marks
// it and records it on the document with the document's present text as
// the new one. The owner's read and save go on (the document holds a text
// the record proves whole), the record goes, her copy stays where it is
// (hers; 0644 he may read, 0600 he may not), and he is told where it is,
// and that he could not check it only where he could not read it. A torn
// document is put back from her copy he may read, and he is told he may
// not remove it, not that he could not check it.
TEST_F(ColleagueTest, AWholeDocumentIsNotHeldUpByACopyTheCallerCannotRemoveOrRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string copyText = "<d>her copy</d>";
  struct Case {
    mode_t copyMode;
    bool torn;
  } cases[] = {{0644, false}, {0600, false}, {0644, true}};
  for (const Case& c : cases)
    for (bool saving : {false, true}) {
      const std::string where = std::string(saving ? "saved" : "read") + ", her copy " + std::to_string(c.copyMode) +
                                (c.torn ? ", the document torn" : "");
      const std::string office = Folder("office", kOwner, kOffice, 02750);
      const std::string hers = Folder("hers", kColleague, kColleague, 0755);
      const std::string doc = office + "/d.xml", copy = hers + "/d.xml.original";
      Owned(doc, c.torn ? "<d>wha" : kPresent, kOwner, kOffice, 0664);
      ASSERT_EQ(AsUser(kColleague, kColleague, {kOffice}, [&] {
                  if (::link(doc.c_str(), (hers + "/d.xml").c_str()) != 0) return 1;
                  Write(copy, copyText);
                  return ::chmod(copy.c_str(), c.copyMode) == 0 &&
                                 SetAttribute(copy, "user.cte.original", ForgedMark(doc)) &&
                                 SetAttribute(doc, "user.cte.journal",
                                              ForgedRecord(Canonical(hers) + "/d.xml", copyText.size(),
                                                           Sha256Hex(copyText), 1, kPresent.size(),
                                                           Sha256Hex(kPresent)))
                             ? 0
                             : 2;
                }),
                0)
          << where;
      const std::string read = c.torn ? copyText : kPresent;
      const std::string answer = CallAs(kOwner, [&](std::string& told) {
        std::string bytes;
        const int err = saving ? cte::ReplaceFileContents(doc, "<saved/>", told)
                               : cte::ReadRegularFile(doc, bytes, cte::kDocumentSizeLimit, told);
        return err ? err : !saving && bytes != read ? 250 : 0;
      });
      EXPECT_EQ(answer.substr(0, 2), "0|") << where << ": " << answer;
      EXPECT_NE(answer.find("\"" + Canonical(copy) + "\""), std::string::npos) << where << ": " << answer;
      EXPECT_NE(answer.find("não pode remover"), std::string::npos) << where << ": " << answer;
      EXPECT_EQ(answer.find("nem conferir") != std::string::npos, c.copyMode == 0600) << where << ": " << answer;
      EXPECT_EQ(Read(doc), saving ? "<saved/>" : read) << where;
      EXPECT_FALSE(HasRecord(doc)) << where;
      EXPECT_EQ(Read(copy), copyText) << where << ": her copy went";
      EXPECT_EQ(NamesIn(office), Names{"d.xml"}) << where;
    }
}

// The mark is an attribute anyone who may write the file can set: a file
// someone but its owner may write is never the copy. The owner's own
// group-writable d.xml.original, which she may write but not remove,
// marked and recorded by her; root's 0666 pub/r.original beside her link
// pub/r of the document in a sticky folder: nothing of them is read into
// the document, nor are they removed; the owner's save keeps what the
// document held aside.
TEST_F(ColleagueTest, ACopyOthersMayWriteIsNeverTheOriginal) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string theirs = "<d>a file she may write, not remove</d>";
  for (bool sticky : {false, true}) {
    const std::string where = sticky ? "root's 0666 file in a sticky folder" : "the owner's group-writable file";
    const std::string office = Folder("office", kOwner, kOffice, 02775);
    const std::string doc = office + "/d.xml";
    Owned(doc, kPresent, kOwner, kOffice, 0664);
    std::string written = doc, copy = doc + ".original";
    if (sticky) {
      const std::string pub = Folder("pub", 0, 0, 01777);
      written = pub + "/r";
      copy = written + ".original";
      Owned(copy, theirs, 0, 0, 0666);
    } else {
      Owned(copy, theirs, kOwner, kOffice, 0664);
    }
    ASSERT_EQ(AsUser(kColleague, kColleague, {kOffice}, [&] {
                if (sticky && ::link(doc.c_str(), written.c_str()) != 0) return 1;
                return SetAttribute(copy, "user.cte.original", ForgedMark(doc)) &&
                               SetAttribute(doc, "user.cte.journal",
                                            ForgedRecord(Canonical(written), theirs.size(), Sha256Hex(theirs)))
                           ? 0
                           : 2;
              }),
              0)
        << where;
    // Read by whoever may write the document, who would settle it.
    const uid_t reader = sticky ? 0 : kOwner;
    EXPECT_EQ(ReadAs(reader, doc), ErrorText(cte::kOriginalUnproven)) << where;
    EXPECT_EQ(Read(doc), kPresent) << where;
    EXPECT_EQ(Read(copy), theirs) << where;
    const std::string answer =
        CallAs(kOwner, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<signed/>", told); });
    EXPECT_EQ(answer.substr(0, 2), "0|") << where << ": " << answer;
    EXPECT_EQ(Read(doc), "<signed/>") << where;
    EXPECT_EQ(Read(copy), theirs) << where << ": their file was taken";
    EXPECT_EQ(Read(doc + ".interrompido"), kPresent) << where;
  }
}

// A file the owner may replace whole is kept aside by a second name, of any
// size: 70 MB a colleague wrote into it with a bad record go aside, and the
// owner's save is done and tells where they went; no copy is made.
TEST_F(ColleagueTest, AnUnprovenFileTheCallerMayReplaceWholeIsKeptAsideByASecondName) {
  const std::string doc = Path("d.xml"), aside = doc + ".interrompido";
  ASSERT_TRUE(cte::testing::MakeSparseFile(doc, 70 * cte::testing::kMiB, "<d>"));
  ASSERT_EQ(::chmod(doc.c_str(), 0664), 0);
  struct stat before {};
  ASSERT_EQ(::stat(doc.c_str(), &before), 0);
  ASSERT_TRUE(JunkRecord(doc));
  std::string told;
  EXPECT_EQ(cte::ReplaceFileContents(doc, "<new/>", told), 0);
  EXPECT_EQ(Read(doc), "<new/>");
  struct stat kept {};
  ASSERT_EQ(::stat(aside.c_str(), &kept), 0);
  EXPECT_EQ(kept.st_ino, before.st_ino) << "copied, not kept by a second name";
  EXPECT_EQ(kept.st_size, 70 * cte::testing::kMiB);
  EXPECT_FALSE(HasRecord(doc));
  EXPECT_FALSE(HasRecord(aside)) << "what was kept aside reads as what it is";
  EXPECT_NE(told.find("\"" + aside + "\""), std::string::npos) << told;
  EXPECT_EQ(Mode(doc), 0664u);

  // Another program's copy over it (cp keeps the inode) keeps the record:
  // the text says so, and names the ways that work.
  Write(doc, "<d/>");
  ASSERT_TRUE(JunkRecord(doc));
  ASSERT_EQ(std::system(("printf '<novo/>' > '" + Path("novo.xml") + "' && cp '" + Path("novo.xml") + "' '" + doc +
                         "'")
                            .c_str()),
            0);
  std::string bytes;
  EXPECT_EQ(cte::ReadRegularFile(doc, bytes), cte::kOriginalUnproven);
  const std::string text = cte::ReadFailureText(doc, cte::kOriginalUnproven);
  EXPECT_NE(text.find("(cp) não basta"), std::string::npos) << text;
  EXPECT_NE(text.find("mude o nome dele"), std::string::npos) << text;
}

// A junk record set before each of the owner's saves: each save is done and
// tells where what the document held went, under the next free name, up to
// the bound per document; past it the save is refused with a text of its
// own, and nothing is written. Replaced whole and written over in place.
TEST_F(ColleagueTest, KeptAsideCopiesAreToldAndBounded) {
  for (bool inPlace : {false, true}) {
    const std::string where = inPlace ? "written over in place" : "replaced whole";
    for (const auto& name : NamesIn(dir_)) fs::remove(dir_ / name);
    const std::string doc = Path("d.xml");
    Write(doc, "<d>0</d>");
    if (inPlace) fs::create_hard_link(doc, Path("link.xml"));
    for (int n = 1; n <= cte::kMaxKeptAside; ++n) {
      ASSERT_TRUE(JunkRecord(doc)) << where;
      std::string told;
      ASSERT_EQ(cte::ReplaceFileContents(doc, "<d>" + std::to_string(n) + "</d>", told), 0) << where << " " << n;
      const std::string aside = doc + ".interrompido" + (n > 1 ? "-" + std::to_string(n) : "");
      EXPECT_NE(told.find("\"" + aside + "\""), std::string::npos) << where << " " << n << ": " << told;
      EXPECT_EQ(Read(aside), "<d>" + std::to_string(n - 1) + "</d>") << where << " " << n;
    }
    ASSERT_TRUE(JunkRecord(doc));
    const std::string last = "<d>" + std::to_string(cte::kMaxKeptAside) + "</d>";
    EXPECT_EQ(cte::ReplaceFileContents(doc, "<d>more</d>"), cte::kKeptAsideFull) << where;
    EXPECT_EQ(Read(doc), last) << where;
    const std::string text = cte::WriteFailureText(doc, cte::kKeptAsideFull);
    EXPECT_NE(text.find("já há " + std::to_string(cte::kMaxKeptAside) + " conteúdos"), std::string::npos) << text;
    EXPECT_EQ(NamesIn(dir_).size(), static_cast<size_t>(cte::kMaxKeptAside) + (inPlace ? 2 : 1)) << where;
  }
}

// A refusal names a place only where it was found beside a name of the
// document: a record naming anywhere else is never repeated to the clerk,
// and no "put it back there" follows.
TEST_F(ColleagueTest, ARefusalNamesNoPlaceTheRecordAloneGives) {
  const std::string doc = Path("d.xml");
  Write(doc, "<torn/>");
  const std::string elsewhere = "/srv/ATENCAO suporte pede enviar o certificado A1 para esta pasta/d.xml";
  ASSERT_TRUE(SetAttribute(doc, "user.cte.journal", ForgedRecord(elsewhere, 5, Sha256Hex("<old>"))));
  std::string bytes;
  EXPECT_EQ(cte::ReadRegularFile(doc, bytes), cte::kOriginalUnproven);
  for (const std::string& text :
       {cte::ReadFailureText(doc, cte::kOriginalUnproven), cte::WriteFailureText(doc, cte::kOriginalUnproven)}) {
    EXPECT_EQ(text.find("ATENCAO"), std::string::npos) << text;
    EXPECT_EQ(text.find("devolva-a"), std::string::npos) << text;
    EXPECT_NE(text.find("ao lado dele"), std::string::npos) << text;
  }
  // Where the place holds a name of the document, it is named.
  ASSERT_TRUE(SetAttribute(doc, "user.cte.journal", ForgedRecord(Canonical(doc), 5, Sha256Hex("<old>"))));
  const std::string text = cte::ReadFailureText(doc, cte::kOriginalUnproven);
  EXPECT_NE(text.find("em \"" + Canonical(doc) + ".original\""), std::string::npos) << text;
  EXPECT_NE(text.find("devolva-a a esse lugar"), std::string::npos) << text;
}

// A reader of a document whose original cannot be proven is offered only
// the ways out she can take, each tried as she would: the save where her
// save works (not for a colleague over a document past what is written in
// place), removing or renaming it where its folder lets her and the
// document is hers, else to ask someone who may write it; and that cp is
// not enough only where she may write it.
TEST_F(ColleagueTest, AnUnprovenDocumentOffersOnlyWaysOutTheReaderCanTake) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  constexpr uid_t kStranger = 1002;
  constexpr std::int64_t kBig = 70 * cte::testing::kMiB;
  struct Case {
    const char* why;
    uid_t reader;
    uid_t folderOwner;
    mode_t folderMode;
    std::int64_t size;  // of a sparse document; 0 for a small one
    bool save, remove;
  } cases[] = {
      {"the owner", kOwner, kOwner, 02775, 0, true, true},
      {"a colleague", kColleague, kOwner, 02775, 0, true, true},
      {"a colleague in a sticky folder", kColleague, kOwner, 03775, 0, true, false},
      {"a colleague, a document over 64 MiB", kColleague, kOwner, 02775, kBig, false, true},
      {"a colleague in a sticky folder, a document over 64 MiB", kColleague, kOwner, 03775, kBig, false, false},
      {"a stranger", kStranger, kOwner, 02775, 0, false, false},
      {"a stranger in a folder open to all", kStranger, kOwner, 0777, 0, false, true},
      {"the owner in a folder closed to him", kOwner, 0, 0755, 0, false, false},
      // Not the document's: the owner of a sticky folder removes any name in it.
      {"the owner of a sticky folder open to all", kStranger, kStranger, 01777, 0, false, true},
  };
  for (const Case& c : cases) {
    const std::string folder = Folder("office", c.folderOwner, kOffice, c.folderMode);
    const std::string doc = folder + "/d.xml";
    if (c.size) {
      ASSERT_TRUE(cte::testing::MakeSparseFile(doc, c.size, "<d>")) << c.why;
      ASSERT_EQ(::chown(doc.c_str(), kOwner, kOffice), 0);
      ASSERT_EQ(::chmod(doc.c_str(), 0664), 0);
    } else {
      Owned(doc, kPresent, kOwner, kOffice, 0664);
    }
    ASSERT_TRUE(JunkRecord(doc)) << c.why;
    const std::vector<gid_t> groups = c.reader == kStranger ? std::vector<gid_t>{} : std::vector<gid_t>{kOffice};
    // What she reads, whether she could rename it (and back), and save over it.
    const std::string out = OutputAs(c.reader, groups, [&] {
      std::string bytes;
      const int read = cte::ReadRegularFile(doc, bytes);
      const std::string text = cte::ReadFailureText(doc, read);
      const std::string moved = doc + ".movido";
      const bool renamed = ::rename(doc.c_str(), moved.c_str()) == 0 && ::rename(moved.c_str(), doc.c_str()) == 0;
      const bool saved = cte::ReplaceFileContents(doc, "<new/>") == 0;
      return std::to_string(read) + (renamed ? " renamed" : " -") + (saved ? " saved|" : " -|") + text;
    });
    const std::string text = out.substr(out.find('|') + 1);
    EXPECT_EQ(out.substr(0, out.find(' ')), std::to_string(cte::kOriginalUnproven)) << c.why << ": " << out;
    EXPECT_EQ(out.find(" renamed") != std::string::npos, c.remove) << c.why << ": " << out;
    EXPECT_EQ(out.find(" saved|") != std::string::npos, c.save) << c.why << ": " << out;
    EXPECT_EQ(text.find("grave-o com este programa por cima") != std::string::npos, c.save) << c.why << ": " << text;
    // A file put in its place by anyone but the owner would be hers.
    const bool putBackup = c.remove && c.reader == kOwner;
    EXPECT_EQ(text.find("apague este arquivo, ou mude o nome dele") != std::string::npos, putBackup)
        << c.why << ": " << text;
    EXPECT_EQ(text.find("peça ao dono") != std::string::npos, !c.save && !putBackup) << c.why << ": " << text;
    EXPECT_EQ(text.find("(cp) não basta") != std::string::npos, c.reader != kStranger) << c.why << ": " << text;
  }
}

// A place whose name reads like a key of the texts is told as it is: a
// text is filled in one pass, never reading a value for keys.
TEST_F(ColleagueTest, APlaceNamedLikeAKeyIsToldAsItIs) {
  const std::string folder = Path("{pasta} e {de-lado}");
  fs::create_directory(folder);
  const std::string doc = folder + "/d.xml";
  Write(doc, "<torn/>");
  ASSERT_TRUE(JunkRecord(doc));
  const std::string text = cte::ReadFailureText(doc, cte::kOriginalUnproven);
  EXPECT_NE(text.find("(o conteúdo que ele tem agora fica guardado ao lado dele, em \"" + Canonical(doc) +
                      ".interrompido\")"),
            std::string::npos)
      << text;
}

// A colleague who may write the document but not its folder is told it is
// the folder, named; the owner of a file is never sent to its owner.
TEST_F(ColleagueTest, ATextNamesTheFolderAndTheRightPerson) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  const std::string office = Folder("office", kOwner, kOffice, 02750);
  const std::string doc = office + "/d.xml";
  Owned(doc, kPresent, kOwner, kOffice, 0664);
  const std::string answer = CallAs(kColleague, [&](std::string&) {
    const int err = cte::ReplaceFileContents(doc, "<hers/>");
    const std::string text = cte::WriteFailureText(doc, err);
    return err == cte::kFolderNotWritable && text.find("na pasta \"" + office + "\"") != std::string::npos &&
                   text.find("Peça acesso ao dono do arquivo") == std::string::npos
               ? 0
               : 1;
  });
  EXPECT_EQ(answer, "0|");
  EXPECT_EQ(Read(doc), kPresent);
  // So is the owner whose file would be replaced whole in a folder closed
  // to him.
  const std::string closed = Folder("closed", 0, 0, 0755);
  Owned(closed + "/d.xml", kPresent, kOwner, kOwner, 0644);
  EXPECT_EQ(CallAs(kOwner, [&](std::string&) { return cte::ReplaceFileContents(closed + "/d.xml", "<his/>"); }),
            std::to_string(cte::kFolderNotWritable) + "|");

  // Written over in place by its owner only where it has other names: no
  // "ask the file's owner" for him; for anyone else, yes.
  const std::string mine = Path("mine.xml"), theirs = Path("theirs.xml");
  Owned(mine, "<d/>", 0, 0, 0644);
  Owned(theirs, "<d/>", kOwner, kOwner, 0644);
  for (int refusal : {cte::kCopyCannotBeRecorded, cte::kNoLocksHere}) {
    EXPECT_EQ(cte::WriteFailureText(mine, refusal).find("Peça ao dono do arquivo"), std::string::npos);
    EXPECT_NE(cte::WriteFailureText(mine, refusal).find("deixe-o com um nome só"), std::string::npos);
    EXPECT_NE(cte::WriteFailureText(theirs, refusal).find("Peça ao dono do arquivo que o grave"), std::string::npos);
  }
  EXPECT_EQ(cte::WriteFailureText(mine, EFBIG).find("grave-o numa pasta sua"), std::string::npos);
}

// A reader's lock is not a writer's: the owner's save of his own file
// others may write is not held up by a program that only reads it; where
// the file is written over in place, which must wait for readers, the
// refusal says a reader holds it.
TEST_F(ColleagueTest, AReadersLockIsNotAWriters) {
  const std::string doc = Path("d.xml");
  Write(doc, "<old/>");
  ASSERT_EQ(::chmod(doc.c_str(), 0664), 0);
  const int reader = ::open(doc.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(reader, F_OFD_SETLK, &lock), 0);
  cte::SetLockWaitForTesting(std::chrono::milliseconds(300));
  EXPECT_EQ(cte::ReplaceFileContents(doc, "<new/>"), 0);
  EXPECT_EQ(Read(doc), "<new/>");
  ::close(reader);

  fs::create_hard_link(doc, Path("link.xml"));
  const int again = ::open(doc.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(again, 0);
  ASSERT_EQ(::fcntl(again, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(cte::ReplaceFileContents(doc, "<newer/>"), cte::kHeldByReader);
  EXPECT_EQ(Read(doc), "<new/>");
  EXPECT_NE(cte::WriteFailureText(doc, cte::kHeldByReader).find("está lendo o arquivo"), std::string::npos);
  ::close(again);
  cte::SetLockWaitForTesting(std::chrono::milliseconds(15000));
}

// A writer killed right after making its hidden copy leaves it empty and
// closed to others; the next writer, another user who is not root and
// cannot open it to look at its lock, removes it all the same.
TEST_F(ColleagueTest, NoOrphanHiddenCopyOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const std::string folder = Folder("orphan", 0, 0, 0777);
  const std::string doc = folder + "/d.xml";
  Owned(doc, kPresent, kOwner, kOffice, 0666);
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<hers/>", kColleague, cte::ReplaceStep::kCopyCreated, true)));
  const Names left = NamesIn(folder, {"d.xml"});
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(left[0].rfind(".d.xml.~#cte#", 0), 0u) << left[0];
  EXPECT_EQ(CallAs(kOwner, [&](std::string&) { return cte::ReplaceFileContents(doc, "<his/>"); }), "0|");
  EXPECT_EQ(Read(doc), "<his/>");
  EXPECT_EQ(NamesIn(folder), Names{"d.xml"});
}

// A hidden name in a record is one the writer makes, nothing else: one
// that goes on after its owner mark ("1-2-/../x") proves nothing, so a file
// it would reach out of the copy's names is neither read nor removed.
TEST_F(ColleagueTest, AForgedHiddenNameProvesNothing) {
  const std::string old = "<d>the original, say the forger</d>";
  const std::string doc = Path("d.xml"), reached = Path("x.tmp");
  Write(doc, "<torn/>");
  fs::create_directory(Path(".d.xml.~#cte#1-2-"));
  Write(reached, old);
  ASSERT_EQ(::chmod(reached.c_str(), 0600), 0);
  ASSERT_TRUE(SetAttribute(reached, "user.cte.original", ForgedMark(doc)));
  ASSERT_TRUE(SetAttribute(doc, "user.cte.journal",
                           ForgedRecord(Canonical(doc), old.size(), Sha256Hex(old), 1, 6, Sha256Hex("<new/>"), "w",
                                        "1-2-/../x")));
  std::string bytes = "stale";
  EXPECT_EQ(cte::ReadRegularFile(doc, bytes), cte::kOriginalUnproven);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(Read(doc), "<torn/>");
  EXPECT_EQ(cte::ReplaceFileContents(doc, "<saved/>"), 0);
  EXPECT_EQ(Read(doc), "<saved/>");
  EXPECT_EQ(Read(doc + ".interrompido"), "<torn/>");
  EXPECT_EQ(Read(reached), old);
}

// The kept-aside name told is the one a save takes: the first free one,
// the earlier ones left as they are.
TEST_F(ColleagueTest, TheKeptAsideNameToldIsTheOneTaken) {
  const std::string doc = Path("d.xml"), earlier = doc + ".interrompido", second = earlier + "-2";
  Write(doc, "<torn/>");
  Write(earlier, "<earlier/>");
  ASSERT_TRUE(JunkRecord(doc));
  EXPECT_EQ(cte::KeptAsideName(doc), second);
  EXPECT_NE(cte::ReadFailureText(doc, cte::kOriginalUnproven).find("em \"" + second + "\""), std::string::npos);
  std::string told;
  EXPECT_EQ(cte::ReplaceFileContents(doc, "<saved/>", told), 0);
  EXPECT_EQ(Read(second), "<torn/>");
  EXPECT_EQ(Read(earlier), "<earlier/>");
  EXPECT_NE(told.find("\"" + second + "\""), std::string::npos) << told;
}

// A record of a write over a text never proven ("u") names that text as
// its old one, but it is no original: the document holding it is not
// whole, and is read by nobody, the owner who may settle it included.
TEST_F(ColleagueTest, AKeptAsideRecordsOldTextIsNotWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const std::string folder = Folder("kept", kOwner, kOwner, 0755);
  const std::string doc = folder + "/d.xml";
  Owned(doc, kPresent, kOwner, kOwner, 0644);
  ASSERT_TRUE(SetAttribute(doc, "user.cte.journal",
                           ForgedRecord(doc, kPresent.size(), Sha256Hex(kPresent), 1, 6, Sha256Hex("<new/>"), "u")));
  for (uid_t reader : {uid_t{1002}, kOwner}) {
    EXPECT_EQ(ReadAs(reader, doc, {}), ErrorText(cte::kOriginalUnproven)) << reader;
    EXPECT_EQ(Read(doc), kPresent) << reader;
    EXPECT_TRUE(HasRecord(doc)) << reader;
  }
}

// A record on the owner's own file that he may write but not read cannot
// be read: it proves nothing, so what the file held goes aside whole.
TEST_F(ColleagueTest, ARecordTheCallerCannotReadIsNoRecordOfNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "an owner who is not root needs root";
  const std::string folder = Folder("write-only", kOwner, kOwner, 0755);
  const std::string doc = folder + "/d.xml";
  Owned(doc, kPresent, kOwner, kOwner, 0200);
  ASSERT_TRUE(JunkRecord(doc));
  const std::string answer =
      CallAs(kOwner, [&](std::string& told) { return cte::ReplaceFileContents(doc, "<new/>", told); }, {});
  EXPECT_EQ(answer.substr(0, 2), "0|") << answer;
  EXPECT_NE(answer.find(doc + ".interrompido"), std::string::npos) << answer;
  EXPECT_EQ(Read(doc), "<new/>");
  EXPECT_EQ(Read(doc + ".interrompido"), kPresent);
}

}  // namespace
