// The file exports: the message read from a file, the answer written as
// UTF-8 behind a byte-order mark (a whole exchange too), error texts written
// as they are, the -1 and -3 results with no output file left behind (an
// input that is not a regular file refused at once), an output that names
// the input file itself, an output that is a device, a FIFO or a socket,
// and an answer cut short.
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <vector>

#include "gundabel.h"
#include "common/files/regular_file.h"
#include "common/text/quoted_text.h"
#include "platform/boundary.h"
#include "tests/support/entry_look.h"
#include "tests/support/large_files.h"
#include "tests/support/special_files.h"
#include "tests/transmission/exchange_fixture.h"
#include "transmission/messages.h"

namespace gundabel::testing {
namespace {

namespace fs = std::filesystem;

class FileFunctions : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    folder = fs::temp_directory_path() / ("gundabel-files-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    input = (folder / "ped-sta.xml").string();
    output = (folder / "ret-sta.xml").string();
    Write(input, kStatusQuery);
  }
  void TearDown() override {
    fs::remove_all(folder);
    ExchangeTest::TearDown();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  }
  int32_t Status(int32_t uf = 35, int32_t tipo = 2) {
    return fncCteStatusServicoPath(input.c_str(), output.c_str(), uf, tipo, 0, "3.00", 0, 0);
  }

