#include "platform/store/remembered.h"

#include "common/file_replace.h"
#include "common/integer_text.h"
#include "platform/hostdir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace cte::store {

namespace {

const std::string kDeleteToChoose = " Exclua o arquivo para escolher o certificado novamente.";

}  // namespace

std::string RememberedCertificatePath() { return HostProgramFile(kRememberedFileName); }

RememberedCertificate ReadRememberedCertificate(size_t count) {
  RememberedCertificate r;
  const std::string path = RememberedCertificatePath();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return r;
  r.exists = true;
  // The first line is all that counts: a small read, without a stream.
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[512];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int err = errno;
        ::close(fd);
        fd = -1;
        errno = err;
        break;
      }
      if (n == 0) break;
      bytes.append(buf, static_cast<size_t>(n));
      if (bytes.find_first_of("\r\n") != std::string::npos) break;
    }
    if (fd >= 0) ::close(fd);
  }
  if (fd < 0) {
    r.problem = "Não foi possível ler o arquivo \"" + path + "\": " + std::strerror(errno) + ".";
    return r;
  }
  if (bytes.empty()) {
    r.problem = "O arquivo \"" + path + "\" está vazio." + kDeleteToChoose;
    return r;
  }
  // The first line ends at CR or LF, whichever comes first.
  std::string line = bytes.substr(0, bytes.find_first_of("\r\n"));
  std::optional<int32_t> value = ParseIntegerText(line);
  r.value = value;
  if (!value) {
    r.problem = "O arquivo \"" + path + "\" não contém uma posição de certificado válida." + kDeleteToChoose;
  } else if (*value < 0 || static_cast<size_t>(*value) >= count) {
    r.problem = "O certificado lembrado no arquivo \"" + path + "\" (posição " + std::to_string(*value) +
                ") não existe no repositório, que tem " + std::to_string(count) + " certificado(s)." + kDeleteToChoose;
  } else {
    r.position = static_cast<size_t>(*value);
  }
  return r;
}

void WriteRememberedCertificate(size_t position) {
  const std::string path = RememberedCertificatePath();
  const std::string text = std::to_string(position) + "\r\n";
  int err = cte::ReplaceFileContents(path, text);
  if (err) throw std::runtime_error("Não foi possível gravar o arquivo \"" + path + "\": " + std::strerror(err) + ".");
}

}  // namespace cte::store
