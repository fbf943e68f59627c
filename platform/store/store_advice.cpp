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
// A .pfx's password is asked in a window: without one, the certificate and
// its key go into a .pem without a password. The conversion writes a file
// of a name the store passes over (no .pem at its end), which mktemp makes
// closed to other users, and only a whole one is renamed into the store: a
// failed one (a .pfx of an older Windows without -legacy) leaves nothing,
// and the line fails as openssl did.
std::string Conversion(const std::string& word, const std::string& options) {
  return "t=$(mktemp " + word + "/empresa.XXXXXX) && openssl pkcs12 " + options + "-in empresa.pfx -nodes -out \"$t\" "
         "&& mv \"$t\" " + word + "/empresa.pem || { rm -f \"$t\"; false; }";
}
std::string PutKeyWithoutPasswordThere(const std::string& word) {
  return "Sem janela, a senha de um arquivo .pfx não pode ser pedida: ponha na pasta o certificado A1 da empresa "
         "com a sua chave sem senha, num arquivo .pem fechado a outros usuários. Por exemplo, do arquivo empresa.pfx "
         "(o openssl pede a senha dele uma vez, e o .pem só vai para a pasta se a conversão der certo):\n" +
         Conversion(word, "") +
         "\n\nSe o openssl disser \"unsupported\" (um .pfx de um Windows mais antigo), converta-o com -legacy:\n" +
         Conversion(word, "-legacy ");
}

}  // namespace

std::string EmptyStoreAdvice(const std::string& folder, PasswordWindow window) {
  // A folder that is there but not a folder, or closed to us, never gets
  // here: the store refuses it with a text of its own.
  std::error_code error;
  const std::string word = ShellQuote(folder);
  return (std::filesystem::exists(folder, error) ? NoCertificateIn(folder) : NoFolder(folder, word)) +
         (window == PasswordWindow::kShown ? PutCertificateThere(word) : PutKeyWithoutPasswordThere(word));
}

}  // namespace cte::store