  fs::path folder;
  std::string input, output;
};

const std::string kBom = "\xEF\xBB\xBF";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

TEST_F(FileFunctions, AnswerIsWrittenAsUtf8BehindAByteOrderMark) {
  ASSERT_EQ(Status(), 0);
  // "Serviço em Operação" comes back as the UTF-8 bytes it was sent in
  EXPECT_EQ(Read(output), kBom + kDeclaration + StatusAnswerElement() + "\r\n");
  EXPECT_NE(Read(output).find("Servi\xC3\xA7o"), std::string::npos);
}

TEST_F(FileFunctions, EachServiceWritesItsAnswer) {
  using FileFn = decltype(&fncCteRecepcaoPath);
  struct Case {
    FileFn fn;
    const char* tag;
  } cases[] = {
      {fncCteRecepcaoPath, "retEnviCte"},         {fncCteCancelamentoPath, "retCancCTe"},
      {fncCteConsultaPath, "retConsSitCTe"},      {fncCteInutilizacaoPath, "retInutCTe"},
      {fncCteRetRecepcaoPath, "retConsReciCTe"},  {fncCteStatusServicoPath, "retConsStatServCte"},
      {fncCteRecepcaoEventoPath, "retEventoCTe"},
  };
  for (const auto& c : cases) {
    const std::string element = std::string("<") + c.tag + "><xMotivo>A&#231;&#227;o &amp; Ca&ccedil;a</xMotivo></" +
                                c.tag + ">";
    Answer("<r>" + element + "</r>");
    ASSERT_EQ(c.fn(input.c_str(), output.c_str(), 35, 2, 0, "3.00", 0, 0), 0) << c.tag;
    EXPECT_EQ(Read(output), kBom + kDeclaration + "<" + c.tag + "><xMotivo>A&#231;&#227;o & Ca\xC3\xA7" "a</xMotivo></" +
                                c.tag + ">\r\n")
        << c.tag;
  }
}

TEST_F(FileFunctions, MessageIsTheFileWithCrLfLines) {
  Write(input, kBom + "<consStatServCte>\n<tpAmb>2</tpAmb></consStatServCte>");
  ASSERT_EQ(Status(), 0);
  EXPECT_NE(server->Requests().at(0).body.find(
                "CteStatusServico\">" + kBom + "<consStatServCte>\r\n<tpAmb>2</tpAmb></consStatServCte>\r\n</cteDadosMsg>"),
            std::string::npos);
}

TEST_F(FileFunctions, ErrorTextIsWrittenAsItIs) {
  ASSERT_EQ(Status(26, 1), -2);
  EXPECT_EQ(Read(output), "-4 ERRO: Valor do par\xE2metro iUF desconhecido pela Gundabel.dll\r\n");

  Answer("", 404, "Not Found", "text/html");
  ASSERT_EQ(Status(), -2);
  EXPECT_EQ(Read(output), FailureText(std::string("Not Found (404) - '") + kStatusUrl + "'") + "\r\n");
}

// An answer framed by the end of the connection ends wherever the
// connection does. Cut inside its SOAP envelope, with a TLS close or
// without, it is a transmission failure and no answer is written; a whole
// envelope is an answer either way; an answer without an envelope comes back
// as it arrived. A cut that libcurl itself sees (a chunk missing) fails too.
TEST_F(FileFunctions, AnswerCutShortIsATransmissionFailure) {
  const std::string envelope = StatusAnswerEnvelope();
  const auto upTo = [&](const char* mark) { return envelope.substr(0, envelope.find(mark)); };
  const auto chunk = [](const std::string& bytes) {
    std::ostringstream s;
    s << std::hex << bytes.size() << "\r\n" << bytes << "\r\n";
    return s.str();
  };
  const std::string chunked = "Transfer-Encoding: chunked\r\n";
  enum Expect { kAnswer, kCut, kAsArrived, kTransportFailure };
  struct Case {
    const char* what;
    std::string body;  // as sent
    bool closeNotify;
    Expect expect;
    std::string headers = "";
    std::string received = "";  // the body once unchunked, when it differs
  } cases[] = {
      {"whole, TLS close", envelope, true, kAnswer},
      {"whole, no TLS close", envelope, false, kAnswer},
      {"cut in the answer element, no TLS close", upTo("7</cStat>"), false, kCut},  // ends "<cStat>10"
      {"cut after the answer element, no TLS close", upTo("</soap:Body>"), false, kCut},
      // The count of bytes received grouped in thousands.
      {"cut after blanks past a thousand bytes", upTo("</soap:Body>") + std::string(2000, ' '), false, kCut},
      {"cut, TLS close", upTo("7</cStat>"), true, kCut},
      {"cut in the envelope's name", envelope.substr(0, envelope.find("Envelope") + 3), false, kCut},
      {"cut just after the first \"<\"", envelope.substr(0, envelope.find("Envelope") - 5), false, kCut},
      {"no envelope, cut", "<retConsStatServCte><cStat>10", false, kAsArrived},
      {"chunked, whole", chunk(envelope) + "0\r\n\r\n", false, kAnswer, chunked, envelope},
      {"chunked, last chunk missing", chunk(envelope), false, kTransportFailure, chunked},
  };
  for (const auto& c : cases) {
    ScriptedReply reply;
    reply.mode = ScriptedReply::Mode::UntilClose;
    reply.headers = c.headers;
    reply.body = c.body;
    reply.closeNotify = c.closeNotify;
    server->Script(reply);
    const std::string received = c.received.empty() ? c.body : c.received;

    const std::string returned = fncCTeStatusServico(kStatusQuery, 35, 2, 0, "3.00", 0, 0);
    const std::string sent = server->Requests().back().body;
    const int32_t result = Status();
    const std::string sentFromFile = server->Requests().back().body;
    switch (c.expect) {
      case kAnswer:
        EXPECT_EQ(returned, kDeclaration + Cp1252(StatusAnswerElement())) << c.what;
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(Read(output), kBom + kDeclaration + StatusAnswerElement() + "\r\n") << c.what;
        break;
      case kCut: {
        const std::string failure = FailureText(
            "Resposta do webservice incompleta: terminou antes de fechar o envelope SOAP (" +
            cte::Thousands(received.size()) + " bytes recebidos).");
        EXPECT_EQ(returned, failure) << c.what;
        EXPECT_EQ(result, -2) << c.what;
        EXPECT_EQ(Read(output), failure + "\r\n") << c.what;  // the failure, no answer
        break;
      }
      case kAsArrived:
        EXPECT_EQ(returned, sent + received) << c.what;
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(Read(output), kBom + sentFromFile + received + "\r\n") << c.what;
        break;
      case kTransportFailure:
        EXPECT_TRUE(returned.starts_with(FailureText(""))) << c.what << ": " << returned;
        EXPECT_TRUE(returned.ends_with(std::string(" - URL:") + kStatusUrl + " - SOAPAction:" + kStatusAction))
            << c.what << ": " << returned;
        EXPECT_EQ(result, -2) << c.what;
        EXPECT_EQ(Read(output), returned + "\r\n") << c.what;
        break;
    }
  }
}

TEST_F(FileFunctions, PathsAreWindows1252Texts) {
  fs::rename(input, folder / "ped-situa\u00E7\u00E3o.xml");
  input = (folder.string() + "/ped-situa\xE7\xE3o.xml");
  output = (folder.string() + "/ret-situa\xE7\xE3o.xml");
  ASSERT_EQ(Status(), 0);
  EXPECT_TRUE(fs::exists(folder / "ret-situa\u00E7\u00E3o.xml"));
}

TEST_F(FileFunctions, WholeExchangeIsUtf8Throughout) {
  // The message holds a Windows-1252 letter, the answer UTF-8 ones: each part
  // is written once as UTF-8, and the message export still hands back the
  // bytes as they went and came.
  Write(input, "<consStatServCte><xObs>Opera\xE7\xE3o</xObs></consStatServCte>");
  const std::string fault =
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault>"
      "<soap:Reason><soap:Text xml:lang=\"pt\">Servi\u00E7o indispon\u00EDvel</soap:Text></soap:Reason>"
      "</soap:Fault></soap:Body></soap:Envelope>";
  struct Case {
    const char* what;
    int32_t wholeExchange;
    std::string answer;  // as sent
    int status;
    std::string written;  // its part of the file
  } cases[] = {
      {"bRetornoCompleto", 1, StatusAnswerEnvelope(), 200, StatusAnswerEnvelope()},
      {"SOAP fault", 0, fault, 500, fault},
      {"answer that is not UTF-8", 0, "<erro>Servi\xE7o</erro>", 200, "<erro>Servi\u00E7o</erro>"},
  };
  for (const auto& c : cases) {
    Answer(c.answer, c.status, c.status == 200 ? "OK" : "Internal Server Error");
    ASSERT_EQ(fncCteStatusServicoPath(input.c_str(), output.c_str(), 35, 2, 0, "3.00", 0, c.wholeExchange), 0)
        << c.what;
    const std::string request = server->Requests().back().body;
    ASSERT_NE(request.find("Opera\xE7\xE3o"), std::string::npos);
    EXPECT_EQ(Read(output), kBom + cte::Cp1252ToUtf8(request) + c.written + "\r\n") << c.what;
    EXPECT_NE(Read(output).find("Opera\u00E7\u00E3o"), std::string::npos) << c.what;

    const std::string returned = fncCTeStatusServico(Read(input).c_str(), 35, 2, 0, "3.00", 0, c.wholeExchange);
    EXPECT_EQ(returned, server->Requests().back().body + c.answer) << c.what;
  }
}

TEST_F(FileFunctions, InputPathMayBeUtf8) {
  const std::string utf8 = (folder / "a\u00E7\u00E3o.xml").string();
  fs::rename(input, utf8);
  input = utf8;
  ASSERT_EQ(Status(), 0);
  EXPECT_NE(server->Requests().at(0).body.find(kStatusQuery), std::string::npos);
}

// The output names the input file itself, by one path or another.
class SameFileOutput : public FileFunctions {
 protected:
  struct Naming {
    const char* what;
    std::string input, output;  // the paths passed
    std::string document;       // the file that holds the caller's document
    std::string link;           // a symbolic link that must stay one, or ""
  };

