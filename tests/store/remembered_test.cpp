// "DefCertificado.res": read by the integer-text rule against the number of
// certificates listed, written whole as one decimal line with CR LF.
#include "platform/hostdir.h"
#include "platform/store/remembered.h"
#include "tests/store/test_certs.h"

#include "tests/support/large_files.h"
#include "tests/support/special_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace cte::store {
namespace {

class RememberedTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHostProgramFolderForTesting(host.path()); }
  void TearDown() override { SetHostProgramFolderForTesting(""); }
  std::string File() const { return host / "DefCertificado.res"; }
  testing::TempDir host;
};

TEST_F(RememberedTest, PathIsBesideTheHostProgram) { EXPECT_EQ(RememberedCertificatePath(), File()); }

TEST_F(RememberedTest, AbsentFileMeansAskWithThePicker) {
  RememberedCertificate r = ReadRememberedCertificate(3);
  EXPECT_FALSE(r.exists);
  EXPECT_FALSE(r.position);
}

TEST_F(RememberedTest, ReadsFirstLineByIntegerTextRule) {
  struct Case {
    std::string content;
    std::optional<size_t> want;  // with 3 certificates listed
    const char* why;
  } cases[] = {
      {"1\r\n", 1, "as written"},
      {"0", 0, "no line break"},
      {"2\nlixo", 2, "only the first line counts"},
      {"  2\r\n", 2, "leading blanks are allowed"},
      {"$2\r\n", 2, "hexadecimal"},
      {"2 \r\n", std::nullopt, "a trailing blank is not"},
      {"abc\r\n", std::nullopt, "not a number"},
      {"", std::nullopt, "empty file"},
      {"\r\n1\r\n", std::nullopt, "empty first line"},
      {"-1\r\n", std::nullopt, "negative"},
      {"3\r\n", std::nullopt, "at the number of certificates"},
      {"99999999999\r\n", std::nullopt, "beyond 32 bits"},
  };
  for (const Case& c : cases) {
    testing::WriteFile(File(), c.content, 0644);
    RememberedCertificate r = ReadRememberedCertificate(3);
    EXPECT_TRUE(r.exists) << c.why;
    EXPECT_EQ(r.position, c.want) << c.why;
    if (!c.want) {
      EXPECT_NE(r.problem.find("Exclua o arquivo"), std::string::npos) << c.why << ": " << r.problem;
    }
  }
}

// Read as any file a caller names, and the file is one short line: what is
// not a regular file, or holds more than 1 KiB, is refused at once with a
// text that says so; the picker is not shown.
TEST_F(RememberedTest, WhatIsNotOneShortRegularFileIsRefusedAtOnce) {
  const std::string bigger = "1\r\n" + std::string(1022, ' ');  // 1025 bytes
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* why;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(File().c_str(), 0600), 0); }, "não é um arquivo comum"},
      {"a folder", [&] { ASSERT_EQ(mkdir(File().c_str(), 0700), 0); }, "não é um arquivo comum"},
      {"a link to /dev/zero", [&] { ASSERT_EQ(symlink("/dev/zero", File().c_str()), 0); }, "não é um arquivo comum"},
      {"a link to /proc/self/pagemap", [&] { ASSERT_EQ(symlink("/proc/self/pagemap", File().c_str()), 0); },
       "é maior que 1 KiB"},
      {"a file of 1 TiB", [&] { ASSERT_TRUE(cte::testing::MakeSparseFile(File(), cte::testing::kTiB, "1\r\n")); },
       "é maior que 1 KiB"},
      {"1025 bytes", [&] { testing::WriteFile(File(), bigger, 0644); }, "é maior que 1 KiB"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(File());
    c.make();
    RememberedCertificate r;
    {
      cte::testing::Watchdog watchdog(std::string("reading a remembered choice that is ") + c.what);
      r = ReadRememberedCertificate(3);
    }
    EXPECT_TRUE(r.exists) << c.what;
    EXPECT_FALSE(r.position) << c.what;
    EXPECT_NE(r.problem.find(File()), std::string::npos) << c.what << ": " << r.problem;
    EXPECT_NE(r.problem.find(c.why), std::string::npos) << c.what << ": " << r.problem;
    EXPECT_NE(r.problem.find("Exclua o arquivo"), std::string::npos) << c.what << ": " << r.problem;
  }
  std::filesystem::remove(File());
  testing::WriteFile(File(), bigger.substr(0, 1024), 0644);  // at the bound
  EXPECT_EQ(ReadRememberedCertificate(3).position, 1u);
}

TEST_F(RememberedTest, EmptyStoreHasNoValidPosition) {
  testing::WriteFile(File(), "0\r\n", 0644);
  EXPECT_FALSE(ReadRememberedCertificate(0).position);
}

TEST_F(RememberedTest, WriteReplacesTheWholeFile) {
  testing::WriteFile(File(), "12345\r\nmais uma linha\r\n", 0644);
  WriteRememberedCertificate(2);
  EXPECT_EQ(testing::ReadFile(File()), "2\r\n");
  EXPECT_EQ(ReadRememberedCertificate(3).position, 2u);
}

TEST_F(RememberedTest, WriteFailureNamesTheFile) {
  SetHostProgramFolderForTesting(host / "sem-pasta");
  try {
    WriteRememberedCertificate(0);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("sem-pasta/DefCertificado.res"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace cte::store
