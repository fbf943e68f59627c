// fncAssinarXML_ as a host meets it: a C program loads libpolvenir.so by
// path and signs files in place, with the remembered certificate of a real
// store. What reaches the disk is checked with xmlsec1 and the file system:
// links, modes and read-only files, documents in other encodings, and paths
// given as UTF-8 or Windows-1252.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shared_folders.h"
#include "tests/support/special_files.h"
#include "tests/support/test_pki.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A CT-e whose text is given as UTF-8, declared with `declaration`.
std::string Cte(const std::string& declaration, const std::string& text) {
  return declaration + "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"3.00\" "
         "Id=\"CTe35261211222333000181570010000001231123456788\"><ide><cUF>35</cUF></ide><compl>"
         "<ObsCont xCampo=\"" + text + "\"><xTexto>" + text + "</xTexto></ObsCont></compl></infCte></CTe>";
}

std::string Convert(const std::string& utf8, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  std::string out(utf8.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<size_t>(-1)) << to;
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

class SignHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ca = new testpki::Identity(testpki::MakeCA());
    signer = new testpki::Identity(testpki::Issue(*ca, {}));
  }
  static void TearDownTestSuite() {
    delete signer;
    delete ca;
  }

  void SetUp() override {
    // The host program in a folder of its own, beside the remembered
    // certificate: the library looks for it beside the running program.
    host = hostDir.file("sign_host");
    fs::copy_file(SIGN_HOST, host);
    // The library beside it too: a host run as another user cannot reach a
    // build tree inside a folder closed to others (root's home is 0700).
    library = hostDir.file("libpolvenir.so");
    fs::copy_file(POLVENIR_SO, library);
    testpki::WriteFile(hostDir.file("DefCertificado.res"), "0\r\n", 0644);
    testpki::WriteFile(store.file("empresa.pem"), testpki::CertPem(signer->cert) + testpki::KeyPem(signer->key));
    testpki::WriteFile(docs.file("ca.pem"), testpki::CertPem(ca->cert), 0644);
  }

  // Runs the host (or `program`) on the library and `args`, as the user
  // setpriv's options `as` make it, else as this one; its output lines.
  std::vector<std::string> Run(const std::vector<std::string>& args, const std::string& as = "",
                               const std::string& program = "") {
    // A host without a display: a window the library would open cannot
    // keep the call waiting.
    std::string cmd = (as.empty() ? "" : "setpriv " + as + " env -u XDG_RUNTIME_DIR ") +
                      "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY CTE_CERT_STORE='" + store.path() + "' '" +
                      (program.empty() ? host : program) + "' '" + library + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    std::vector<std::string> lines;
    cte::testing::Watchdog watchdog(cmd, std::chrono::seconds(60));
    FILE* out = popen(cmd.c_str(), "r");
    char line[256];
    while (out && fgets(line, sizeof line, out)) {
      std::string l(line);
      if (!l.empty() && l.back() == '\n') l.pop_back();
      lines.push_back(l);
    }
    EXPECT_EQ(out ? pclose(out) : -1, 0) << cmd;
    return lines;
  }
  // The one result line of signing one file in place, as `as` makes the host.
  std::string Sign(const std::string& path, const std::string& as = "") {
    auto lines = Run({path}, as);
    return lines.size() == 3 ? lines[2] : "no result";
  }

  // A folder that keeps ACLs and user attributes: the documents' folder,
  // else one in /var/tmp where the system's temporary folder keeps none
  // (tmpfs keeps user attributes only from Linux 6.6 on). Not in the build
  // tree: the other users the tests run as may not reach a clone's folder.
  std::string AttributesFolder() {
    const std::string probe = docs.file("probe");
    testpki::WriteFile(probe, "");
    const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0 &&
                      std::system(("setfacl -m u:1001:r '" + probe + "' 2>/dev/null").c_str()) == 0;
    fs::remove(probe);
    if (kept) return docs.path();
    onDisk = "/var/tmp/sign_host_acl_" + std::to_string(::getpid());
    fs::remove_all(onDisk);
    fs::create_directories(onDisk);
    fs::permissions(onDisk, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    return onDisk;
  }
  void TearDown() override {
    if (!onDisk.empty()) fs::remove_all(onDisk);
  }

  bool Verifies(const std::string& path) {
    std::string cmd = "xmlsec1 --verify --trusted-pem '" + docs.file("ca.pem") +
                      "' --id-attr:Id http://www.portalfiscal.inf.br/cte:infCte '" + path + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  static inline testpki::Identity* ca = nullptr;
  static inline testpki::Identity* signer = nullptr;
  testpki::TempDir hostDir, store, docs;
  std::string library;
  std::string host, onDisk;
};

// What a command prints.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  char buf[4096];
  for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(p ? ::pclose(p) : -1, 0) << command;
  return out;
}