  void SetUp() override {
    FileFunctions::SetUp();
    doc = input;
    link = (folder / "ret-link.xml").string();
    hard = (folder / "ret-hard.xml").string();
  }

  // A fresh document, a symbolic link and a hard link to it.
  void Prepare() {
    Write(doc, kStatusQuery);
    fs::remove(link);
    fs::create_symlink(doc, link);
    fs::remove(hard);
    fs::create_hard_link(doc, hard);
  }

  std::vector<Naming> Namings() const {
    return {
        {"same path", doc, doc, doc, ""},
        {"another spelling", doc, (folder / "." / "ped-sta.xml").string(), doc, ""},
        {"output is a link to the input", doc, link, doc, link},
        {"input is a link to the output", link, doc, doc, link},
        {"hard link", doc, hard, doc, ""},
    };
  }

  int32_t Status(const Naming& n, int32_t tipo = 2) {
    return fncCteStatusServicoPath(n.input.c_str(), n.output.c_str(), 35, tipo, 0, "3.00", 0, 0);
  }

  std::string doc, link, hard;
};

TEST_F(SameFileOutput, AnswerReplacesTheDocumentOnlyOnceItWasSent) {
  for (const auto& n : Namings()) {
    Prepare();
    ASSERT_EQ(Status(n), 0) << n.what;
    EXPECT_NE(server->Requests().back().body.find(kStatusQuery), std::string::npos) << n.what;
    EXPECT_EQ(Read(n.output), kBom + kDeclaration + StatusAnswerElement() + "\r\n") << n.what;
    EXPECT_TRUE(n.link.empty() || fs::is_symlink(n.link)) << n.what;
  }
  // A hard link is written over, never split: the other name shows the answer too.
  EXPECT_EQ(Read(doc), kBom + kDeclaration + StatusAnswerElement() + "\r\n");
}

TEST_F(SameFileOutput, FailureLeavesTheDocumentAsItWas) {
  server.reset();  // nobody listens on the port the hosts lead to
  for (const auto& n : Namings()) {
    Prepare();
    for (int32_t tipo : {2, 3}) {  // the transport fails; the environment is refused
      EXPECT_EQ(Status(n, tipo), -2) << n.what << " iTipo " << tipo;
      EXPECT_EQ(Read(n.document), kStatusQuery) << n.what << " iTipo " << tipo;
      EXPECT_TRUE(n.link.empty() || fs::is_symlink(n.link)) << n.what;
    }
  }
}

TEST_F(FileFunctions, OutputLinkToAnotherFileIsRemovedFirst) {
  const std::string other = (folder / "other.xml").string();
  Write(other, "another document");
  output = (folder / "ret-link.xml").string();
  fs::create_symlink(other, output);
  fs::remove(input);
  EXPECT_EQ(Status(), -1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(output)));  // the link, not what it names
  EXPECT_EQ(Read(other), "another document");
}

