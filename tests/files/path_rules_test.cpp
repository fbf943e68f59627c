// Writes in folders open to others: in a sticky folder writable by all (or
// by a group), a file or a symbolic link planted there by another user is
// neither written nor followed, by root either, whatever the kernel's own
// setting; the caller's and the folder owner's are, and a new file is made.
#include "common/files/path_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/files/file_replace.h"
#include "common/files/regular_file.h"
#include "common/xml/node.h"
#include "tests/support/entry_look.h"
#include "tests/support/other_processes.h"
#include "tests/support/special_files.h"
#include "tests/support/test_pki.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kFolderOwner = 1001, kStranger = 1002, kClerk = 1003;
constexpr gid_t kOffice = 1004;  // the clerk's group, not the stranger's

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// ReplaceFileContents's answer as a child's exit code.
enum Outcome { kWritten, kRefused, kOtherError };
int Replace(const std::string& path) {
  const int err = cte::ReplaceFileContents(path, "new");
  return err == 0 ? kWritten : err == cte::kStrangersEntry ? kRefused : kOtherError;
}

// Runs `work` in a child process as `uid` (its own group, and the office's
// as a supplementary one); its answer (0 to 254), or -1.
int AsUser(uid_t uid, const std::function<int()>& work) {
  return cte::testing::AsUser(uid, uid, uid == 0 ? std::vector<gid_t>{} : std::vector<gid_t>{kOffice}, work);
}

using cte::testing::Look;
using cte::testing::LookAt;

class OpenFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other users need root";
    sticky = Folder("sticky", kFolderOwner, kFolderOwner, 01777);  // as /tmp
    group = Folder("group", kFolderOwner, kOffice, 01770);         // a group's sticky folder
    plain = Folder("plain", kFolderOwner, kFolderOwner, 0777);     // open, but not sticky
    elsewhere = Folder("elsewhere", kFolderOwner, kOffice, 0770);
    // A colleague's document the clerk may write and the stranger may not.
    document = elsewhere + "/doc.xml";
    Owned(document, kFolderOwner, kOffice, 0660);
  }

  std::string Folder(const std::string& name, uid_t owner, gid_t group, mode_t mode) {
    const std::string path = base.file(name);
    fs::create_directory(path);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
  static void Owned(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    Write(path, "old");
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }
  static void Link(const std::string& to, const std::string& path, uid_t owner) {
    fs::create_symlink(to, path);
    EXPECT_EQ(::lchown(path.c_str(), owner, owner), 0);
  }

  testpki::TempDir base{0755};
  std::string sticky, group, plain, elsewhere, document;
};

// A planted file, mode 0666: refused to the clerk and to root, and left as
// it was (root writes by a new file renamed over it, the clerk in place: the
// rule comes before either). The group's sticky folder counts as well.
TEST_F(OpenFolders, AStrangersFileIsRefusedAndTheCallersOrTheFolderOwnersIsWritten) {
  struct Case {
    const char* why;
    const std::string* folder;
    uid_t owner;  // of the file there; 0 for none
    uid_t writer;
    bool refused;
  } cases[] = {
      {"a stranger's file, the clerk writing", &sticky, kStranger, kClerk, true},
      {"a stranger's file, root writing", &sticky, kStranger, 0, true},
      {"a stranger's file in a group's sticky folder", &group, kStranger, kClerk, true},
      {"the clerk's own file", &sticky, kClerk, kClerk, false},
      {"the folder owner's file", &sticky, kFolderOwner, kClerk, false},
      {"a new file", &sticky, 0, kClerk, false},
      {"a stranger's file in a folder that is not sticky", &plain, kStranger, kClerk, false},
  };
  for (const auto& c : cases) {
    const std::string path = *c.folder + "/answer.xml";
    fs::remove(path);
    if (c.owner) Owned(path, c.owner, c.owner, 0666);
    const Look before = LookAt(path);

    const int result = AsUser(c.writer, [&] { return Replace(path); });
    if (c.refused) {
      EXPECT_EQ(result, kRefused) << c.why;
      EXPECT_EQ(LookAt(path), before) << c.why;
    } else {
      EXPECT_EQ(result, kWritten) << c.why;
      EXPECT_EQ(Read(path), "new") << c.why;
      EXPECT_EQ(LookAt(path).uid, c.owner ? c.owner : c.writer) << c.why;
    }
  }
}

// The programs' save tells the clerk what it met, in the clerk's words.
TEST_F(OpenFolders, TheProgramsSaveNamesTheRefusal) {
  const std::string path = sticky + "/cte.xml";
  Owned(path, kStranger, kStranger, 0666);
  std::string told;
  try {
    xmlb::TXMLDocument::NewDocument("1.0").SaveToFile(path);
  } catch (const xmlb::EXMLDocError& e) {
    told = e.what();
  }
  EXPECT_EQ(told, cte::WriteFailureText(path, cte::kStrangersEntry));
  EXPECT_EQ(Read(path), "old");
}

