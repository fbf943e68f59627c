// "DefCertificado.res": read by the integer-text rule against the number of
// certificates listed, written whole as one decimal line with CR LF.
#include "platform/hostdir.h"
#include "platform/store/cert_store.h"
#include "platform/store/remembered.h"
#include "platform/store/store_advice.h"
#include "tests/store/test_certs.h"

#include "tests/support/large_files.h"
#include "tests/support/special_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <functional>
#include <iterator>
#include <vector>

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
  RememberedCertificate r = ReadRememberedCertificate(3, "/pasta/MY", PasswordWindow::kShown);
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
    RememberedCertificate r = ReadRememberedCertificate(3, "/pasta/MY", PasswordWindow::kShown);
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
      r = ReadRememberedCertificate(3, "/pasta/MY", PasswordWindow::kShown);
    }
    EXPECT_TRUE(r.exists) << c.what;
    EXPECT_FALSE(r.position) << c.what;
    EXPECT_NE(r.problem.find(File()), std::string::npos) << c.what << ": " << r.problem;
    EXPECT_NE(r.problem.find(c.why), std::string::npos) << c.what << ": " << r.problem;
    EXPECT_NE(r.problem.find("Exclua o arquivo"), std::string::npos) << c.what << ": " << r.problem;
  }
  std::filesystem::remove(File());
  testing::WriteFile(File(), bigger.substr(0, 1024), 0644);  // at the bound
  EXPECT_EQ(ReadRememberedCertificate(3, "/pasta/MY", PasswordWindow::kShown).position, 1u);
}

// A position the store cannot give names the folder that was read; where
// that holds no certificate, the way out is to put one there (deleting the
// file would only lead back to an empty store), with the commands that do.
TEST_F(RememberedTest, APositionTheStoreLacksNamesTheFolderAndHowToFillIt) {
  testing::TempDir stores;
  const std::string missing = stores / "d'Ávila", empty = stores.path();
  const std::string res = "O certificado lembrado no arquivo \"" + File() + "\"";
  const std::string putThere = "Copie para ela o arquivo .pfx do certificado A1 da empresa, fechado a outros usuários. "
                               "Por exemplo, para o arquivo empresa.pfx:\n";
  const std::string quotedMissing = "'" + stores.path() + "/d'\\''Ávila'", quotedEmpty = "'" + empty + "'";
  struct Case {
    const char* why;
    const char* line;
    size_t count;
    std::string folder;
    std::string problem;
  } cases[] = {
      {"no folder, the first", "0", 0, missing,
       res + " (posição 0) não existe. Nenhum certificado foi encontrado: a pasta de certificados \"" + missing +
           "\" não existe.\n\nCrie-a, fechada a outros usuários, com:\nmkdir -p " + quotedMissing + " && chmod 700 " +
           quotedMissing + "\n\n" + putThere + "cp empresa.pfx " + quotedMissing + "/ && chmod 600 " + quotedMissing +
           "/empresa.pfx\n\nDepois repita a operação."},
      {"an empty folder, the second", "1", 0, empty,
       res + " (posição 1) não existe. Nenhum certificado foi encontrado na pasta \"" + empty + "\".\n\n" + putThere +
           "cp empresa.pfx " + quotedEmpty + "/ && chmod 600 " + quotedEmpty + "/empresa.pfx\n\nDepois grave no arquivo a "
           "posição do certificado na lista (0 para o primeiro) e repita a operação."},
      {"past three certificates", "3", 3, empty,
       res + " (posição 3) não existe na pasta de certificados \"" + empty + "\", que tem 3 certificado(s). Exclua o "
           "arquivo para escolher o certificado novamente."},
      {"negative", "-1", 0, empty,
       res + " (posição -1) não existe na pasta de certificados \"" + empty + "\", que tem 0 certificado(s). Exclua o "
           "arquivo para escolher o certificado novamente."},
  };
  for (const Case& c : cases) {
    testing::WriteFile(File(), std::string(c.line) + "\r\n", 0644);
    const RememberedCertificate r = ReadRememberedCertificate(c.count, c.folder, PasswordWindow::kShown);
    EXPECT_FALSE(r.position) << c.why;
    EXPECT_EQ(r.problem, c.problem) << c.why;
  }
}