TEST_F(FileFunctions, MissingInputReturnsMinusOneAndLeavesNoOutput) {
  Write(output, "an answer of an earlier call");
  fs::remove(input);
  EXPECT_EQ(Status(), -1);
  EXPECT_FALSE(fs::exists(output));
  EXPECT_EQ(source.asked, 0);

  fs::create_directory(input);  // a folder is not a message file
  EXPECT_EQ(Status(), -1);
}

TEST_F(FileFunctions, UnwritableOutputReturnsMinusThree) {
  output = (folder / "no-such-folder" / "ret.xml").string();
  EXPECT_EQ(Status(), -3);
  EXPECT_FALSE(fs::exists(output));

  output = folder.string();  // a folder cannot be written as a file
  EXPECT_EQ(Status(), -3);
  EXPECT_TRUE(fs::is_directory(folder));
}

// A device, a FIFO or a socket at the output path, or a link to one, holds
// no answer of an earlier call: it is refused with -3 before anything is
// sent, with a message file or without, and left as it was (the same node,
// the link still a link). The device node has the numbers of /dev/null;
// only root may make one.
TEST_F(FileFunctions, OutputThatIsADeviceFifoOrSocketIsKept) {
  const std::string device = (folder / "null").string(), fifo = (folder / "fifo").string(),
                    socket = (folder / "socket").string(), link = (folder / "link").string();
  std::vector<cte::testing::SpecialPath> outputs;
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
    outputs.push_back({"a device node", device});
  else
    ASSERT_NE(::geteuid(), 0u) << "root could not make a device node in " << folder;
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  outputs.push_back({"a FIFO", fifo});
  {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket.size(), sizeof address.sun_path);
    socket.copy(address.sun_path, socket.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the socket file stays
  }
  outputs.push_back({"a socket", socket});
  fs::create_symlink(outputs.front().path, link);
  outputs.push_back({"a link to the first of these", link});

  for (const auto& o : outputs) {
    for (const bool withInput : {true, false}) {
      if (!withInput) fs::remove(input);
      struct stat before {}, target {};
      ASSERT_EQ(::lstat(o.path.c_str(), &before), 0);
      ASSERT_EQ(::stat(o.path.c_str(), &target), 0);
      output = o.path;
      int32_t result = 0;
      {
        cte::testing::Watchdog watchdog(std::string("the file function writing to ") + o.what);
        result = Status();
      }
      EXPECT_EQ(result, -3) << o.what << (withInput ? "" : ", no input");
      struct stat after {}, targetAfter {};
      ASSERT_EQ(::lstat(o.path.c_str(), &after), 0) << o.what << " is gone";
      ASSERT_EQ(::stat(o.path.c_str(), &targetAfter), 0) << o.what;
      EXPECT_TRUE(after.st_ino == before.st_ino && after.st_mode == before.st_mode &&
                  targetAfter.st_ino == target.st_ino && targetAfter.st_rdev == target.st_rdev)
          << o.what << (withInput ? "" : ", no input") << " was replaced";
      Write(input, kStatusQuery);
    }
  }
  EXPECT_TRUE(server->Requests().empty());
  EXPECT_EQ(source.asked, 0);
}