constexpr const char* kSigned = "hr=00000000 ret=0";
constexpr const char* kFailed = "hr=00000000 ret=-1";
const std::string kUtf8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

TEST_F(SignHost, BothSigningExportsAreFoundByName) {
  auto lines = Run({});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "fncAssinarXML_ found");
  EXPECT_EQ(lines[1], "fncAssinarXML found");
}

TEST_F(SignHost, LinkModeAndReadOnlyFileKept) {
  std::string doc = Cte(kUtf8Decl, "S\xC3\xA3o Paulo");

  // Through a symbolic link: the file it names is signed, the link stays.
  fs::create_directory(docs.file("real"));
  std::string target = docs.file("real/cte.xml");
  testpki::WriteFile(target, doc, 0644);
  std::string link = docs.file("link.xml");
  fs::create_symlink("real/cte.xml", link);
  EXPECT_EQ(Sign(link), kSigned);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real/cte.xml");
  EXPECT_NE(Read(target).find("<Signature "), std::string::npos);
  EXPECT_TRUE(Verifies(target));
  EXPECT_EQ(fs::directory_iterator(docs.file("real"))->path(), target);  // nothing left beside it

  // A file open to its owner only stays so.
  std::string priv = docs.file("private.xml");
  testpki::WriteFile(priv, doc, 0600);
  EXPECT_EQ(Sign(priv), kSigned);
  EXPECT_EQ(Mode(priv), 0600u);
  EXPECT_TRUE(Verifies(priv));

  // A read-only file is refused and keeps its bytes and its mode, even for
  // root.
  std::string ro = docs.file("readonly.xml");
  testpki::WriteFile(ro, doc, 0444);
  EXPECT_EQ(Sign(ro), kFailed);
  EXPECT_EQ(Read(ro), doc);
  EXPECT_EQ(Mode(ro), 0444u);
}

TEST_F(SignHost, DocumentsReadInTheirDeclaredEncoding) {
  // "São Paulo – 10 €": the dash and the euro sign are where Windows-1252
  // and ISO-8859-1 differ.
  const std::string text = "S\xC3\xA3o Paulo \xE2\x80\x93 10 \xE2\x82\xAC";
  const std::string latin = "S\xC3\xA3o Paulo, a\xC3\xA7\xC3\xA3o";
  struct Case { const char* why; std::string bytes; std::string utf8; } cases[] = {
      {"windows-1252", Convert(Cte("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", text), "WINDOWS-1252"), text},
      {"ISO-8859-1", Convert(Cte("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", latin), "ISO-8859-1"), latin},
      {"UTF-16 with a byte-order mark", Convert("\xEF\xBB\xBF" + Cte("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", text),
                                                "UTF-16LE"), text},
      {"UTF-8 without declaration", Cte("", text), text},
  };
  for (const auto& c : cases) {
    std::string path = docs.file("doc.xml");
    testpki::WriteFile(path, c.bytes, 0644);
    ASSERT_EQ(Sign(path), kSigned) << c.why;
    EXPECT_TRUE(Verifies(path)) << c.why;
    // Written back as UTF-8 with its declaration; the characters are those
    // of the document, in the attribute as in the text.
    std::string out = Read(path);
    EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><CTe ", 0), 0u) << c.why;
    EXPECT_NE(out.find("<ObsCont xCampo=\"" + c.utf8 + "\"><xTexto>" + c.utf8 + "</xTexto>"), std::string::npos)
        << c.why << ": " << out.substr(0, 400);
  }
}

TEST_F(SignHost, PathGivenAsUtf8OrWindows1252) {
  std::string doc = Cte(kUtf8Decl, "S\xC3\xA3o Paulo");
  std::string path = docs.file("a\xC3\xA7\xC3\xA3o.xml");  // the name on disk, UTF-8
  for (const std::string& given : {path, docs.file("a\xE7\xE3o.xml")}) {
    testpki::WriteFile(path, doc, 0644);
    EXPECT_EQ(Sign(given), kSigned) << given;
    EXPECT_TRUE(Verifies(path)) << given;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(docs.path()), fs::directory_iterator()), 2);  // ca.pem and it
}

