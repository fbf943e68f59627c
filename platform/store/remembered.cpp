#include "platform/store/remembered.h"

#include "common/files/file_replace.h"
#include "common/text/integer_text.h"
#include "common/files/regular_file.h"
#include "platform/hostdir.h"
#include "platform/store/store_advice.h"
#include "common/text/quoted_text.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

namespace cte::store {

namespace {

const std::string kDeleteToChoose = " Exclua o arquivo para escolher o certificado novamente.";

// The file holds one short line; anything much larger is not one of ours.
constexpr size_t kRememberedSizeLimit = 1024;

std::string CannotRead(const std::string& path, int err) {
  if (err == EFBIG)
    return "O arquivo \"" + path + "\" é maior que " + SizeText(kRememberedSizeLimit) + "." + kDeleteToChoose;
  if (err == EINVAL || err == EISDIR) return "O arquivo \"" + path + "\" não é um arquivo comum." + kDeleteToChoose;
  return ReadFailureText(path, err, kRememberedSizeLimit);
}

// A position the file holds, as a clerk reads counts: "1.234", "-5".
std::string PositionText(int32_t value) {
  const uint64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  return (value < 0 ? "-" : "") + Thousands(magnitude);
}

}  // namespace

std::string RememberedCertificatePath() { return HostProgramFile(kRememberedFileName); }

RememberedCertificate ReadRememberedCertificate(size_t count, const std::string& storeFolder,
                                                PasswordWindow window) {
  RememberedCertificate r;
  const std::string path = RememberedCertificatePath();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return r;
  r.exists = true;
  // Read as any file a caller names: a FIFO or a device under this name is
  // refused at once, never waited on or read without end.
  std::string bytes;
  if (int err = ReadRegularFile(path, bytes, kRememberedSizeLimit)) {
    r.problem = CannotRead(path, err);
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
  } else if (*value >= 0 && count == 0) {
    // Deleting the file would lead back to a store that cannot give one:
    // a certificate put there is what makes the file good.
    r.problem = "O certificado lembrado no arquivo \"" + path + "\" (posição " + PositionText(*value) +
                ") não existe. " + EmptyStoreAdvice(storeFolder, window) + "\n\n" +
                (*value == 0 ? "Depois repita a operação." : "Depois grave no arquivo a posição do certificado na "
                                                             "lista (0 para o primeiro) e repita a operação.");
  } else if (*value < 0 || static_cast<size_t>(*value) >= count) {
    r.problem = "O certificado lembrado no arquivo \"" + path + "\" (posição " + PositionText(*value) +
                ") não existe na pasta de certificados \"" + storeFolder + "\", que tem " + cte::Thousands(count) +
                " certificado(s)." + kDeleteToChoose;
  } else {
    r.position = static_cast<size_t>(*value);
  }
  return r;
}

void WriteRememberedCertificate(size_t position) {
  const std::string path = RememberedCertificatePath();
  const std::string text = std::to_string(position) + "\r\n";
  int err = cte::ReplaceFileContents(path, text);
  if (err) throw std::runtime_error(WriteFailureText(path, err));
}

}  // namespace cte::store