// Only a regular file is read as the message: anything else counts as no
// message file and is never opened for reading, so a FIFO nobody writes to
// cannot hold the call and /dev/zero cannot fill memory.
TEST_F(FileFunctions, InputThatIsNotARegularFileIsRefusedAtOnce) {
  for (const auto& p : cte::testing::NotRegularFiles(folder.string())) {
    input = p.path;
    Write(output, "an answer of an earlier call");
    int32_t result = 0;
    {
      cte::testing::Watchdog watchdog(std::string("the file function on ") + p.what);
      result = Status();
    }
    EXPECT_EQ(result, -1) << p.what;
    EXPECT_FALSE(fs::exists(output)) << p.what;
  }
  EXPECT_EQ(source.asked, 0);
}

// A message file past the size bound is not read: -3, nothing sent, and the
// answer of an earlier call gone. One byte past the bound (a whole message
// before it), a file of 1 TiB, and one that never ends.
TEST_F(FileFunctions, InputPastTheSizeBoundIsNotReadAndSendsNothing) {
  const std::string past = (folder / "past.xml").string(), huge = (folder / "huge.xml").string();
  ASSERT_TRUE(cte::testing::MakeSparseFile(past, cte::kDocumentSizeLimit + 1, kStatusQuery));
  ASSERT_TRUE(cte::testing::MakeSparseFile(huge, cte::testing::kTiB, kStatusQuery));
  for (const std::string& path : {past, huge, std::string("/proc/self/pagemap")}) {
    input = path;
    Write(output, "an answer of an earlier call");
    int32_t result = 0;
    {
      cte::testing::Watchdog watchdog("the file function on " + path);
      result = Status();
    }
    EXPECT_EQ(result, -3) << path;
    EXPECT_FALSE(fs::exists(output)) << path;
  }
  EXPECT_EQ(source.asked, 0);
  EXPECT_EQ(server->Connections(), 0);
}