// A document with an ACL (a named user, a named group, a mask wider than
// the owning group's rights) and a user attribute, signed in place, keeps
// both: the named user keeps its access and the group gains nothing.
TEST_F(SignHost, AclAndUserAttributeKept) {
  const std::string folder = AttributesFolder();
  const std::string doc = folder + "/cte.xml";
  testpki::WriteFile(doc, Cte(kUtf8Decl, "S\xC3\xA3o Paulo"), 0640);
  ASSERT_EQ(std::system(("setfacl -m u:1001:rw,g:1002:r,m:rw- '" + doc + "'").c_str()), 0);
  ASSERT_EQ(::setxattr(doc.c_str(), "user.origem", "Mirendal", 8, 0), 0);
  const std::string acl = Output("getfacl -n -p '" + doc + "'");
  const std::string attributes = Output("getfattr -d -m '^user\\.' --absolute-names '" + doc + "'");
  ASSERT_NE(attributes.find("user.origem=\"Mirendal\""), std::string::npos) << attributes;

  EXPECT_EQ(Sign(doc), kSigned);
  EXPECT_TRUE(Verifies(doc));
  EXPECT_EQ(Output("getfacl -n -p '" + doc + "'"), acl);
  EXPECT_NE(acl.find("\nuser:1001:rw-\n"), std::string::npos) << acl;
  EXPECT_NE(acl.find("\ngroup::r--\n"), std::string::npos) << acl;
  EXPECT_EQ(Output("getfattr -d -m '^user\\.' --absolute-names '" + doc + "'"), attributes);
  EXPECT_EQ(Mode(doc), 0660u);  // the mask's bits, as before
}

// A colleague's document that the signer may write (through a named ACL
// entry, or the group bits in a set-group-id folder), and the signer's own
// document with a second hard link, signed in place by a host running as the
// signer, stay what they were: the owner's, of their group, with their mode,
// ACL and attributes, one file under every name. The owner reads the signed
// document, and it verifies.
TEST_F(SignHost, AColleaguesDocumentSignedInPlaceStaysHers) {
  if (::geteuid() != 0) GTEST_SKIP() << "signing as another user needs root";
  // The signer, 1003, reaches the host, its certificate and the documents.
  ASSERT_EQ(::chmod(hostDir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(docs.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown(store.path().c_str(), 1003, 1003), 0);
  ASSERT_EQ(::chown(store.file("empresa.pem").c_str(), 1003, 1003), 0);
  cte::testing::SharedFolders folders;
  ASSERT_TRUE(cte::testing::MakeSharedFolders(AttributesFolder(), folders));
  const std::string shared = folders.open, setGid = folders.setGroupId;
  const struct Case {
    const char* why;
    std::string folder;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* acl;     // setfacl's entries, or ""
    const char* signer;  // setpriv's options
    bool secondLink;
  } cases[] = {
      {"a colleague's, written through a named ACL entry", shared, 1001, 1001, 0600, "u:1003:rw",
       "--reuid=1003 --regid=1003 --clear-groups", false},
      {"a colleague's, written through the group bits in a set-group-id folder", setGid, 1001, 1002, 0660, "",
       "--reuid=1003 --regid=1003 --groups=1002", false},
      {"the signer's own, with a second hard link", shared, 1003, 1003, 0644, "",
       "--reuid=1003 --regid=1003 --clear-groups", true},
  };
  for (const auto& c : cases) {
    const std::string doc = c.folder + "/cte.xml", link = c.folder + "/outro.xml";
    testpki::WriteFile(doc, Cte(kUtf8Decl, "S\xC3\xA3o Paulo"), c.mode);
    ASSERT_EQ(::chown(doc.c_str(), c.owner, c.group), 0);
    if (*c.acl) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.acl) + " '" + doc + "'").c_str()), 0);
    }
    ASSERT_EQ(::setxattr(doc.c_str(), "user.origem", "Mirendal", 8, 0), 0);
    if (c.secondLink) fs::create_hard_link(doc, link);
    struct stat before {};
    ASSERT_EQ(::stat(doc.c_str(), &before), 0);
    const std::string acl = Output("getfacl -n -p '" + doc + "'");
    const std::string attributes = Output("getfattr -d -m '^user\\.' --absolute-names '" + doc + "'");

    EXPECT_EQ(Sign(doc, c.signer), kSigned) << c.why;
    EXPECT_TRUE(Verifies(doc)) << c.why;
    struct stat after {};
    ASSERT_EQ(::stat(doc.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, c.owner) << c.why;
    EXPECT_EQ(after.st_gid, c.group) << c.why;
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << c.why;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.why;
    EXPECT_EQ(Output("getfacl -n -p '" + doc + "'"), acl) << c.why;
    EXPECT_EQ(Output("getfattr -d -m '^user\\.' --absolute-names '" + doc + "'"), attributes) << c.why;
    EXPECT_EQ(Output("setpriv --reuid=" + std::to_string(c.owner) + " --regid=" + std::to_string(c.group) +
                     " --clear-groups cat '" + doc + "'"),
              Read(doc))
        << c.why << ": its owner cannot read it";
    if (c.secondLink) {
      EXPECT_TRUE(Verifies(link)) << c.why;
    }
    std::vector<std::string> left;  // no copy of the document left beside it
    for (const auto& e : fs::directory_iterator(c.folder))
      if (e.path() != setGid) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> names = {"cte.xml", "outro.xml"};
    EXPECT_EQ(left, std::vector<std::string>(names.begin(), names.begin() + (c.secondLink ? 2 : 1))) << c.why;
    fs::remove(doc);
    fs::remove(link);
  }
}

