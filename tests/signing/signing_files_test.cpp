// The files of the signing exports: a path that is not a regular file is
// refused at once, and the copy of a document that a killed host left beside
// itself is removed by the next call, while a running host's copy stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/files/owned_files.h"
#include "platform/hostdir.h"
#include "polvenir.h"
#include "signing/safe_file.h"
#include "signing/signing_form.h"
#include "tests/support/special_files.h"
#include "tests/support/test_pki.h"

namespace {

namespace fs = std::filesystem;

const std::string kCte =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
    "<infCte versao=\"3.00\" Id=\"CTe35261211222333000181570010000001231123456788\"><ide><cUF>35</cUF></ide>"
    "</infCte></CTe>";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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

// The in-memory signing's copy is read back through the descriptor that
// holds it, never by its name: where a lock binds its descriptor alone, a
// second open of the name would be refused, and whatever has the name
// meanwhile is not the copy.
TEST(SigningCopyFile, IsReadThroughItsOwnDescriptorWhateverHasItsName) {
  testpki::TempDir dir;
  polvenir::OwnedFile copy(dir.path() + "/", "cte~", ".xml");
  copy.Write(kCte);
  testpki::WriteFile(dir.file("other.xml"), "<outro/>");
  fs::rename(dir.file("other.xml"), copy.path());  // another file under its name
  EXPECT_EQ(copy.Read(), kCte);
  fs::remove(copy.path());  // no file under its name
  EXPECT_EQ(copy.Read(), kCte);
  copy.Write("<assinado/>");
  EXPECT_EQ(copy.Read(), "<assinado/>");
}

// The host program's folder, with hosts that sign from the string list and
// stop in the certificate choice, as a host does while its picker is open.
class SigningCopy : public ::testing::Test {
 protected:
  void SetUp() override { cte::SetHostProgramFolderForTesting(host.path()); }
  void TearDown() override {
    for (pid_t pid : children) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    cte::SetHostProgramFolderForTesting("");
  }

  // A child process that signs kCte and stops for good in the choice of its
  // certificate; returns once its copy of the document is written.
  pid_t StartHostStoppedInThePicker() {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      polvenir::TfrmMain form([&]() -> std::optional<polvenir::SigningCredential> {
        char one = 1;
        (void)!::write(ready[1], &one, 1);
        for (;;) ::pause();
      });
      polvenir::TStrings list;
      list.SetText(kCte);
      std::string result;
      form.SignStrings(list, result);
      ::_exit(0);
    }
    ::close(ready[1]);
    children.push_back(pid);
    char one = 0;
    {
      cte::testing::Watchdog watchdog("a host reaching its certificate choice");
      EXPECT_EQ(::read(ready[0], &one, 1), 1) << "the host ended before its certificate choice";
    }
    ::close(ready[0]);
    return pid;
  }

  void Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::erase(children, pid);
  }

  // The copies in the host's folder written by process pid.
  std::vector<std::string> CopiesOf(pid_t pid) const {
    std::vector<std::string> found;
    const std::string start = "cte~#polvenir#" + std::to_string(pid) + "-";
    for (const auto& e : fs::directory_iterator(host.path()))
      if (e.path().filename().string().starts_with(start)) found.push_back(e.path().string());
    return found;
  }

  // One call of this process, cancelled in the choice: it leaves nothing.
  void SignCancelled() {
    polvenir::TfrmMain form([] { return std::optional<polvenir::SigningCredential>(); });
    polvenir::TStrings list;
    list.SetText(kCte);
    std::string result;
    form.SignStrings(list, result);
    ASSERT_EQ(list.Count(), 1);
    for (const auto& e : fs::directory_iterator(host.path()))
      EXPECT_FALSE(e.path().filename().string().starts_with("cte~#polvenir#" + cte::OwnerMark())) << e.path();
  }

  testpki::TempDir host;
  std::vector<pid_t> children;
};

TEST_F(SigningCopy, KilledHostsCopyIsRemovedByTheNextCallAndALiveHostsStays) {
  const pid_t killed = StartHostStoppedInThePicker();
  const auto killedCopies = CopiesOf(killed);
  ASSERT_EQ(killedCopies.size(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(killedCopies[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);  // the document is for its owner alone
  EXPECT_EQ(Read(killedCopies[0]), kCte + "\r\n");
  Kill(killed);
  ASSERT_TRUE(fs::exists(killedCopies[0]));  // what a killed host leaves

  const pid_t running = StartHostStoppedInThePicker();
  const auto runningCopies = CopiesOf(running);
  ASSERT_EQ(runningCopies.size(), 1u);

  // A copy named after this very process id but another start time is a
  // dead host's whose id came round again; the host's own files are not ours.
  const std::string mark = cte::OwnerMark();  // "<pid>-<start>-"
  const size_t dash = mark.find('-');
  const std::string start = mark.substr(dash + 1, mark.size() - dash - 2);
  const std::string reused = host.file("cte~#polvenir#" + std::to_string(::getpid()) + "-" +
                                       std::to_string(std::stoull(start) + 1) + "-Ab12Cd.xml");
  testpki::WriteFile(reused, kCte);
  // The host's own files: names people give, the untagged form the copies
  // once had, and names near the form of a copy (a dead process's id in
  // them). Only what the library writes is taken.
  const std::string k = std::to_string(killed), tagged = "cte~#polvenir#";
  const std::vector<std::string> hostsOwn = {
      host.file("cte~.xml"),                 host.file("cte~notas.xml"),           host.file("cte~2024-05.xml"),
      host.file("cte~2024-10-filial.xml"),   host.file("cte~2023-12-vendas.xml"),  host.file("cte~2024-1-backup.xml"),
      host.file("cte~" + k + "-1-Ab12Cd.xml"), host.file("cte~#polvenir#.xml"),
      host.file(tagged + k + "-05.xml"),     host.file(tagged + k + ".xml"),       host.file(tagged + k + "-1-Ab12Cd.txt"),
      host.file(tagged + k + "-1-Ab12C.xml"), host.file(tagged + k + "-1-Ab12Cde.xml"),
      host.file(tagged + k + "-1-Ab_2Cd.xml"), host.file(tagged + k + "-01-Ab12Cd.xml"),
      host.file(tagged + "0" + k + "-1-Ab12Cd.xml"), host.file(tagged + k + "-1-Ab12Cd.xml.bak"),
      host.file("cte~#Polvenir#" + k + "-1-Ab12Cd.xml"), host.file("cte~polvenir#" + k + "-1-Ab12Cd.xml"),
      host.file("cte~#polvenir" + k + "-1-Ab12Cd.xml"), host.file("cte#polvenir#" + k + "-1-Ab12Cd.xml")};
  for (const auto& f : hostsOwn) testpki::WriteFile(f, "do programa");
  // A host in another PID namespace: its mark names no process here (the
  // killed one's id), but it holds its copy.
  const std::string held = host.file(tagged + k + "-1-Hd34Ef.xml");
  testpki::WriteFile(held, kCte);
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  SignCancelled();
  EXPECT_FALSE(fs::exists(killedCopies[0]));
  EXPECT_FALSE(fs::exists(reused));
  EXPECT_TRUE(fs::exists(runningCopies[0]));
  EXPECT_EQ(Read(runningCopies[0]), kCte + "\r\n");
  for (const auto& f : hostsOwn) EXPECT_EQ(Read(f), "do programa") << f;
  EXPECT_TRUE(fs::exists(held));

  Kill(running);
  ::close(holder);
  SignCancelled();
  EXPECT_FALSE(fs::exists(runningCopies[0]));
  EXPECT_FALSE(fs::exists(held));
}

}  // namespace
