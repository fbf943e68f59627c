// Reads and saves through a read-only mount of an office folder (a
// snapshot, a backup's bind mount: `mount --bind` made read-only), where
// nobody may write, root included, whatever a file's bits say.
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

constexpr uid_t kStranger = 1002;

bool Ran(const std::string& command) { return std::system(("timeout 20 " + command + " >/dev/null 2>&1").c_str()) == 0; }

// The office folder, and the same folder mounted read-only at backup/,
// unmounted after each test.
class ReadOnlyMountTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "bind mounts and other users need root";
    office_ = Folder("office", kOwner, kOffice, 02775);
    backup_ = Path("backup");
    fs::create_directory(backup_);
    if (!Ran("mount --bind '" + office_ + "' '" + backup_ + "'")) {
      backup_.clear();
      GTEST_SKIP() << "bind mounts are refused here";
    }
    ASSERT_TRUE(Ran("mount -o remount,ro,bind '" + backup_ + "'"));
  }
  void TearDown() override {
    if (!backup_.empty()) {
      EXPECT_TRUE(Ran("umount '" + backup_ + "'"));
    }
    JournalTest::TearDown();
  }

  std::string office_, backup_;
};

// A colleague's write over the owner's document was cut off half-way:
// through the read-only mount, root reads the original from its copy as
// the owner, the colleague and a stranger do, and nothing is written.
TEST_F(ReadOnlyMountTest, RootReadsTheOriginalFromItsCopyAsEveryoneDoes) {
  const std::string doc = office_ + "/d.xml", original = "<d>the original, longer than the new text</d>";
  Owned(doc, original, kOwner, kOffice, 0664);
  const std::string colleague = std::to_string(kColleague);
  ASSERT_EQ(std::system(("setfacl -m u:" + colleague + ":rw '" + doc + "' && setfacl -m u:" + colleague + ":rwx '" +
                         office_ + "'")
                            .c_str()),
            0);
  ASSERT_TRUE(WIFSIGNALED(KilledWriter(doc, "<d>new</d>", kColleague, cte::ReplaceStep::kOriginalWritten, false)));
  ASSERT_TRUE(HasRecord(doc));
  const std::string torn = Read(doc);
  ASSERT_NE(torn, original);
  const std::string seen = backup_ + "/d.xml";
  struct Reader {
    const char* who;
    uid_t uid;
  } readers[] = {{"the owner", kOwner}, {"the colleague", kColleague}, {"a stranger", kStranger}};
  for (const Reader& r : readers) EXPECT_EQ(ReadAs(r.uid, seen, {}), original) << r.who;
  std::string bytes;
  EXPECT_EQ(cte::ReadRegularFile(seen, bytes), 0) << "root";
  EXPECT_EQ(bytes, original) << "root";
  EXPECT_EQ(Read(doc), torn);
  EXPECT_TRUE(HasRecord(doc));
}

// A read-only file there is no file to make writable: the owner and root
// are told that the disk is mounted read-only, where, and to save
// elsewhere or have it mounted for writing; never to chmod it. Mounted
// for writing, as told, what stands in the way is the file's own bit,
// which the owner then turns on, and his save goes through.
TEST_F(ReadOnlyMountTest, ASaveIsToldTheDiskIsReadOnlyAndWhere) {
  const std::string doc = office_ + "/r.xml", seen = backup_ + "/r.xml";
  Owned(doc, "<d>old</d>", kOwner, kOffice, 0444);
  auto save = [&] {
    const int err = cte::ReplaceFileContents(seen, "<d>new</d>");
    return std::to_string(err) + "|" + (err ? cte::WriteFailureText(seen, err) : "");
  };
  const std::string disk = "montado somente para leitura em \"" + backup_ + "\"";
  for (const std::string& told : {OutputAs(kOwner, {}, save), save()}) {
    EXPECT_NE(told.find(disk), std::string::npos) << told;
    EXPECT_NE(told.find("peça ao administrador que monte \"" + backup_ + "\" para gravação"), std::string::npos)
        << told;
    EXPECT_EQ(told.find("chmod"), std::string::npos) << told;
  }
  EXPECT_EQ(Read(doc), "<d>old</d>");
  // The way out, as told: the disk mounted for writing; then the file's bit.
  ASSERT_TRUE(Ran("mount -o remount,rw,bind '" + backup_ + "'"));
  const std::string readOnlyFile = OutputAs(kOwner, {}, save);
  EXPECT_NE(readOnlyFile.find("chmod u+w \"" + seen + "\""), std::string::npos) << readOnlyFile;
  ASSERT_EQ(AsUser(kOwner, kOwner, {}, [&] { return ::chmod(seen.c_str(), 0644) == 0 ? 0 : 1; }), 0);
  EXPECT_EQ(OutputAs(kOwner, {}, save), "0|");
  EXPECT_EQ(Read(doc), "<d>new</d>");
}

}  // namespace
