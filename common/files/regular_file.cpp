#include "common/files/regular_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "common/files/file_replace_parts.h"
#include "common/files/path_rules.h"

namespace cte {

namespace {

int RefusalFor(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : EINVAL;
}

std::function<void(const std::string&)>& BeforeOpen() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

std::function<ssize_t(int, void*, size_t)>& ReadSeam() {
  static std::function<ssize_t(int, void*, size_t)> read;
  return read;
}

ssize_t ReadSome(int fd, void* into, size_t most) {
  return ReadSeam() ? ReadSeam()(fd, into, most) : ::read(fd, into, most);
}

// The kernel's own file systems, whose regular files may be endless or wait
// for events (/proc/kmsg, a trace pipe): read without ever waiting. On any
// other file system a regular file holds what it holds, though a network or
// user-space one may need a moment to hand it over.
bool KernelFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return true;  // unknown: the careful way
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

namespace {

// What went wrong and what to do about it, for the errors both ways share.
std::pair<std::string, std::string> CommonProblem(int err) {
  switch (err) {
    case ENOENT:
      return {"o arquivo ou a sua pasta não existe", "Verifique o nome e a pasta informados."};
    case ENOTDIR:
      return {"uma parte do caminho que deveria ser uma pasta é um arquivo", "Verifique o nome e a pasta informados."};
    case EACCES:
    case EPERM:
      return {"o usuário deste programa não tem permissão para isso",
              "Peça acesso ao dono do arquivo ou use uma cópia numa pasta sua."};
    case EISDIR:
      return {"o caminho é de uma pasta, não de um arquivo", "Informe o caminho de um arquivo XML."};
    case EINVAL:
      return {"não é um arquivo comum (é um dispositivo, um FIFO ou um soquete)",
              "Informe o caminho de um arquivo XML comum."};
    case ELOOP:
      return {"o caminho passa por links simbólicos que formam um ciclo", "Corrija os links ou informe o arquivo em si."};
    case ENAMETOOLONG:
      return {"o caminho é longo demais", "Use uma pasta com um caminho mais curto."};
    case ENOMEM:
      return {"falta memória", "Feche outros programas e tente novamente."};
    case EIO:
      return {"o disco ou a rede informou um erro de leitura ou gravação",
              "Verifique o disco ou a conexão com a pasta e tente novamente."};
    default:
      return {std::string("o sistema informou o erro ") + std::to_string(err) + " (" + std::strerror(err) + ")",
              "Verifique o arquivo e tente novamente."};
  }
}

// A refusal of refusals.def: what went wrong and what to do, with the
// places it names filled in; nothing where `err` is none.
std::optional<std::pair<std::string, std::string>> RefusalProblem(const std::string& path, int err) {
  struct Refusal {
    int code;
    const char *wrong, *todo;
  };
  static constexpr Refusal kRefusals[] = {
#define REFUSAL(code, value, wrong, todo) {value, wrong, todo},
#include "common/files/refusals.def"
#undef REFUSAL
  };
  const auto* refusal = std::find_if(std::begin(kRefusals), std::end(kRefusals),
                                     [err](const Refusal& r) { return r.code == err; });
  if (refusal == std::end(kRefusals)) return std::nullopt;
  auto fill = [&](std::string text) {
    auto put = [&](std::string_view key, const auto& value) {
      const size_t at = text.find(key);
      if (at != std::string::npos) text.replace(at, key.size(), value());
    };
    put("{copia}", [&] {
      const std::string copy = InterruptedWriteCopy(path);
      return copy.empty() ? std::string("ao lado dele") : "em \"" + copy + "\"";
    });
    put("{de-lado}", [&] {
      const std::string aside = KeptAsideName(path);
      return aside.empty() ? std::string("ao lado dele") : "ao lado dele, em \"" + aside + "\"";
    });
    return text;
  };
  return std::pair{fill(refusal->wrong), fill(refusal->todo)};
}

}  // namespace

std::string ReadFailureText(const std::string& path, int err, std::size_t limit) {
  std::pair<std::string, std::string> problem;
  if (auto refusal = RefusalProblem(path, err))
    problem = std::move(*refusal);
  else if (err == EFBIG)
    problem = {"ele tem mais de " + SizeText(limit) + ", muito além do que um arquivo desse tipo tem",
               "Verifique se é o arquivo certo."};
  else if (err == EAGAIN || err == EWOULDBLOCK)
    problem = {"o sistema de arquivos deixou de entregar o conteúdo no meio da leitura",
               "Copie o arquivo para uma pasta local e tente novamente."};
  else if (err == EBUSY)
    problem = {"outro programa está gravando o arquivo e não terminou a tempo",
               "Espere o outro programa terminar e tente novamente."};
  else
    problem = CommonProblem(err);
  return "Não foi possível ler o arquivo \"" + path + "\": " + problem.first + ". " + problem.second;
}

std::string WriteFailureText(const std::string& path, int err) {
  std::pair<std::string, std::string> problem;
  if (auto refusal = RefusalProblem(path, err))
    problem = std::move(*refusal);
  else if (err == ENOSPC)
    problem = {"não há espaço livre no disco", "Libere espaço no disco e tente novamente."};
  else if (err == EDQUOT)
    problem = {"a cota de espaço do usuário neste disco acabou",
               "Apague arquivos seus que não servem mais ou peça uma cota maior ao administrador, e tente novamente."};
  else if (err == EROFS)
    problem = {"a pasta está num disco somente para leitura", "Grave o arquivo em outra pasta."};
  else if (err == EAGAIN)
    problem = {"o arquivo foi trocado por outro várias vezes enquanto era gravado",
               "Espere o outro programa terminar e tente novamente."};
  else if (err == EBUSY)
    problem = {"outro programa está gravando o arquivo e não terminou a tempo",
               "Espere o outro programa terminar e tente novamente."};
  else if (err == EFBIG)
    problem = {"ele passaria do tamanho que o sistema permite, ou, gravado sobre o arquivo de outro usuário, do maior "
               "documento que este programa lê (" + SizeText(kDocumentSizeLimit) + "); nada foi gravado",
               "Verifique se é o arquivo certo, ou grave-o numa pasta sua."};
  else if (err == EXDEV || err == EMLINK || err == EEXIST)
    problem = {"a pasta não aceitou o arquivo novo ao lado do antigo", "Grave o arquivo em outra pasta."};
  else
    problem = CommonProblem(err);
  return "Não foi possível gravar o arquivo \"" + path + "\": " + problem.first + ". " + problem.second;
}

std::string FolderFailureText(const std::string& what, const std::string& path, int err) {
  const auto problem = err == ENOTDIR ? std::pair<std::string, std::string>{"o caminho não é de uma pasta",
                                                                            "Verifique o caminho informado."}
                                      : CommonProblem(err);
  return "Não foi possível abrir " + what + " \"" + path + "\": " + problem.first + ". " + problem.second;
}

namespace {

// Opens the regular file `path` names for reading (close-on-exec), in
// `fd`. A path that names anything else is refused before it is opened, and
// again on the opened descriptor should the name have changed in between;
// opening never waits. On the kernel's own file systems (/proc, /sys and
// the like), where a read may wait for good, the descriptor stays
// non-blocking; elsewhere its reads wait for the file's data. A write of
// this library over the file is waited for or settled (replace::GuardRead).
// Returns 0, or an errno or a refusal of refusals.def.
int OpenGuarded(const std::string& path, replace::ReadGuard& guard, int& fd) noexcept {
  fd = -1;
  // Looked at before opening: opening some devices already acts on them.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (int err = RefusalFor(st.st_mode)) return err;
  if (BeforeOpen()) BeforeOpen()(path);
  // Without blocking, should a FIFO have taken the name since; checked again
  // on what was opened. It stays so for the reads on the kernel's own file
  // systems: a file whose read would wait (/proc/kmsg) must not hold the
  // call. Elsewhere reads wait for the data, as they must on a file system
  // that would otherwise answer "try again" part-way through a document.
  files::Descriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (opened.fd < 0) return errno;
  if (::fstat(opened.fd, &st) != 0) return errno;
  if (int err = RefusalFor(st.st_mode)) return err;
  if (KernelFileSystem(opened.fd)) {
    fd = opened.Release();
    return 0;
  }
  if (int err = files::ClearNonBlocking(opened.fd)) return err;
  // A writer of this library may be writing over the file, or may have been
  // killed doing so: wait for it, or settle what it left.
  fd = opened.Release();
  return replace::GuardRead(path, fd, guard);
}

}  // namespace

int ReadToEnd(int fd, std::string& bytes, std::size_t limit) noexcept {
  const std::size_t start = bytes.size();
  try {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      if (static_cast<std::uintmax_t>(st.st_size) > limit) return EFBIG;  // refused before a byte is held
      bytes.reserve(start + static_cast<std::size_t>(st.st_size));
    }
    char chunk[65536];
    for (;;) {
      // Whole chunks (some files of /proc take no other size): at most one
      // chunk past the limit is ever held.
      ssize_t n = ReadSome(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      // A read that would wait is no end of the file: what came so far may
      // be a document cut short.
      if (n < 0) {
        const int err = errno;
        bytes.resize(start);
        return err;
      }
      if (n == 0) return 0;
      bytes.append(chunk, static_cast<std::size_t>(n));
      if (bytes.size() - start > limit) {
        bytes.resize(start);
        return EFBIG;
      }
    }
  } catch (const std::bad_alloc&) {
    bytes.resize(start);
    return ENOMEM;
  } catch (...) {
    bytes.resize(start);
    return EIO;
  }
}

int ReadRegularFile(const std::string& path, std::string& bytes, std::size_t limit) noexcept {
  std::string().swap(bytes);
  for (int attempt = 0;; ++attempt) {
    replace::ReadGuard guard;
    // Read at once past another program's lock twice; should the file change
    // under both reads, the third waits for the lock.
    guard.mayGoUnlocked = attempt < 2;
    int fd = -1;
    if (int err = OpenGuarded(path, guard, fd)) return err;
    int err = ReadToEnd(fd, bytes, limit);
    const bool changed = !err && guard.unlocked && !replace::StillAsBefore(fd, guard);
    ::close(fd);
    if (err || changed) std::string().swap(bytes);  // what a refused read held goes at once
    if (!changed) return err;
  }
}

void SetBeforeOpenForTesting(std::function<void(const std::string& path)> hook) { BeforeOpen() = std::move(hook); }

void SetReadForTesting(std::function<ssize_t(int fd, void* into, size_t most)> read) {
  ReadSeam() = std::move(read);
}

}  // namespace cte