// Names people give that look like the library's files survive a signing
// beside them, from memory (beside the host) and in place (beside the
// document), while what an ended host or writer of the library left goes.
TEST_F(SignHost, PeoplesLookAlikeNamesSurviveASigning) {
  const std::string stringsHost = hostDir.file("strings_host");
  fs::copy_file(STRINGS_HOST, stringsHost);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string ended = std::to_string(child) + "-1-";  // the owner mark of a process that has ended
  const std::vector<std::string> peoples = {hostDir.file("cte~2024-10-filial.xml"),
                                            hostDir.file("cte~2023-12-vendas.xml"),
                                            hostDir.file("cte~2024-1-backup.xml"),
                                            hostDir.file("cte~" + ended + "Ab12Cd.xml"),
                                            docs.file(".notes.~2024-5-1.tmp"),
                                            docs.file(".cte.xml.~" + ended + "0.tmp")};
  for (const auto& f : peoples) testpki::WriteFile(f, "da pessoa");
  const std::string endedCopy = hostDir.file("cte~#polvenir#" + ended + "Ab12Cd.xml");
  const std::string endedStandIn = docs.file(".cte.xml.~#cte#" + ended + "0.tmp");
  testpki::WriteFile(endedCopy, "deixado");
  testpki::WriteFile(endedStandIn, "deixado");
  const std::string doc = docs.file("cte.xml"), go = docs.file("go");
  testpki::WriteFile(doc, Cte(kUtf8Decl, "S\xC3\xA3o Paulo"), 0644);
  testpki::WriteFile(go, "");

  EXPECT_EQ(Run({doc, "1", go, docs.file("assinado.xml")}, "", stringsHost),
            (std::vector<std::string>{"ready", "signed 1 of 1"}));
  EXPECT_EQ(Sign(doc), kSigned);
  EXPECT_TRUE(Verifies(doc));
  for (const auto& f : peoples) EXPECT_EQ(Read(f), "da pessoa") << f;
  EXPECT_FALSE(fs::exists(endedCopy));
  EXPECT_FALSE(fs::exists(endedStandIn));
}

