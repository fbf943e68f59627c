// Reading a file a caller names: a regular file (through links too) is read
// whole up to its bound; a FIFO, a device or a folder is refused at once,
// with the errno the safe replace gives for the same paths, also when it
// takes the name after the look; no read of the kernel's files waits, a
// read that would wait fails, and memory stays near the bound whatever the
// file.
#include "common/files/file_replace.h"
#include "common/files/regular_file.h"
#include "common/files/path_rules.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/large_files.h"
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
  }
}

TEST_F(RegularFileTest, ReadsUpToItsBoundAndRefusesOneByteMore) {
  ASSERT_TRUE(cte::testing::MakeSparseFile(Path("at.xml"), 1000, "<a/>"));
  ASSERT_TRUE(cte::testing::MakeSparseFile(Path("past.xml"), 1001, "<a/>"));
  std::string got;
  EXPECT_EQ(cte::ReadRegularFile(Path("at.xml"), got, 1000), 0);
  EXPECT_EQ(got.size(), 1000u);
  EXPECT_EQ(cte::ReadRegularFile(Path("past.xml"), got, 1000), EFBIG);
  EXPECT_EQ(got, "");
  EXPECT_EQ(cte::SizeText(cte::kDocumentSizeLimit), "64 MiB");
  EXPECT_EQ(cte::SizeText(1024), "1 KiB");
  EXPECT_EQ(cte::SizeText(1000), "1.000 bytes");
}

// A file far larger than any memory is refused before a byte is read; one
// that never ends (a file of /proc that shows size 0) stops just past the
// bound. Measured in a child process: its peak resident memory.
TEST_F(RegularFileTest, FilesPastTheBoundAreRefusedWithMemoryBounded) {
  using cte::testing::kMiB;
  ASSERT_TRUE(cte::testing::MakeSparseFile(Path("huge.xml"), cte::testing::kTiB));
  const std::int64_t bound = cte::kDocumentSizeLimit;
  struct Case {
    const char* what;
    std::string path;
    std::int64_t most;  // peak growth allowed
  } cases[] = {
      {"a file of 1 TiB", Path("huge.xml"), 8 * kMiB},
      // Twice the bound as the bytes grow; AddressSanitizer keeps freed
      // memory a while longer.
      {"/proc/self/pagemap", "/proc/self/pagemap", 4 * bound},
  };
  for (const Case& c : cases) {
    const cte::testing::ChildRun run = cte::testing::MeasureInChild([&] {
      std::string bytes;
      const int err = cte::ReadRegularFile(c.path, bytes);
      return bytes.empty() ? err : -1;
    });
    ASSERT_TRUE(run.ran) << c.what << ": the child did not come back";
    EXPECT_EQ(run.result, EFBIG) << c.what << ": " << std::strerror(run.result);
    EXPECT_LT(run.peakGrowth, c.most) << c.what << ": grew by " << run.peakGrowth / kMiB << " MiB";
  }
}

// Stands in for read(2) while it lives.
class ReadsThrough {
 public:
  explicit ReadsThrough(std::function<ssize_t(int, void*, size_t)> read) { cte::SetReadForTesting(std::move(read)); }
  ~ReadsThrough() { cte::SetReadForTesting(nullptr); }
};

// A file system that answers "try again" part-way through a regular file (a
// user-space one may) has not ended the file: the read fails, with a text
// that says so, and nothing read so far is kept as if it were the file.
TEST_F(RegularFileTest, AReadThatWouldWaitFailsInsteadOfEndingTheFile) {
  const std::string doc(200022, 'x');
  std::ofstream(Path("doc.xml"), std::ios::binary) << doc;
  int reads = 0;
  ReadsThrough seam([&](int fd, void* into, size_t most) -> ssize_t {
    if (++reads == 2) {
      errno = EAGAIN;
      return -1;
    }
    return ::read(fd, into, most);
  });
  std::string got = "stale";
  EXPECT_EQ(cte::ReadRegularFile(Path("doc.xml"), got), EAGAIN);
  EXPECT_EQ(got, "");
  EXPECT_EQ(cte::ReadFailureText(Path("doc.xml"), EAGAIN),
            "Não foi possível ler o arquivo \"" + Path("doc.xml") +
                "\": o sistema de arquivos deixou de entregar o conteúdo no meio da leitura. Copie o arquivo para "
                "uma pasta local e tente novamente.");
}

