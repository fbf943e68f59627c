// What a refused write or read tells each person who meets it, tried as
// that person: the owner of a read-only document, root, a stranger to the
// document and its folder, the owner whose kept-aside copies take every
// name; and that the way out the text offers works for whoever reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