// A planted link, named as the file to write and pointing at a colleague's
// document: not followed, by the clerk or by root; the link and the
// document stay as they were. Also a link to a folder on the way, and one
// reached through a link of the clerk's own.
TEST_F(OpenFolders, AStrangersLinkIsNotFollowedAndTheCallersOrTheFolderOwnersIs) {
  struct Case {
    const char* why;
    const std::string* folder;
    uid_t owner;  // of the link
    uid_t writer;
    bool refused;
    bool toFolder = false;  // the link names the document's folder
  } cases[] = {
      {"a stranger's link, the clerk writing", &sticky, kStranger, kClerk, true},
      {"a stranger's link, root writing", &sticky, kStranger, 0, true},
      {"a stranger's link in a group's sticky folder", &group, kStranger, kClerk, true},
      {"a stranger's link to the document's folder", &sticky, kStranger, kClerk, true, true},
      {"the clerk's own link", &sticky, kClerk, kClerk, false},
      {"the folder owner's link", &sticky, kFolderOwner, kClerk, false},
      {"a stranger's link in a folder that is not sticky", &plain, kStranger, kClerk, false},
  };
  for (const auto& c : cases) {
    Owned(document, kFolderOwner, kOffice, 0660);
    const std::string link = *c.folder + "/answer-link";
    fs::remove(link);
    Link(c.toFolder ? elsewhere : document, link, c.owner);
    const std::string path = c.toFolder ? link + "/doc.xml" : link;
    const Look linkBefore = LookAt(link), documentBefore = LookAt(document);

    const int result = AsUser(c.writer, [&] { return Replace(path); });
    if (c.refused) {
      EXPECT_EQ(result, kRefused) << c.why;
      EXPECT_EQ(LookAt(document), documentBefore) << c.why;
    } else {
      EXPECT_EQ(result, kWritten) << c.why;
      EXPECT_EQ(Read(document), "new") << c.why;
      EXPECT_EQ(LookAt(document).uid, kFolderOwner) << c.why;
    }
    EXPECT_EQ(LookAt(link), linkBefore) << c.why;
  }

  // A link of the clerk's own, in his folder, that leads to the planted one.
  Owned(document, kFolderOwner, kOffice, 0660);
  const std::string planted = sticky + "/answer-link", own = plain + "/mine";
  fs::remove(planted);
  Link(document, planted, kStranger);
  Link(planted, own, kClerk);
  EXPECT_EQ(AsUser(kClerk, [&] { return Replace(own); }), kRefused);
  EXPECT_EQ(Read(document), "old");
  // Resolving alone refuses it as the kernel would.
  EXPECT_EQ(AsUser(kClerk, [&] { return cte::ResolveLinks(own).empty() && errno == EACCES; }), 1);
}

TEST(PathRules, ASubmittedPathIsResolvedNameByName) {
  testpki::TempDir dir;
  fs::create_directories(dir.file("a/b"));
  Write(dir.file("a/b/doc.xml"), "x");
  fs::create_symlink("a/b", dir.file("to-b"));
  fs::create_symlink("../b/doc.xml", dir.file("a/b/up"));
  fs::create_symlink("loop", dir.file("loop"));
  struct Case {
    std::string path, want;
    int err;
  } cases[] = {
      {dir.file("to-b/doc.xml"), dir.file("a/b/doc.xml"), 0},
      {dir.file("to-b/up"), dir.file("a/b/doc.xml"), 0},           // ".." after a link is the link's target's parent
      {dir.file("to-b/../b/./doc.xml"), dir.file("a/b/doc.xml"), 0},
      {dir.file("to-b/new.xml"), dir.file("a/b/new.xml"), 0},      // a file to be made
      {dir.file("none/x/../y.xml"), dir.file("none/x/../y.xml"), 0},  // left for its use to fail
      {dir.file("a/b/doc.xml/x"), "", ENOTDIR},
      {dir.file("loop"), "", ELOOP},
      {"", "", ENOENT},
  };
  for (const auto& c : cases) {
    std::string target;
    EXPECT_EQ(cte::ResolveLinksForWriting(c.path, target), c.err) << c.path;
    if (!c.err) {
      EXPECT_EQ(target, c.want) << c.path;
    }
  }
}

// A path through as many links as the kernel itself follows (40) is
// written and read, however many there are; one more is a loop, refused as
// the kernel refuses it.
TEST(PathRules, FortyLinksAreFollowedAndFortyOneAreALoop) {
  testpki::TempDir dir;
  const std::string doc = dir.file("doc.xml");
  const struct Case {
    int links;
    int err;
  } cases[] = {{1, 0}, {9, 0}, {40, 0}, {41, ELOOP}};
  for (const auto& c : cases) {
    Write(doc, "old");
    // chain-<n>-1 -> chain-<n>-2 -> ... -> chain-<n>-<n> -> doc.xml
    const std::string prefix = dir.file("chain-" + std::to_string(c.links) + "-");
    for (int i = 1; i <= c.links; ++i)
      fs::create_symlink(i == c.links ? doc : prefix + std::to_string(i + 1), prefix + std::to_string(i));
    const std::string first = prefix + "1";
    EXPECT_EQ(cte::ReplaceFileContents(first, "new"), c.err) << c.links << " links";
    EXPECT_EQ(Read(doc), c.err ? "old" : "new") << c.links << " links";
    std::string bytes;
    EXPECT_EQ(cte::ReadRegularFile(first, bytes), c.err) << c.links << " links";
    EXPECT_EQ(bytes, c.err ? "" : "new") << c.links << " links";
  }
}

