// What a refused write or read tells each person who meets it, tried as
// that person: the owner of a read-only document, root, a stranger to the
// document and its folder, the owner whose kept-aside copies take every
// name; and that the way out the text offers works for whoever reads it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/files/failure_texts.h"
#include "common/files/file_replace.h"
#include "common/files/regular_file.h"
#include "tests/files/replace_test_support.h"

namespace {

using namespace replace_test;
using FailureTextsTest = JournalTest;

constexpr uid_t kStranger = 1002;

// A save of `text` over `doc` and the clerk's text of its failure:
// "<answer>|<text>".
std::string Save(const std::string& doc, const std::string& text) {
  const int err = cte::ReplaceFileContents(doc, text);
  return std::to_string(err) + "|" + (err ? cte::WriteFailureText(doc, err) : "");
}

// The same as `uid` (root where 0), with the supplementary `groups`.
std::string SaveAs(uid_t uid, const std::string& doc, const std::string& text,
                   const std::vector<gid_t>& groups = {}) {
  if (uid == 0) return Save(doc, text);
  return OutputAs(uid, groups, [&] { return Save(doc, text); });
}

// Whether `command` succeeded as `uid` (root where 0).
bool RunAs(uid_t uid, const std::string& command) {
  if (uid == 0) return std::system(command.c_str()) == 0;
  return AsUser(uid, uid, {}, [&] { return std::system(command.c_str()) == 0 ? 0 : 1; }) == 0;
}

bool Has(const std::string& text, const std::string& words) { return text.find(words) != std::string::npos; }

// The owner of a read-only document (and root, who writes no file without
// a write bit) is told that the file is read-only and how to make it
// writable, never to ask its owner or to use a copy (which keeps the
// mode); where its folder is closed to him too, both at once. Doing what
// the text says (chmod u+w, and the folder opened by its owner) makes his
// next save work.
TEST_F(FailureTextsTest, TheOwnerOfAReadOnlyDocumentIsToldHowToMakeItWritable) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const struct Case {
    const char* who;
    uid_t caller, folderOwner;
  } cases[] = {
      {"the owner in his folder", kOwner, kOwner},
      {"root", 0, kOwner},
      {"the owner in a folder closed to him", kOwner, kColleague},
  };
  for (const Case& c : cases) {
    const std::string folder = Folder("office", c.folderOwner, c.folderOwner, 0755);
    const std::string doc = folder + "/d.xml";
    Owned(doc, "<d>old</d>", kOwner, kOwner, 0444);
    const bool folderClosed = c.caller != 0 && c.caller != c.folderOwner;
    const std::string saved = SaveAs(c.caller, doc, "<d>new</d>");
    const std::string text = saved.substr(saved.find('|') + 1);
    EXPECT_EQ(saved.substr(0, saved.find('|')), std::to_string(EACCES)) << c.who << ": " << saved;
    EXPECT_TRUE(Has(text, "o arquivo está marcado como somente leitura")) << c.who << ": " << text;
    EXPECT_TRUE(Has(text, "chmod u+w \"" + doc + "\"")) << c.who << ": " << text;
    EXPECT_FALSE(Has(text, "Peça acesso ao dono do arquivo")) << c.who << ": " << text;
    EXPECT_FALSE(Has(text, "use uma cópia")) << c.who << ": " << text;
    EXPECT_EQ(Has(text, "não pode criar arquivos na pasta \"" + folder + "\""), folderClosed) << c.who << ": " << text;
    EXPECT_EQ(Read(doc), "<d>old</d>") << c.who;
    // The way out, as told.
    ASSERT_TRUE(RunAs(c.caller, "chmod u+w '" + doc + "'")) << c.who;
    if (folderClosed) {
      ASSERT_TRUE(RunAs(c.folderOwner, "chmod o+w '" + folder + "'")) << c.who;
    }
    EXPECT_EQ(SaveAs(c.caller, doc, "<d>new</d>"), "0|") << c.who;
    EXPECT_EQ(Read(doc), "<d>new</d>") << c.who;
  }
}

