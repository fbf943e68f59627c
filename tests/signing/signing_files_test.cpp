// The files of the signing exports: a path that is not a regular file is
// refused at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "polvenir.h"
#include "tests/support/special_files.h"
#include "tests/support/test_pki.h"

namespace {

namespace fs = std::filesystem;

TEST(SigningPaths, FileExportRefusesWhatIsNotARegularFileAtOnce) {
  testpki::TempDir dir;
  for (const auto& p : cte::testing::NotRegularFiles(dir.path())) {
    int32_t result = 99;
    int32_t hr = -1;
    {
      cte::testing::Watchdog watchdog(std::string("fncAssinarXML_ on ") + p.what);
      hr = fncAssinarXML_(p.path.c_str(), &result);
    }
    EXPECT_EQ(hr, 0) << p.what;
    EXPECT_EQ(result, -1) << p.what;
  }
  EXPECT_TRUE(fs::is_directory(dir.file("folder.xml")));
  EXPECT_TRUE(fs::is_fifo(dir.file("fifo.xml")));
}

}  // namespace