// Root writes a file that any write bit opens, the group's or others' alone
// included, and keeps it its owner's with its mode; a file with no write bit
// was made read-only on purpose, and root leaves it as it was. Replaced
// whole where it has one link, written over where it has two.
TEST(PathRules, RootWritesAFileAnyWriteBitOpensAndNoneWithout) {
  if (::geteuid() != 0) GTEST_SKIP() << "root's permission needs root";
  testpki::TempDir dir(0755);
  const std::string doc = dir.file("doc.xml"), link = dir.file("link.xml");
  struct Case {
    mode_t mode;
    bool secondLink;
    int err;
  } cases[] = {
      {0464, false, 0}, {0446, false, 0}, {0446, true, 0}, {0444, false, EACCES}, {0444, true, EACCES},
  };
  for (const auto& c : cases) {
    const std::string why = "mode " + std::to_string(c.mode >> 6) + std::to_string((c.mode >> 3) & 7) +
                            std::to_string(c.mode & 7) + (c.secondLink ? ", two links" : ", one link");
    fs::remove(doc);
    fs::remove(link);
    Write(doc, "old");
    ASSERT_EQ(::chown(doc.c_str(), kFolderOwner, kOffice), 0);
    ASSERT_EQ(::chmod(doc.c_str(), c.mode), 0);
    if (c.secondLink) fs::create_hard_link(doc, link);
    const Look before = LookAt(doc);

    EXPECT_EQ(cte::ReplaceFileContents(doc, "new"), c.err) << why;
    if (c.err) {
      EXPECT_EQ(LookAt(doc), before) << why;
      continue;
    }
    const Look after = LookAt(doc);
    EXPECT_EQ(after.bytes, "new") << why;
    EXPECT_EQ(after.uid, kFolderOwner) << why;
    EXPECT_EQ(after.mode, before.mode) << why;
    if (c.secondLink) {
      EXPECT_EQ(Read(link), "new") << why;
    }
  }
}

// A relative path is taken as given from the working folder: "../doc.xml"
// is the parent's file, also reached through a link, and a name followed by
// a slash names a folder, so a missing one makes no file and an existing
// file is not written.
TEST(PathRules, ARelativePathKeepsItsWayUpAndItsTrailingSlash) {
  testpki::TempDir dir;
  const std::string below = dir.file("below"), pasta = dir.file("pasta");
  fs::create_directories(below);
  fs::create_directories(pasta);
  Write(dir.file("doc.xml"), "old");
  fs::create_symlink("../doc.xml", below + "/up");
  struct InFolder {
    std::string was = fs::current_path().string();
    explicit InFolder(const std::string& folder) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(was); }
  } inBelow(below);

  struct Resolved {
    const char* path;
    const char* want;
  } resolved[] = {
      {"../doc.xml", "../doc.xml"},
      {"up", "../doc.xml"},
      {"../below/../doc.xml", "../doc.xml"},
      {"../pasta/novo/", "../pasta/novo/"},
      {"novo/", "novo/"},
  };
  for (const auto& c : resolved) {
    std::string target;
    EXPECT_EQ(cte::ResolveLinksForWriting(c.path, target), 0) << c.path;
    EXPECT_EQ(target, c.want) << c.path;
  }

  struct Written {
    const char* path;
    int err;
    const char* file;  // where "new" lands, from dir; "" when nothing is written
  } written[] = {
      {"../doc.xml", 0, "doc.xml"},
      {"up", 0, "doc.xml"},
      {"../novo.xml", 0, "novo.xml"},
      {"../pasta/novo/", ENOENT, ""},
      {"novo/", ENOENT, ""},
      {"../doc.xml/", ENOTDIR, ""},
  };
  for (const auto& c : written) {
    Write(dir.file("doc.xml"), "old");
    EXPECT_EQ(cte::ReplaceFileContents(c.path, "new"), c.err) << c.path;
    if (*c.file) {
      EXPECT_EQ(Read(dir.file(c.file)), "new") << c.path;
      fs::remove(dir.file("novo.xml"));
    } else {
      EXPECT_EQ(Read(dir.file("doc.xml")), "old") << c.path;
    }
    // Nothing made where the path does not lead: below holds its link alone,
    // pasta nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(below), {}), 1) << c.path;
    EXPECT_TRUE(fs::is_empty(pasta)) << c.path;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3) << c.path;
  }
}

}  // namespace