// The clerk's texts for the errors of a read and of a write: what is wrong
// and what to do, in the words of each case (never the system's number).
// A read gives no quota, full-disk or read-only-disk error.
TEST(FailureTexts, SayWhatIsWrongAndWhatToDo) {
  const std::string path = "/dados/cte.xml";
  const struct Case {
    int err;
    const char* reading;  // nullptr where a read cannot fail so
    const char* writing;
  } cases[] = {
      {EISDIR, "o caminho é de uma pasta, não de um arquivo. Informe o caminho de um arquivo XML.",
       "o caminho é de uma pasta, não de um arquivo. Informe o caminho de um arquivo XML."},
      {EAGAIN,
       "o sistema de arquivos deixou de entregar o conteúdo no meio da leitura. Copie o arquivo para uma pasta "
       "local e tente novamente.",
       "o arquivo foi trocado por outro várias vezes enquanto era gravado. Espere o outro programa terminar e "
       "tente novamente."},
      {EDQUOT, nullptr,
       "a cota de espaço do usuário neste disco acabou. Apague arquivos seus que não servem mais ou peça uma cota "
       "maior ao administrador, e tente novamente."},
      {ENOSPC, nullptr, "não há espaço livre no disco. Libere espaço no disco e tente novamente."},
      {EROFS, nullptr, "a pasta está num disco somente para leitura. Grave o arquivo em outra pasta."},
      {ENOTDIR,
       "uma parte do caminho que deveria ser uma pasta é um arquivo. Verifique o nome e a pasta informados.",
       "uma parte do caminho que deveria ser uma pasta é um arquivo. Verifique o nome e a pasta informados."},
      {ENOENT, "o arquivo ou a sua pasta não existe. Verifique o nome e a pasta informados.",
       "o arquivo ou a sua pasta não existe. Verifique o nome e a pasta informados."},
      {EBUSY,
       "outro programa está gravando o arquivo e não terminou a tempo. Espere o outro programa terminar e tente "
       "novamente.",
       "outro programa está gravando o arquivo e não terminou a tempo. Espere o outro programa terminar e tente "
       "novamente."},
      {cte::kCopyCannotBeRecorded, nullptr,
       "o disco desta pasta não guarda atributos estendidos, e sem eles a cópia do original que a gravação sobre o "
       "arquivo de outro usuário deixa ao lado dele não poderia ser reconhecida se a gravação fosse interrompida; "
       "nada foi gravado. Peça ao dono do arquivo que o grave, ou grave-o numa pasta de um disco que guarde "
       "atributos estendidos (ext4, XFS, Btrfs)."},
      {cte::kNoLocksHere, nullptr,
       "o disco desta pasta não oferece travas de arquivo (um compartilhamento de rede sem o serviço de travas, por "
       "exemplo), e sem elas a gravação sobre o arquivo de outro usuário poderia se misturar com a de outro "
       "programa; nada foi gravado. Peça ao dono do arquivo que o grave, ou grave-o numa pasta de um disco local."},
      {cte::kCopyUnreadable,
       "uma gravação sobre ele foi interrompida no meio e deixou a cópia do original ao lado dele, que este usuário "
       "não pode ler; só com ela o documento volta a ficar inteiro, e nada foi lido. Peça ao dono do "
       "documento que o abra ou grave com este programa (isso o deixa inteiro de novo), e tente novamente.",
       "uma gravação sobre ele foi interrompida no meio e deixou a cópia do original ao lado dele, que este usuário "
       "não pode ler; só com ela o documento volta a ficar inteiro, e nada foi lido. Peça ao dono do "
       "documento que o abra ou grave com este programa (isso o deixa inteiro de novo), e tente novamente."},
      {cte::kInternalError,
       "o programa encontrou um erro interno ao tratar o arquivo e parou antes de terminar. Tente novamente; se o "
       "erro se repetir, avise o suporte do programa.",
       "o programa encontrou um erro interno ao tratar o arquivo e parou antes de terminar. Tente novamente; se o "
       "erro se repetir, avise o suporte do programa."},
      {cte::kFolderNotWritable, nullptr,
       "este usuário pode gravar o arquivo, mas não pode criar arquivos na pasta \"/dados\", onde a gravação põe o "
       "arquivo novo ou, enquanto grava, uma cópia do original; nada foi gravado. Peça ao dono da pasta permissão "
       "para criar arquivos nela, ou grave o documento numa pasta sua."},
      {cte::kKeptAsideFull, nullptr,
       "o conteúdo que ele tem não confere com o registro de uma gravação interrompida e seria guardado ao lado "
       "dele, mas já há 16 conteúdos dele guardados assim, o máximo por documento; nada foi gravado. Confira essas "
       "cópias, apague as que não servem mais e tente novamente."},
      {cte::kHeldByReader, nullptr,
       "outro programa está lendo o arquivo, ou o deixou aberto com uma trava de leitura, e não a soltou a tempo; "
       "nada foi gravado. Feche o programa que está com o arquivo aberto e tente novamente."},
      {cte::kStrangersEntry, nullptr,
       "o arquivo, ou um link simbólico no caminho, é de outro usuário e está numa pasta em que todos podem criar "
       "arquivos (como /tmp), onde pode ter sido posto para desviar a gravação. Grave em outra pasta ou com outro "
       "nome, ou peça ao dono que o remova."},
  };
  for (const auto& c : cases) {
    if (c.reading) {
      EXPECT_EQ(cte::ReadFailureText(path, c.err), "Não foi possível ler o arquivo \"" + path + "\": " + c.reading)
          << std::strerror(c.err);
    }
    EXPECT_EQ(cte::WriteFailureText(path, c.err), "Não foi possível gravar o arquivo \"" + path + "\": " + c.writing)
        << c.err;
  }
}