// Where no window can ask a .pfx's password, the advice's commands, run as
// written (the password typed once), make of the company's .pfx a file of
// the certificate and its key that the store reads without any password, in
// a folder and a file closed to others. A .pfx of an older Windows (RC2-40)
// fails the first conversion, which leaves nothing in the store, and the
// -legacy one the advice gives next makes it.
TEST_F(RememberedTest, WithoutAWindowTheAdviceMakesOfThePfxAKeyWithoutAPassword) {
  const testing::Made company = testing::MakeCert({});
  struct Case {
    const char* why;
    bool legacy;
  } cases[] = {{"a .pfx of today", false}, {"a .pfx of an older Windows", true}};
  for (const Case& c : cases) {
    testing::TempDir work;
    const std::string folder = work / "d'Ávila/MY";
    testing::WriteFile(work / "empresa.pfx", testing::PfxOf(company, {}, "s3nha", c.legacy), 0600);
    const std::string advice = EmptyStoreAdvice(folder, PasswordWindow::kNone);
    EXPECT_EQ(advice.find(".pfx do certificado A1 da empresa, fechado"), std::string::npos) << advice;
    std::string makeFolder;
    std::vector<std::string> conversions;
    std::istringstream lines(advice);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("mkdir ", 0) == 0) makeFolder = line;
      if (line.find("openssl pkcs12") != std::string::npos) conversions.push_back(line);
    }
    ASSERT_EQ(conversions.size(), 2u) << advice;
    EXPECT_EQ(conversions[0].find("-legacy"), std::string::npos) << advice;
    EXPECT_NE(conversions[1].find("-legacy"), std::string::npos) << advice;
    // The password on standard input: without a terminal, openssl reads it
    // there. Whether a command worked is read in the store, as a clerk would.
    auto run = [&](const std::string& commands) {
      const std::string script = work / "comandos.sh";
      testing::WriteFile(script, commands + "\n", 0600);
      const std::string shell = "cd '" + work.path() + "' && printf 's3nha\\n' | timeout 60 setsid -w sh '" + script +
                                "' >/dev/null 2>&1";
      return std::system(shell.c_str());
    };
    ASSERT_EQ(run(makeFolder), 0) << c.why << ": " << makeFolder;
    const int first = run(conversions[0]);
    EXPECT_EQ(first != 0, c.legacy) << c.why << ": the line's status says whether the conversion worked";
    if (c.legacy) {
      EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.why << ": a failed conversion left a file in the store";
      EXPECT_EQ(CertStore::OpenFolder(folder, nullptr).Count(), 0u) << c.why;
      EXPECT_EQ(run(conversions[1]), 0) << c.why;
    }
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << c.why;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << c.why;
    ASSERT_EQ(::stat((folder + "/empresa.pem").c_str(), &st), 0) << c.why << ": " << conversions[c.legacy];
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.why;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << c.why << ": more than the .pem";
    const CertStore store = CertStore::OpenFolder(folder, nullptr);  // no password is ever asked
    ASSERT_EQ(store.Count(), 1u) << c.why;
    EXPECT_TRUE(store.Entries()[0].hasPrivateKey) << c.why;
    EXPECT_TRUE(store.PrivateKeyAt(0)) << c.why;
  }
}

TEST_F(RememberedTest, WriteReplacesTheWholeFile) {
  testing::WriteFile(File(), "12345\r\nmais uma linha\r\n", 0644);
  WriteRememberedCertificate(2);
  EXPECT_EQ(testing::ReadFile(File()), "2\r\n");
  EXPECT_EQ(ReadRememberedCertificate(3, "/pasta/MY", PasswordWindow::kShown).position, 2u);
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
