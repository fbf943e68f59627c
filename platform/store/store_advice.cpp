#include "platform/store/store_advice.h"

#include "platform/store/store_cache.h"

#include <filesystem>
#include <system_error>

namespace cte::store {

namespace {

// Each with the folder read and the same as one shell word.
std::string NoCertificateIn(const std::string& folder) {
  return "Nenhum certificado foi encontrado na pasta \"" + folder + "\".\n\n";
}
std::string NoFolder(const std::string& folder, const std::string& word) {
  return "Nenhum certificado foi encontrado: a pasta de certificados \"" + folder + "\" não existe.\n\n"
         "Crie-a, fechada a outros usuários, com:\n"
         "mkdir -p " + word + " && chmod 700 " + word + "\n\n";
}
std::string PutCertificateThere(const std::string& word) {
  return "Copie para ela o arquivo .pfx do certificado A1 da empresa, fechado a outros usuários. "
         "Por exemplo, para o arquivo empresa.pfx:\n"
         "cp empresa.pfx " + word + "/ && chmod 600 " + word + "/empresa.pfx";
}

}  // namespace

std::string EmptyStoreAdvice(const std::string& folder) {
  // A folder that is there but not a folder, or closed to us, never gets
  // here: the store refuses it with a text of its own.
  std::error_code error;
  const std::string word = ShellQuote(folder);
  return (std::filesystem::exists(folder, error) ? NoCertificateIn(folder) : NoFolder(folder, word)) +
         PutCertificateThere(word);
}

}  // namespace cte::store