// Reads of the kernel's own files never wait (one of them, the kernel's log,
// would wait for its next message); a document's reads wait for its data.
// Seen on the descriptor each read is given, without reading anything that
// another reader would miss.
TEST_F(RegularFileTest, OnlyTheKernelsOwnFilesAreReadWithoutWaiting) {
  std::ofstream(Path("doc.xml"), std::ios::binary) << "<a/>";
  struct Case {
    std::string path;
    bool waits;
  } cases[] = {{Path("doc.xml"), true}, {"/proc/self/status", false}, {"/sys/kernel/mm/transparent_hugepage/enabled", false}};
  for (const Case& c : cases) {
    if (!fs::exists(c.path)) continue;
    std::vector<bool> nonBlocking;
    ReadsThrough seam([&](int fd, void* into, size_t most) -> ssize_t {
      nonBlocking.push_back((::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0);
      return ::read(fd, into, most);
    });
    std::string got;
    EXPECT_EQ(cte::ReadRegularFile(c.path, got), 0) << c.path;
    ASSERT_FALSE(nonBlocking.empty()) << c.path;
    for (bool nb : nonBlocking) EXPECT_EQ(nb, !c.waits) << c.path;
  }
}

// Runs the swap between the look at the name and its opening, once.
class SwapAfterTheLook {
 public:
  explicit SwapAfterTheLook(std::function<void(const std::string&)> swap) {
    cte::SetBeforeOpenForTesting(std::move(swap));
  }
  ~SwapAfterTheLook() { cte::SetBeforeOpenForTesting(nullptr); }
};

// What was opened is checked again: a regular file that gives its name, after
// the look, to a FIFO nobody writes to or to a link to /dev/zero is neither
// waited on nor read.
TEST_F(RegularFileTest, WhatTakesTheNameAfterTheLookIsRefusedOnceOpened) {
  const std::string swapped = Path("swapped");
  struct Case {
    const char* what;
    std::function<void()> make;  // at `swapped`
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(swapped.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", swapped); }},
  };
  for (const Case& c : cases) {
    std::ofstream(Path("doc.xml"), std::ios::binary) << "<a/>";
    int calls = 0;
    SwapAfterTheLook swap([&](const std::string& path) {
      ++calls;
      c.make();
      fs::rename(swapped, path);
    });
    std::string got;
    int err = 0;
    {
      cte::testing::Watchdog watchdog(std::string("reading a file swapped for ") + c.what);
      err = cte::ReadRegularFile(Path("doc.xml"), got);
    }
    EXPECT_EQ(calls, 1) << c.what;
    EXPECT_EQ(err, EINVAL) << c.what << ": " << std::strerror(err);
    EXPECT_EQ(got, "") << c.what;
    fs::remove(Path("doc.xml"));
  }
}

// A FIFO, a folder and a link to a FIFO are refused on the look alone: the
// kernel reports no opening of any of them, and does of a regular file read
// beside them.
TEST_F(RegularFileTest, WhatIsNotARegularFileIsNeverOpened) {
  std::vector<cte::testing::SpecialPath> refused;
  for (const auto& p : cte::testing::NotRegularFiles(dir_.path()))
    if (p.path.starts_with(dir_.path())) refused.push_back(p);  // /dev/zero is opened by others too
  std::ofstream(Path("doc.xml"), std::ios::binary) << "<a/>";

  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0) << std::strerror(errno);
  ASSERT_GE(::inotify_add_watch(watch, dir_.path().c_str(), IN_OPEN), 0) << std::strerror(errno);
  for (const auto& p : refused) {
    std::string got;
    cte::testing::Watchdog watchdog(std::string("reading ") + p.what);
    EXPECT_NE(cte::ReadRegularFile(p.path, got), 0) << p.what;
  }
  std::string got;
  EXPECT_EQ(cte::ReadRegularFile(Path("doc.xml"), got), 0);

  std::set<std::string> opened;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
    for (char* at = events; at < events + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(at);
      if (e->len > 0) opened.insert(e->name);
      at += sizeof(inotify_event) + e->len;
    }
  ::close(watch);
  EXPECT_EQ(opened, std::set<std::string>{"doc.xml"});
}

}  // namespace
