#include "common/files/failure_texts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "common/files/file_replace_parts.h"
#include "common/files/path_rules.h"

namespace cte {

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

namespace {

using Problem = std::pair<std::string, std::string>;

// Whether the caller owns the file `path` names: then a text that would
// send him to the file's owner sends him to himself.
bool CallerOwns(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

// What went wrong and what to do, for the errors both ways share.
Problem CommonProblem(int err) {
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

// A refusal of refusals.def: what went wrong and what to do (the owner's
// words where the caller owns the file), with the places it names filled
// in; nothing where `err` is none.
std::optional<Problem> RefusalProblem(const std::string& path, int err) {
  struct Refusal {
    int code;
    const char *wrong, *todo, *ownerTodo;
  };
  static constexpr Refusal kRefusals[] = {
#define REFUSAL(code, value, wrong, todo, ownerTodo) {value, wrong, todo, ownerTodo},
#include "common/files/refusals.def"
#undef REFUSAL
  };
  const auto* refusal = std::find_if(std::begin(kRefusals), std::end(kRefusals),
                                     [err](const Refusal& r) { return r.code == err; });
  if (refusal == std::end(kRefusals)) return std::nullopt;
  // Looked up once, and only where a text names it.
  std::optional<std::string> copy;
  auto copyPlace = [&]() -> const std::string& {
    if (!copy) copy = InterruptedWriteCopy(path);
    return *copy;
  };
  auto fill = [&](std::string text) {
    auto put = [&](std::string_view key, const auto& value) {
      const size_t at = text.find(key);
      if (at != std::string::npos) text.replace(at, key.size(), value());
    };
    put("{copia}", [&] { return copyPlace().empty() ? std::string("ao lado dele") : "em \"" + copyPlace() + "\""; });
    // Putting a copy back is a way out only where its place is known.
    put("{devolva}", [&] {
      return copyPlace().empty() ? std::string()
                                 : std::string("Se a cópia foi movida, devolva-a a esse lugar e tente novamente. ");
    });
    put("{de-lado}", [&] {
      const std::string aside = KeptAsideName(path);
      return aside.empty() ? std::string("ao lado dele") : "ao lado dele, em \"" + aside + "\"";
    });
    put("{pasta}", [&] {
      const std::string target = ResolveLinks(path);
      return "\"" + replace::FolderOf(target.empty() ? path : target) + "\"";
    });
    put("{guardadas}", [&] { return std::to_string(kMaxKeptAside); });
    return text;
  };
  const bool forTheOwner = *refusal->ownerTodo && CallerOwns(path);
  return Problem{fill(refusal->wrong), fill(forTheOwner ? refusal->ownerTodo : refusal->todo)};
}

}  // namespace

std::string ReadFailureText(const std::string& path, int err, std::size_t limit) {
  Problem problem;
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
  Problem problem;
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
    // Its owner writes it over in place only where it has other names.
    problem = {"ele passaria do tamanho que o sistema permite, ou, gravado sobre o arquivo de outro usuário, do maior "
               "documento que este programa lê (" + SizeText(kDocumentSizeLimit) + "); nada foi gravado",
               CallerOwns(path) ? "Verifique se é o arquivo certo; se ele tem mais de um nome (links), deixe-o com um "
                                  "nome só e tente novamente."
                                : "Verifique se é o arquivo certo, ou grave-o numa pasta sua."};
  else if (err == EXDEV || err == EMLINK || err == EEXIST)
    problem = {"a pasta não aceitou o arquivo novo ao lado do antigo", "Grave o arquivo em outra pasta."};
  else
    problem = CommonProblem(err);
  return "Não foi possível gravar o arquivo \"" + path + "\": " + problem.first + ". " + problem.second;
}

std::string FolderFailureText(const std::string& what, const std::string& path, int err) {
  const auto problem =
      err == ENOTDIR ? Problem{"o caminho não é de uma pasta", "Verifique o caminho informado."} : CommonProblem(err);
  return "Não foi possível abrir " + what + " \"" + path + "\": " + problem.first + ". " + problem.second;
}

}  // namespace cte

namespace cte::replace {

std::string NotesText(const std::string& path, const Notes& notes) {
  std::string text;
  auto add = [&](const std::string& sentence) { text += (text.empty() ? "" : " ") + sentence; };
  if (!notes.keptAside.empty())
    add("O arquivo \"" + path + "\" foi gravado. O conteúdo que ele tinha não conferia com o registro de uma "
        "gravação interrompida e foi guardado em \"" + notes.keptAside +
        "\"; confira-o e apague-o quando não servir mais.");
  if (!notes.keptAsideBefore.empty())
    add("Uma gravação interrompida sobre o arquivo \"" + path + "\" tinha guardado em \"" + notes.keptAsideBefore +
        "\" o conteúdo que ele tinha e que não conferia com o registro de outra gravação; confira-o" +
        (notes.keptAsideBeforeTheirs ? ": a cópia é de outro usuário, que pode apagá-la quando não servir mais."
                                     : " e apague-o quando não servir mais."));
  if (notes.namesLeft > 0)
    add("O arquivo \"" + path + "\" foi gravado, mas enquanto era gravado alguém lhe deu outro nome (um link), "
        "que continua com o conteúdo anterior: quem criou esse nome deve apagá-lo ou fazer o link de novo para o "
        "arquivo gravado.");
  if (!notes.copyLeft.empty())
    add("Uma gravação interrompida sobre o arquivo \"" + path + "\" deixou em \"" + notes.copyLeft +
        "\" uma cópia do original que este usuário não pode remover nem conferir; o documento está inteiro e a "
        "cópia não é mais necessária: o dono dela pode apagá-la.");
  else if (notes.copyLeftUnseen)
    add("Uma gravação interrompida sobre o arquivo \"" + path + "\" pode ter deixado uma cópia do original numa "
        "pasta que este usuário não pode ver; o documento está inteiro e essa cópia não é mais necessária: o dono "
        "dela pode apagá-la.");
  return text;
}

}  // namespace cte::replace