// A stranger who may write neither the document nor its folder is told of
// both at once; each obstacle alone is told alone; and once the owners
// let him do both, his save works.
TEST_F(FailureTextsTest, AStrangerIsToldEveryObstacleAtOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const struct Case {
    bool fileOpen, folderOpen;
    int answer;
    bool namesFile, namesFolder;
  } cases[] = {
      {false, false, EACCES, true, true},
      {true, false, cte::kFolderNotWritable, false, true},
      {false, true, EACCES, true, false},
      {true, true, 0, false, false},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.fileOpen ? "file open" : "file closed") +
                              (c.folderOpen ? ", folder open" : ", folder closed");
    const std::string folder = Folder("office", kOwner, kOffice, c.folderOpen ? 0757 : 0755);
    const std::string doc = folder + "/d.xml";
    Owned(doc, "<d>old</d>", kOwner, kOffice, c.fileOpen ? 0646 : 0644);
    const std::string saved = SaveAs(kStranger, doc, "<d>his</d>");
    const std::string text = saved.substr(saved.find('|') + 1);
    EXPECT_EQ(saved.substr(0, saved.find('|')), std::to_string(c.answer)) << where << ": " << saved;
    const bool namesFile = Has(text, "permissão para gravar o arquivo") || Has(text, "Peça acesso ao dono do arquivo");
    EXPECT_EQ(namesFile, c.namesFile) << where << ": " << text;
    EXPECT_EQ(Has(text, "criar arquivos na pasta \"" + folder + "\""), c.namesFolder) << where << ": " << text;
    if (c.namesFile && c.namesFolder) {
      EXPECT_TRUE(Has(text, "Peça ao dono do arquivo permissão para gravá-lo e ao dono da pasta permissão para criar "
                            "arquivos nela"))
          << text;
    }
    EXPECT_EQ(Read(doc), c.answer ? "<d>old</d>" : "<d>his</d>") << where;
  }
}

// Where the caller's own kept-aside copies take every name a save over an
// unproven document would keep its text under, no save is offered that
// would be refused: the text says the copies are there, at the bound, and
// that a save works once some are deleted, which it does. The document's
// name, named like a key of the texts, is told as it is.
TEST_F(FailureTextsTest, NoSaveIsOfferedWhereNoKeptAsideNameIsFree) {
  const std::string doc = Path("{pasta}.xml");
  Write(doc, "<d>torn</d>");
  ASSERT_TRUE(SetAttribute(doc, "user.cte.journal", "cte-journal 3 junk"));
  for (int n = 1; n <= cte::kMaxKeptAside; ++n)
    Write(doc + ".interrompido" + (n > 1 ? "-" + std::to_string(n) : ""), "<d>kept</d>");
  std::string bytes;
  ASSERT_EQ(cte::ReadRegularFile(doc, bytes), cte::kOriginalUnproven);
  const std::string text = cte::ReadFailureText(doc, cte::kOriginalUnproven);
  EXPECT_FALSE(Has(text, "grave-o com este programa por cima deste arquivo (o conteúdo")) << text;
  EXPECT_TRUE(Has(text, "dos " + std::to_string(cte::kMaxKeptAside) + " conteúdos dele já guardados ao lado dele (\"" +
                            std::string("{pasta}.xml") + ".interrompido\""))
      << text;
  EXPECT_TRUE(Has(text, "apague este arquivo, ou mude o nome dele")) << text;
  EXPECT_EQ(cte::ReplaceFileContents(doc, "<d>new</d>"), cte::kKeptAsideFull);
  // The way out, as told: one copy gone, the save is done.
  fs::remove(doc + ".interrompido-7");
  std::string told;
  EXPECT_EQ(cte::ReplaceFileContents(doc, "<d>new</d>", told), 0);
  EXPECT_EQ(Read(doc), "<d>new</d>");
  EXPECT_TRUE(Has(told, "\"" + doc + ".interrompido-7\"")) << told;
}

// The owner of a document he may not read (its read bit off) is told so
// and how to turn the bit on, never to ask its owner (himself); doing what
// the text says makes his next read work.
TEST_F(FailureTextsTest, TheOwnerOfAnUnreadableDocumentIsToldHowToMakeItReadable) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const std::string folder = Folder("office", kOwner, kOwner, 0755);
  const std::string doc = folder + "/d.xml";
  Owned(doc, "<d>old</d>", kOwner, kOwner, 0200);
  auto read = [&] {
    std::string bytes;
    const int err = cte::ReadRegularFile(doc, bytes);
    return std::to_string(err) + "|" + (err ? cte::ReadFailureText(doc, err) : bytes);
  };
  const std::string refused = OutputAs(kOwner, {}, read);
  EXPECT_EQ(refused.substr(0, refused.find('|')), std::to_string(EACCES)) << refused;
  EXPECT_TRUE(Has(refused, "o arquivo está sem permissão de leitura, nem para o dono")) << refused;
  EXPECT_TRUE(Has(refused, "chmod u+r \"" + doc + "\"")) << refused;
  EXPECT_FALSE(Has(refused, "Peça acesso ao dono do arquivo")) << refused;
  // The way out, as told.
  ASSERT_TRUE(RunAs(kOwner, "chmod u+r '" + doc + "'"));
  EXPECT_EQ(OutputAs(kOwner, {}, read), "0|<d>old</d>");
}