// Two hosts in PID namespaces of their own, as in two containers, sharing
// the program folder: each is process 1 there, with its own /proc, so
// neither can tell from the other's owner mark whether it lives. Both sign
// from memory 100 times at once; no call fails (a copy taken from a live
// host would fail its call), nothing is left behind, and the host's own
// file that only looks like a copy stays.
TEST_F(SignHost, HostsInSeparatePidNamespacesKeepEachOthersCopies) {
  constexpr int kCalls = 100;
  const std::string stringsHost = hostDir.file("strings_host");
  fs::copy_file(STRINGS_HOST, stringsHost);
  const std::string hostsOwn = hostDir.file("cte~2024-05.xml");
  testpki::WriteFile(hostsOwn, "do programa");
  const std::string doc = docs.file("cte.xml");
  testpki::WriteFile(doc, Cte(kUtf8Decl, "S\xC3\xA3o Paulo"), 0644);
  const std::string go = docs.file("go");

  std::vector<pid_t> started;
  struct Reaper {
    std::vector<pid_t>& pids;
    ~Reaper() {
      for (pid_t pid : pids) {  // unshare's --kill-child takes the host along
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } reaper{started};
  auto start = [&](const std::string& name) {
    std::vector<std::string> args = {"unshare"};
    if (::geteuid() != 0) args.insert(args.end(), {"--user", "--map-root-user"});
    for (std::string a : {"--pid", "--fork", "--mount-proc", "--kill-child", "env", "-u", "QT_QPA_PLATFORM", "-u",
                          "DISPLAY", "-u", "WAYLAND_DISPLAY"})
      args.push_back(a);
    args.insert(args.end(), {"CTE_CERT_STORE=" + store.path(), stringsHost, library, doc,
                             std::to_string(kCalls), go, docs.file(name + ".xml")});
    const std::string out = docs.file(name + ".out");
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(127);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    started.push_back(pid);
    // Ready before the next one starts: the two start at different times,
    // so their owner marks differ.
    cte::testing::Watchdog watchdog("host " + name + " in its PID namespace getting ready");
    while (Read(out).find("ready\n") == std::string::npos) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(started, pid);
        return Read(out);
      }
      ::usleep(2000);
    }
    ::usleep(20000);
    return std::string();
  };
  for (const char* name : {"a", "b"}) {
    const std::string ended = start(name);
    if (!ended.empty() && ::geteuid() != 0) GTEST_SKIP() << "no PID namespace for this user: " << ended;
    ASSERT_TRUE(ended.empty()) << "host " << name << " ended before signing: " << ended;
  }
  testpki::WriteFile(go, "");
  {
    cte::testing::Watchdog watchdog("two hosts signing in PID namespaces of their own", std::chrono::seconds(120));
    for (pid_t pid : started) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    started.clear();
  }
  for (const char* name : {"a", "b"}) {
    EXPECT_EQ(Read(docs.file(std::string(name) + ".out")),
              "ready\nsigned " + std::to_string(kCalls) + " of " + std::to_string(kCalls) + "\n")
        << "host " << name;
    EXPECT_TRUE(Verifies(docs.file(std::string(name) + ".xml"))) << "host " << name;
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(hostDir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"DefCertificado.res", "cte~2024-05.xml", "libpolvenir.so", "sign_host",
                                              "strings_host"}));
  EXPECT_EQ(Read(hostsOwn), "do programa");
}

// A host without a screen, or whose Qt draws for nobody, gets no window:
// each text a box would show reaches its standard error instead, one line
// under the library's name, and each call fails as before.
TEST_F(SignHost, WithoutAScreenEveryRefusalReachesStandardError) {
  const std::string listHost = hostDir.file("list_host");
  fs::copy_file(LIST_HOST, listHost);
  const std::string ns = "xmlns=\"http://www.portalfiscal.inf.br/cte\"";
  const std::string emptyId = docs.file("id-vazio.xml"), idElsewhere = docs.file("id-fora.xml"),
                    broken = docs.file("quebrado.xml");
  testpki::WriteFile(emptyId, "<CTe " + ns + "><infCte versao=\"3.00\" Id=\"\"><ide/></infCte></CTe>", 0644);
  testpki::WriteFile(idElsewhere, "<eventoCTe " + ns + "><infEvento><tpAmb Id=\"ID1\">2</tpAmb></infEvento></eventoCTe>",
                     0644);
  testpki::WriteFile(broken, "<CTe>\n<infCte Id=\"CTe1\"><ide></infCte></CTe>", 0644);
  const std::string again = " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no "
                            "sistema emissor e assine o novo arquivo.";
  const std::vector<std::string> told = {
      "libpolvenir: Error: O documento recebido para assinatura tem mais de 64 MiB, muito além de qualquer CT-e, e "
      "não foi assinado. Verifique se o programa passou o documento certo.",
      "libpolvenir: Error: O atributo Id do grupo <infCte> está vazio; a assinatura aponta para o grupo pelo Id (em "
      "um CT-e, \"CTe\" seguido da chave de acesso), e sem ele não teria para onde apontar." + again,
      "libpolvenir: Error: O grupo <infEvento> não tem o atributo Id, pelo qual a assinatura aponta para ele (em um "
      "CT-e, \"CTe\" seguido da chave de acesso); o Id que o arquivo traz, no elemento <tpAmb>, faria a assinatura "
      "apontar para outro elemento." + again,
      // The parser's text keeps its lines, joined on one.
      "libpolvenir: Error: O arquivo não é um XML bem formado: a marca de fim </infCte> não fecha o elemento <ide>, "
      "aberto na linha 2. Verifique se é o arquivo certo ou gere-o novamente. | Line: 2 | "
      "<infCte Id=\"CTe1\"><ide></infCte></CTe>",
  };
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  for (const std::string platform : {"", "offscreen", "minimal"}) {
    const std::string err = docs.file("stderr.txt");
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                            (platform.empty() ? "-u QT_QPA_PLATFORM" : "QT_QPA_PLATFORM=" + platform) +
                            " CTE_CERT_STORE='" + store.path() + "' ";
    std::string out;
    {
      cte::testing::Watchdog watchdog("hosts without a screen, QT_QPA_PLATFORM=" + platform, std::chrono::seconds(60));
      out = Output(env + "'" + listHost + "' '" + library + "' 100 2>'" + err + "'");
      out += Output(env + "'" + host + "' '" + library + "' '" + emptyId + "' '" + idElsewhere + "' '" + broken +
                    "' 2>>'" + err + "'");
    }
    EXPECT_EQ(lines(out), (std::vector<std::string>{"hr=00000000 -1  Erro durante assinatura da CTe",
                                                    "fncAssinarXML_ found", "fncAssinarXML found", kFailed, kFailed,
                                                    kFailed}))
        << platform;
    EXPECT_EQ(lines(Read(err)), told) << platform;
  }
}

