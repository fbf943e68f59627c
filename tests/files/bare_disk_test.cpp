// Saves and reads on a disk that keeps no owners, modes, ACLs or
// attributes: a FAT file system mounted through FUSE, as a USB stick is.
// Every file there shows the owner, group and mode of whoever mounted it
// (root here), chmod and chown answer ENOSYS, attributes ENOTSUP, and
// removing an ACL from a file that shows as another's answers EPERM.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files/failure_texts.h"
#include "common/files/file_replace.h"
#include "common/files/regular_file.h"
#include "tests/files/replace_test_support.h"

namespace {

using namespace replace_test;

// Whether `command` ran and succeeded within 20 seconds.
bool Ran(const std::string& command) { return std::system(("timeout 20 " + command + " >/dev/null 2>&1").c_str()) == 0; }
// Whether the program `name` is at hand.
bool Found(const std::string& name) { return std::system(("command -v " + name + " >/dev/null").c_str()) == 0; }

// A FAT image of its own, mounted by root through fusefat for every user
// (allow_other) and unmounted after each test.
class BareDiskTest : public ReplaceFileTest {
 protected:
  void SetUp() override {
    ReplaceFileTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE file system for other users needs root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here";
    if (!Found("fusefat") || !Found("mkfs.vfat"))
      GTEST_SKIP() << "fusefat or mkfs.vfat missing (scripts/setup.sh installs them)";
    const std::string image = Path("stick.img");
    mount_ = Path("stick");
    fs::create_directory(mount_);
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ASSERT_TRUE(Ran("truncate -s 8M '" + image + "'") && Ran("mkfs.vfat '" + image + "'"));
    if (!Ran("fusefat -o rw+,allow_other '" + image + "' '" + mount_ + "'")) {
      mount_.clear();
      GTEST_SKIP() << "FUSE mounts are refused here";
    }
  }
  void TearDown() override {
    // Lazily: a file still open here never holds the test up.
    if (!mount_.empty()) {
      EXPECT_TRUE(Ran("fusermount -u -z '" + mount_ + "'"));
    }
    ReplaceFileTest::TearDown();
  }

  std::string mount_;
};

// Root (the stick's owner, as every file there shows) and two users who
// may write its files through FUSE each save over a document written by
// another and read it back, in turn: each save succeeds, and leaves
// nothing beside the document.
TEST_F(BareDiskTest, EveryoneWhoMayWriteSavesAndReadsLosingNothing) {
  const std::string doc = mount_ + "/d.xml";
  ASSERT_EQ(cte::ReplaceFileContents(doc, "<d>0</d>"), 0);
  struct Turn {
    const char* who;
    uid_t uid;
  } turns[] = {{"the owner", 0}, {"a colleague", kColleague}, {"another", kOwner}, {"the owner again", 0}};
  int n = 0;
  for (const Turn& t : turns) {
    const std::string text = "<d>" + std::to_string(++n) + "</d>";
    // The save's answer, and the clerk's text of a failure.
    auto save = [&] {
      const int err = cte::ReplaceFileContents(doc, text);
      return std::to_string(err) + "|" + (err ? cte::WriteFailureText(doc, err) : "");
    };
    const std::string saved = t.uid == 0 ? save() : OutputAs(t.uid, {}, save);
    EXPECT_EQ(saved, "0|") << t.who;
    EXPECT_EQ(ReadAs(kColleague, doc), text) << t.who;
    EXPECT_EQ(Read(doc), text) << t.who;
    EXPECT_EQ(NamesIn(mount_), std::vector<std::string>{"d.xml"}) << t.who;
  }
}

}  // namespace