// A colleague who may write the owner's write-only document but not read
// it is sent to its owner, who alone may open it to her, never told to
// turn a bit on herself (which its owner would be); done as told, she
// reads it and saves over it.
TEST_F(FailureTextsTest, AColleagueWhoMayNotReadIsSentToTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const std::string folder = Folder("office", kOwner, kOffice, 02775);
  const std::string doc = folder + "/d.xml";
  Owned(doc, "<d>his</d>", kOwner, kOffice, 0220);
  auto read = [&] {
    std::string bytes;
    const int err = cte::ReadRegularFile(doc, bytes);
    return std::to_string(err) + "|" + (err ? cte::ReadFailureText(doc, err) : bytes);
  };
  const std::string reading = OutputAs(kColleague, {kOffice}, read);
  const std::string saving = SaveAs(kColleague, doc, "<d>hers</d>", {kOffice});
  for (const std::string& refused : {reading, saving}) {
    EXPECT_EQ(refused.substr(0, refused.find('|')), std::to_string(EACCES)) << refused;
    EXPECT_TRUE(Has(refused, "Peça acesso ao dono do arquivo")) << refused;
    EXPECT_FALSE(Has(refused, "chmod")) << refused;
  }
  // The way out, as told: the owner lets the office read it.
  ASSERT_TRUE(RunAs(kOwner, "chmod g+r '" + doc + "'"));
  EXPECT_EQ(OutputAs(kColleague, {kOffice}, read), "0|<d>his</d>");
  EXPECT_EQ(SaveAs(kColleague, doc, "<d>hers</d>", {kOffice}), "0|");
  EXPECT_EQ(Read(doc), "<d>hers</d>");
}

// The owner's own write-only document carrying attributes of other
// programs (a sync client's, a share's DOS attributes), which the kernel
// shows only to whoever may read the file, is saved: the new text in it,
// every attribute and its mode kept, its owner's read bit off again.
TEST_F(FailureTextsTest, TheOwnersWriteOnlyDocumentKeepsItsAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const std::string folder = Folder("own", kOwner, kOwner, 0755);
  const std::string doc = folder + "/d.xml";
  Owned(doc, "<d>old</d>", kOwner, kOwner, 0200);
  ASSERT_TRUE(SetAttribute(doc, "user.DOSATTRIB", std::string("0x20\0", 5)));
  ASSERT_TRUE(SetAttribute(doc, "user.sync.etag", "e-41"));
  const std::string attributes = Attributes(doc);
  EXPECT_EQ(SaveAs(kOwner, doc, "<d>new</d>"), "0|");
  EXPECT_EQ(Read(doc), "<d>new</d>");
  EXPECT_EQ(Mode(doc), 0200u);
  EXPECT_EQ(Attributes(doc), attributes);
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"d.xml"});
  // With a second name it is written over in place, which copies what it
  // holds: he is told to turn his read bit on, never to ask its owner, and
  // then his save goes through.
  fs::create_hard_link(doc, folder + "/link.xml");
  const std::string refused = SaveAs(kOwner, doc, "<d>newer</d>");
  EXPECT_EQ(refused.substr(0, refused.find('|')), std::to_string(EACCES)) << refused;
  EXPECT_TRUE(Has(refused, "Para gravá-lo, ligue a permissão de leitura")) << refused;
  EXPECT_TRUE(Has(refused, "chmod u+r \"" + doc + "\"")) << refused;
  EXPECT_FALSE(Has(refused, "Peça acesso ao dono do arquivo")) << refused;
  ASSERT_TRUE(RunAs(kOwner, "chmod u+r '" + doc + "'"));
  EXPECT_EQ(SaveAs(kOwner, doc, "<d>newer</d>"), "0|");
  EXPECT_EQ(Read(folder + "/link.xml"), "<d>newer</d>");
}