// A store of the signing certificate owned by `uid` alone, as the store asks
// of each user; the test's own for root.
std::string StoreOf(uid_t uid, const std::string& docs, const std::string& rootsStore) {
  if (uid == 0) return rootsStore;
  const std::string folder = docs + "/store-" + std::to_string(uid);
  fs::create_directories(folder);
  fs::copy_file(rootsStore + "/empresa.pem", folder + "/empresa.pem", fs::copy_options::overwrite_existing);
  EXPECT_EQ(::chown(folder.c_str(), uid, uid), 0);
  EXPECT_EQ(::chown((folder + "/empresa.pem").c_str(), uid, uid), 0);
  EXPECT_EQ(::chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(::chmod((folder + "/empresa.pem").c_str(), 0600), 0);
  return folder;
}

// The host signing `doc` as `uid` (setpriv's options `as`), from its own
// store, as a shell command.
std::string SignCommand(const std::string& as, const std::string& store, const std::string& host,
                        const std::string& library, const std::string& doc) {
  return (as.empty() ? "" : "setpriv " + as + " env -u XDG_RUNTIME_DIR ") +
         "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY CTE_CERT_STORE='" + store + "' '" + host + "' '" +
         library + "' '" + doc + "'";
}

// A read of the document that the library refuses ends the signing with
// its reason on the host's standard error, one line, and the file as it
// was: a path that names no file, and a document whose last write through
// its other name was killed half-way, its copy of the original then moved
// away, so that nothing proves what it held.
TEST_F(SignHost, ARefusedReadIsToldOnStandardError) {
  const std::string folder = AttributesFolder();
  const std::string missing = folder + "/nenhum.xml", doc = folder + "/cte.xml", other = folder + "/outro-nome.xml";
  const std::string original = Cte(kUtf8Decl, "S\xC3\xA3o Paulo");
  testpki::WriteFile(doc, original, 0644);
  fs::create_hard_link(doc, other);
  // Killed by the file size limit while it writes the longer signed text
  // over the file in place (a file with two names is written in place).
  const std::string limit = std::to_string(original.size() + 100);
  const std::string kill = "prlimit --fsize=" + limit + ":" + limit + " --core=0:0 " +
                           SignCommand("", store.path(), host, library, other) + " >/dev/null 2>&1";
  {
    cte::testing::Watchdog watchdog(kill, std::chrono::seconds(60));
    EXPECT_NE(std::system(kill.c_str()), 0);
  }
  ASSERT_TRUE(fs::exists(other + ".original")) << "the signer was not killed in its write";
  fs::rename(other + ".original", folder + "/guardado");
  const std::string torn = Read(doc);
  ASSERT_NE(torn, original);

  const struct Case {
    std::string path;
    const char* why;
  } cases[] = {{missing, "o arquivo ou a sua pasta não existe. "}, {doc, "uma gravação sobre ele foi interrompida"}};
  for (const Case& c : cases) {
    const std::string& path = c.path;
    SCOPED_TRACE(path);
    const std::string err = docs.file("stderr.txt");
    std::string out;
    {
      cte::testing::Watchdog watchdog("a refused read", std::chrono::seconds(60));
      out = Output(SignCommand("", store.path(), host, library, path) + " 2>'" + err + "'");
    }
    EXPECT_EQ(out, std::string("fncAssinarXML_ found\nfncAssinarXML found\n") + kFailed + "\n");
    const std::string told = Read(err);
    const std::string says = "libpolvenir: Error: Não foi possível ler o arquivo \"" + path + "\": ";
    EXPECT_EQ(told.substr(0, says.size()), says) << told;
    EXPECT_NE(told.find(c.why, says.size()), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  }
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(Read(doc), torn);
}

// A signed document the signer may not write is not saved, and the clerk
// reads why on the host's standard error: a colleague's file she may only
// read, and her own file in a folder she may not write.
TEST_F(SignHost, ADocumentThatCannotBeWrittenIsToldOnStandardError) {
  if (::geteuid() != 0) GTEST_SKIP() << "signing as another user needs root";
  ASSERT_EQ(::chmod(hostDir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(docs.path().c_str(), 0755), 0);
  const std::string as = "--reuid=1001 --regid=1001 --clear-groups";
  const std::string userStore = StoreOf(1001, docs.path(), store.path());
  const std::string original = Cte(kUtf8Decl, "S\xC3\xA3o Paulo");
  struct Case {
    const char* what;
    uid_t owner;
  } cases[] = {{"a colleague's file, read only to her", 0}, {"her own file, in a folder she may not write", 1001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string doc = docs.file("cte-" + std::to_string(c.owner) + ".xml");
    testpki::WriteFile(doc, original, 0644);
    ASSERT_EQ(::chown(doc.c_str(), c.owner, c.owner), 0);
    const std::string err = docs.file("stderr.txt");
    std::string out;
    {
      cte::testing::Watchdog watchdog(c.what, std::chrono::seconds(60));
      out = Output(SignCommand(as, userStore, host, library, doc) + " 2>'" + err + "'");
    }
    EXPECT_EQ(out, std::string("fncAssinarXML_ found\nfncAssinarXML found\n") + kFailed + "\n");
    const std::string told = Read(err);
    const std::string says = "libpolvenir: Error: Não foi possível gravar o arquivo \"" + doc + "\": ";
    EXPECT_EQ(told.substr(0, says.size()), says) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_EQ(Read(doc), original);
  }
}

// Hosts run as several users sign one colleague's document at once (in
// place, by rename, and both): each call signs, and the document is left
// whole, signed at least once and at most once per signer (each signs the
// whole document it read), with nothing beside it.
TEST_F(SignHost, SignersAtOnceOverOneDocumentLeaveItWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "signing as other users needs root";
  ASSERT_EQ(::chmod(hostDir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(docs.path().c_str(), 0755), 0);
  cte::testing::SharedFolders folders;
  ASSERT_TRUE(cte::testing::MakeSharedFolders(AttributesFolder(), folders));
  const std::string doc = folders.open + "/cte.xml";
  struct Signer {
    uid_t uid;
    std::string as;  // setpriv's options
  };
  const Signer owner{1001, "--reuid=1001 --regid=1001 --clear-groups"},  // by rename
      byAcl{1003, "--reuid=1003 --regid=1003 --clear-groups"},            // in place
      byGroup{1002, "--reuid=1002 --regid=1002 --groups=1002"},           // in place
      root{0, ""};                                                         // by rename
  const struct Case {
    const char* why;
    std::vector<Signer> signers;
  } cases[] = {
      {"two colleagues in place", {byAcl, byGroup}},
      {"the owner by rename and a colleague in place", {owner, byAcl}},
      {"four, by rename and in place", {owner, byAcl, byGroup, root}},
  };
  const std::string original = Cte(kUtf8Decl, "S\xC3\xA3o Paulo " + std::string(3000, 'x'));
  for (const auto& c : cases)
    for (int round = 0; round < 5; ++round) {
      const std::string where = std::string(c.why) + ", round " + std::to_string(round);
      testpki::WriteFile(doc, original, 0660);
      ASSERT_EQ(::chown(doc.c_str(), 1001, 1002), 0);
      ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
      std::string all;
      for (size_t i = 0; i < c.signers.size(); ++i)
        all += SignCommand(c.signers[i].as, StoreOf(c.signers[i].uid, docs.path(), store.path()), host, library,
                           doc) +
               " > '" + docs.file("out" + std::to_string(i)) + "' 2>&1 & ";
      {
        cte::testing::Watchdog watchdog(where, std::chrono::seconds(60));
        ASSERT_EQ(std::system((all + "wait").c_str()), 0) << where;
      }
      for (size_t i = 0; i < c.signers.size(); ++i) {
        const std::string out = Read(docs.file("out" + std::to_string(i)));
        EXPECT_NE(out.find(kSigned), std::string::npos) << where << ": signer " << i << ": " << out;
      }
      const std::string now = Read(doc);
      EXPECT_EQ(now.find('\0'), std::string::npos) << where;
      EXPECT_TRUE(Verifies(doc)) << where << ": " << now.size() << " bytes";
      size_t signatures = 0;
      for (size_t at = now.find("<Signature "); at != std::string::npos; at = now.find("<Signature ", at + 1))
        ++signatures;
      EXPECT_TRUE(signatures >= 1 && signatures <= c.signers.size()) << where << ": " << signatures << " signatures";
      std::vector<std::string> left;
      for (const auto& e : fs::directory_iterator(folders.open))
        if (e.path() != folders.setGroupId) left.push_back(e.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{"cte.xml"}) << where;
      struct stat st {};
      ASSERT_EQ(::stat(doc.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 1001u) << where;
      EXPECT_EQ(st.st_mode & 07777, 0660u) << where;
      if (::testing::Test::HasFailure()) return;
    }
}

// A colleague's host killed while it writes the signed document over the
// owner's (by the file size limit, past the original's size) leaves the
// whole original in a copy the owner reads; the owner's next signing puts
// it back and signs it, and leaves no copy.
TEST_F(SignHost, ASignerKilledInItsWriteIsSettledByTheOwnersNextSigning) {
  if (::geteuid() != 0) GTEST_SKIP() << "signing as other users needs root";
  ASSERT_EQ(::chmod(hostDir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(docs.path().c_str(), 0755), 0);
  cte::testing::SharedFolders folders;
  ASSERT_TRUE(cte::testing::MakeSharedFolders(AttributesFolder(), folders));
  const std::string doc = folders.open + "/cte.xml", copy = doc + ".original";
  const std::string original = Cte(kUtf8Decl, "S\xC3\xA3o Paulo");
  testpki::WriteFile(doc, original, 0640);
  ASSERT_EQ(::chown(doc.c_str(), 1001, 1001), 0);
  ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + doc + "'").c_str()), 0);
  const std::string limit = std::to_string(original.size() + 100);
  const std::string cmd = "prlimit --fsize=" + limit + ":" + limit + " --core=0:0 " +
                          SignCommand("--reuid=1003 --regid=1003 --clear-groups", StoreOf(1003, docs.path(), store.path()),
                                      host, library, doc) +
                          " >/dev/null 2>&1";
  {
    cte::testing::Watchdog watchdog(cmd, std::chrono::seconds(60));
    EXPECT_NE(std::system(cmd.c_str()), 0);  // killed
  }
  ASSERT_TRUE(fs::exists(copy)) << "the signer was not killed in its write";
  EXPECT_NE(Read(doc), original);
  EXPECT_EQ(Output("setpriv --reuid=1001 --regid=1001 --clear-groups cat '" + copy + "'"), original)
      << "the owner cannot read the whole original";

  const std::string ownersStore = StoreOf(1001, docs.path(), store.path());
  std::vector<std::string> lines;
  {
    cte::testing::Watchdog watchdog("the owner's signing", std::chrono::seconds(60));
    FILE* out = ::popen(SignCommand("--reuid=1001 --regid=1001 --clear-groups", ownersStore, host, library, doc).c_str(), "r");
    char line[256];
    while (out && std::fgets(line, sizeof line, out)) lines.push_back(line);
    if (out) ::pclose(out);
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], std::string(kSigned) + "\n");
  EXPECT_TRUE(Verifies(doc));
  const std::string now = Read(doc);
  EXPECT_EQ(now.find("<Signature "), now.rfind("<Signature ")) << "signed over a torn document";
  EXPECT_NE(now.find("S\xC3\xA3o Paulo"), std::string::npos);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_LT(::getxattr(doc.c_str(), "user.cte.journal", nullptr, 0), 0);
}

}  // namespace