// An input that exists but cannot be read gives -3, once the stale answer is
// gone. Root reads any file, so as root the call is made from a child that
// runs as nobody; as anyone else a file without permission bits is enough.
TEST_F(FileFunctions, UnreadableInputReturnsMinusThreeAndLeavesNoOutput) {
  constexpr uid_t kNobody = 65534;
  enum : int { kCannotDrop = 100, kStillReadable, kFolderClosed };
  Write(output, "an answer of an earlier call");
  fs::permissions(input, fs::perms::none);
  // The stale answer is the child's to write and to remove: one it may not
  // write would be refused and kept.
  fs::permissions(folder, fs::perms::all);
  fs::permissions(output, fs::perms::all);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(kCannotDrop);
    if (::access(input.c_str(), R_OK) == 0) ::_exit(kStillReadable);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) ::_exit(kFolderClosed);
    ::_exit(static_cast<unsigned char>(Status()));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  ASSERT_NE(code, kCannotDrop) << "could not run as uid " << kNobody;
  ASSERT_NE(code, kStillReadable) << "the input stayed readable";
  ASSERT_NE(code, kFolderClosed) << folder << " is out of reach of uid " << kNobody;
  EXPECT_EQ(static_cast<signed char>(code), -3);
  EXPECT_FALSE(fs::exists(output));
  EXPECT_EQ(source.asked, 0);
}

// Answer paths where others may have put a file or a link. Needs root: the
// calls are made from children that run as the clerk (or as root), against
// files of other users. The children's calls name an unknown state, so that
// an answer path that is taken gets the error text (-2) with nothing sent.
class OthersAnswerFiles : public FileFunctions {
 protected:
  static constexpr uid_t kColleague = 1001, kStranger = 1002, kClerk = 1003;
  static constexpr gid_t kOffice = 1004;  // the clerk's and the colleague's group

  void SetUp() override {
    FileFunctions::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "files of other users need root";
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(input.c_str(), 0644), 0);
  }

  std::string Folder(const std::string& name, uid_t owner, gid_t group, mode_t mode) {
    const std::string path = (folder / name).string();
    fs::create_directory(path);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
  static void Owned(const std::string& path, const std::string& bytes, uid_t owner, gid_t group, mode_t mode) {
    fs::remove(path);
    Write(path, bytes);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }
  static void Link(const std::string& to, const std::string& path, uid_t owner) {
    fs::remove(path);
    fs::create_symlink(to, path);
    EXPECT_EQ(::lchown(path.c_str(), owner, owner), 0);
  }

  // The file function's result, called as `uid` (in the office's group)
  // with an unknown state; 99 when the child could not run as `uid`.
  int32_t StatusAs(uid_t uid) {
    const pid_t child = ::fork();
    if (child == 0) {
      const gid_t groups[] = {kOffice};
      if (::setgroups(uid == 0 ? 0 : 1, groups) != 0 || ::setresgid(uid, uid, uid) != 0 ||
          ::setresuid(uid, uid, uid) != 0)
        ::_exit(99);
      ::_exit(static_cast<unsigned char>(Status(26, 1)));
    }
    int status = 0;
    cte::testing::Watchdog watchdog("a file function called as another user");
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 99;
  }

  using Look = cte::testing::Look;
  static Look LookAt(const std::string& path) { return cte::testing::LookAt(path); }

  const std::string errorText = "-4 ERRO: Valor do par\xE2metro iUF desconhecido pela Gundabel.dll\r\n";
};

