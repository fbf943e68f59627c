// Reading a file a caller names: a regular file (through links too) is read
// whole; a FIFO, a device or a folder is refused at once, with the errno the
// safe replace gives for the same paths.
#include "common/regular_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/support/special_files.h"
#include "tests/support/test_pki.h"

namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.file(name); }

  testpki::TempDir dir_;
};

TEST_F(RegularFileTest, ReadsARegularFileAndOneALinkNames) {
  const std::string bytes("<a>\0\xFF</a>", 9);
  std::ofstream(Path("doc.xml"), std::ios::binary) << bytes;
  fs::create_symlink(Path("doc.xml"), Path("link.xml"));
  std::ofstream(Path("empty.xml"), std::ios::binary).flush();
  for (const char* name : {"doc.xml", "link.xml"}) {
    std::string got = "stale";
    EXPECT_EQ(cte::ReadRegularFile(Path(name), got), 0) << name;
    EXPECT_EQ(got, bytes) << name;
  }
  std::string got = "stale";
  EXPECT_EQ(cte::ReadRegularFile(Path("empty.xml"), got), 0);
  EXPECT_EQ(got, "");
  EXPECT_EQ(cte::ReadRegularFile(Path("missing.xml"), got), ENOENT);
}

TEST_F(RegularFileTest, RefusesWhatIsNotARegularFileAtOnce) {
  for (const auto& p : cte::testing::NotRegularFiles(dir_.path())) {
    std::string got;
    int err = 0;
    {
      cte::testing::Watchdog watchdog(std::string("reading ") + p.what);
      err = cte::ReadRegularFile(p.path, got);
    }
    EXPECT_EQ(err, std::string(p.what) == "a folder" ? EISDIR : EINVAL) << p.what;
    EXPECT_EQ(got, "") << p.what;
    errno = 0;
    EXPECT_EQ(cte::OpenRegularFile(p.path), -1) << p.what;
    EXPECT_EQ(errno, err) << p.what;
  }
}

}  // namespace