// While the owner's save of a document his office may write waits at its
// rename, holding a read lock on it, a colleague's save (written over in
// place) is told, once it has waited, that another save by this program is
// at work, whose, and to wait: not that a program reads the file and is to
// be closed. Root's save (replaced whole, whose turn the owner's holds
// alone) is told that another writes it, and to wait. A reader is held up
// by neither. Once the owner's save is done, both saves go through, as
// told, and the document stays his.
TEST_F(FailureTextsTest, ASaveHeldOffByAnotherSaveIsToldToWaitForIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const std::string folder = Folder("office", kOwner, kOffice, 02775);
  const std::string doc = folder + "/d.xml";
  Owned(doc, "<d>old</d>", kOwner, kOffice, 0664);
  auto saveAs = [&](uid_t uid, const std::string& text) {
    return OutputAs(uid, {kOffice}, [&] {
      cte::SetLockWaitForTesting(std::chrono::milliseconds(300));
      return Save(doc, text);
    });
  };
  const struct passwd* entry = ::getpwuid(kOwner);
  const std::string whose = "(do usuário \"" + (entry ? std::string(entry->pw_name) : std::to_string(kOwner)) + "\")";
  {
    PausedWriter owner(doc, "<d>his</d>", cte::ReplaceStep::kRenameTurnTaken, kOwner, {kOffice});
    ASSERT_TRUE(owner.Stopped());
    EXPECT_EQ(ReadAs(kColleague, doc), "<d>old</d>");
    const std::string colleague = saveAs(kColleague, "<d>waited</d>"), root = saveAs(0, "<d>waited</d>");
    EXPECT_EQ(colleague.substr(0, colleague.find('|')), std::to_string(cte::kHeldBySave)) << colleague;
    EXPECT_TRUE(Has(colleague, "outra gravação feita com este programa " + whose)) << colleague;
    EXPECT_TRUE(Has(colleague, "Espere essa gravação terminar e tente novamente")) << colleague;
    EXPECT_EQ(root.substr(0, root.find('|')), std::to_string(EBUSY)) << root;
    EXPECT_TRUE(Has(root, "Espere o outro programa terminar e tente novamente")) << root;
    for (const std::string& refused : {colleague, root}) EXPECT_FALSE(Has(refused, "Feche o programa")) << refused;
    EXPECT_TRUE(owner.Finish());
  }
  EXPECT_EQ(Read(doc), "<d>his</d>");
  // The way out, as told: once it is done, again.
  EXPECT_EQ(saveAs(kColleague, "<d>hers</d>"), "0|");
  EXPECT_EQ(saveAs(0, "<d>root's</d>"), "0|");
  EXPECT_EQ(Read(doc), "<d>root's</d>");
  struct stat st {};
  ASSERT_EQ(::stat(doc.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A document whose original cannot be proven offers putting a backup in
// its place only to whoever the file put there leaves it the owner's: the
// owner, and root told to give it back to him. A colleague, whose file it
// would be, is offered to save the backup's text over it with this program
// instead. Each way is taken as told, and the owner's saves go on after.
TEST_F(FailureTextsTest, TheBackupWayOutLeavesTheDocumentTheOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const std::string folder = Folder("office", kOwner, kOffice, 02775);
  const std::string doc = folder + "/d.xml", backup = Path("backup.xml");
  Owned(backup, "<d>backup</d>", kOwner, kOffice, 0664);
  const std::string putBack = "apague este arquivo, ou mude o nome dele, e ponha no lugar dele o documento de um backup";
  const std::string asTheOwners = ", com o dono, o grupo e as permissões que o documento tem (cp -p do backup";
  const std::string saveBackup = "abra com este programa o documento de um backup e grave-o por cima deste arquivo";
  const struct Case {
    const char* who;
    uid_t uid;
    bool putBack, asTheOwners;
  } cases[] = {
      {"a colleague", kColleague, false, false},
      {"root", 0, true, true},
      {"the owner", kOwner, true, false},
  };
  for (const Case& c : cases) {
    Owned(doc, "<d>torn</d>", kOwner, kOffice, 0664);
    ASSERT_TRUE(SetAttribute(doc, "user.cte.journal", "cte-journal 3 junk")) << c.who;
    const std::string told = OutputAs(c.uid, {kOffice}, [&] {
      std::string bytes;
      return cte::ReadFailureText(doc, cte::ReadRegularFile(doc, bytes));
    });
    EXPECT_TRUE(Has(told, "não há como provar qual é o seu conteúdo original")) << c.who << ": " << told;
    EXPECT_EQ(Has(told, putBack), c.putBack) << c.who << ": " << told;
    EXPECT_EQ(Has(told, asTheOwners), c.asTheOwners) << c.who << ": " << told;
    EXPECT_EQ(Has(told, saveBackup), !c.putBack) << c.who << ": " << told;
    // The way out, as told.
    if (c.putBack) {
      ASSERT_TRUE(RunAs(c.uid, "rm '" + doc + "' && cp " + (c.asTheOwners ? "-p " : "") + "'" + backup + "' '" + doc +
                                   "'"))
          << c.who;
    } else {
      const std::string saved = CallAs(c.uid, [&](std::string& kept) {
        std::string bytes;
        const int read = cte::ReadRegularFile(backup, bytes);
        return read ? read : cte::ReplaceFileContents(doc, bytes, kept);
      });
      EXPECT_TRUE(saved.starts_with("0|O arquivo \"" + doc + "\" foi gravado.")) << c.who << ": " << saved;
    }
    EXPECT_EQ(ReadAs(kColleague, doc), "<d>backup</d>") << c.who;
    EXPECT_EQ(SaveAs(kOwner, doc, "<d>his</d>"), "0|") << c.who;
    EXPECT_EQ(Read(doc), "<d>his</d>") << c.who;
    struct stat st {};
    ASSERT_EQ(::stat(doc.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner) << c.who;
    for (const std::string& name : NamesIn(folder, {"d.xml"})) fs::remove(folder + "/" + name);
  }
}

}  // namespace