// In a sticky folder open to all, a file (mode 0666) or a link that another
// user put at the answer path is neither removed nor written nor followed,
// by the clerk or by root: -3 before anything is sent, and the file, the
// link and the colleague's document it points at stay as they were. The
// clerk's own answer of an earlier call, the folder owner's file and a new
// file are written.
TEST_F(OthersAnswerFiles, AStrangersFileOrLinkInAStickyFolderOpenToAllIsKept) {
  const std::string sticky = Folder("open", kColleague, kColleague, 01777);
  const std::string office = Folder("office", kColleague, kOffice, 0770);
  const std::string document = office + "/cte.xml";  // the clerk may write it, the stranger may not
  output = sticky + "/ret-sta.xml";
  enum Entry { kNone, kFile, kLinkToDocument };
  const struct Case {
    const char* why;
    Entry entry;
    uid_t owner;
    uid_t caller;
    int32_t result;
  } cases[] = {
      {"a stranger's file, the clerk calling", kFile, kStranger, kClerk, -3},
      {"a stranger's file, root calling", kFile, kStranger, 0, -3},
      {"a stranger's link to a colleague's document, the clerk calling", kLinkToDocument, kStranger, kClerk, -3},
      {"a stranger's link to a colleague's document, root calling", kLinkToDocument, kStranger, 0, -3},
      {"the clerk's own answer of an earlier call", kFile, kClerk, kClerk, -2},
      {"the folder owner's file", kFile, kColleague, kClerk, -2},
      {"no file yet", kNone, 0, kClerk, -2},
  };
  for (const auto& c : cases) {
    Owned(document, "the colleague's document", kColleague, kOffice, 0660);
    fs::remove(output);
    if (c.entry == kFile) Owned(output, "planted", c.owner, c.owner, 0666);
    if (c.entry == kLinkToDocument) Link(document, output, c.owner);
    const Look before = LookAt(output), documentBefore = LookAt(document);

    EXPECT_EQ(StatusAs(c.caller), c.result) << c.why;
    EXPECT_EQ(LookAt(document), documentBefore) << c.why;
    if (c.result == -3) {
      EXPECT_EQ(LookAt(output), before) << c.why;
      if (c.caller == 0) {  // with a message the authorities would take: still nothing sent
        EXPECT_EQ(Status(), -3) << c.why;
        EXPECT_EQ(LookAt(output), before) << c.why;
      }
    } else {
      EXPECT_EQ(Read(output), errorText) << c.why;
    }
  }
  EXPECT_TRUE(server->Requests().empty());
}

// An answer file the caller may not write (a colleague's read-only answer
// in their group's folder, by itself or behind the clerk's own link; a file
// with no write bit, to root) is refused with -3 and left as it was: it is
// not deleted first, with a message file or without.
TEST_F(OthersAnswerFiles, AnAnswerFileTheCallerMayNotWriteIsKept) {
  const std::string office = Folder("office", kColleague, kOffice, 02770);
  const std::string answer = office + "/ret-sta.xml", link = office + "/ret-link.xml";
  const struct Case {
    const char* why;
    bool throughLink;
    uid_t caller;
    bool withInput;
  } cases[] = {
      {"the clerk calling", false, kClerk, true},
      {"the clerk calling, through his own link", true, kClerk, true},
      {"the clerk calling, no message file", false, kClerk, false},
      {"root calling", false, 0, true},
  };
  for (const auto& c : cases) {
    Owned(answer, "the colleague's answer", kColleague, kOffice, 0444);
    if (c.throughLink) Link(answer, link, kClerk);
    output = c.throughLink ? link : answer;
    if (!c.withInput) fs::remove(input);
    const Look before = LookAt(output), answerBefore = LookAt(answer);

    EXPECT_EQ(StatusAs(c.caller), -3) << c.why;
    EXPECT_EQ(LookAt(output), before) << c.why;
    EXPECT_EQ(LookAt(answer), answerBefore) << c.why;
    Write(input, kStatusQuery);
    ASSERT_EQ(::chmod(input.c_str(), 0644), 0);
  }
  EXPECT_TRUE(server->Requests().empty());
}

}  // namespace
}  // namespace gundabel::testing
