#include "common/files/failure_texts.h"

#include <fcntl.h>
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
#include "common/text/quoted_text.h"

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

// What the caller may do to the file `path` leads to, as a write and its
// folder decide it.
struct CallerMay {
  bool write = false;   // write it (another program's copy over it too)
  bool save = false;    // save a whole new text over it with this library
  bool remove = false;  // remove or rename it, and put another file in its place
};

// `aside` is the kept-aside name a save over the file would take ("" where
// none is free).
CallerMay WhatCallerMay(const std::string& path, const std::string& aside) {
  CallerMay may;
  const std::string target = ResolveLinks(path);
  struct stat st {}, folder {};
  if (target.empty() || ::stat(target.c_str(), &st) != 0) return may;
  const std::string folderPath = replace::FolderOf(target);
  if (::stat(folderPath.c_str(), &folder) != 0) return may;
  // Names are made and taken away in the folder; in a sticky one only the
  // name's owner, the folder's and root take one away.
  const bool folderOpen = ::faccessat(AT_FDCWD, folderPath.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  const uid_t me = ::geteuid();
  may.remove =
      folderOpen && (!(folder.st_mode & S_ISVTX) || me == 0 || me == st.st_uid || me == folder.st_uid);
  may.write = CheckWritable(target, st) == 0;
  // A save makes a new file or a copy in the folder, and keeps what the
  // file holds under a free kept-aside name; written over in place, it
  // copies no more than a document.
  may.save = may.write && folderOpen && !aside.empty() &&
             (replace::ReplacesWhole(st) || static_cast<unsigned long long>(st.st_size) <= kDocumentSizeLimit);
  return may;
}

// The ways out of a document whose original cannot be proven ({saidas} of
// refusals.def), each offered only to a caller who can take it.
constexpr const char* kSaveOrPutBackup =
    "Senão, gere o documento de novo e grave-o com este programa por cima deste arquivo (o conteúdo que ele tem agora "
    "fica guardado {de-lado}); ou apague este arquivo, ou mude o nome dele, e ponha no lugar dele o documento de um "
    "backup.";
constexpr const char* kSave =
    "Senão, gere o documento de novo e grave-o com este programa por cima deste arquivo (o conteúdo que ele tem agora "
    "fica guardado {de-lado}).";
constexpr const char* kPutBackup =
    "Senão, apague este arquivo, ou mude o nome dele, e ponha no lugar dele o documento de um backup.";
constexpr const char* kAskWhoMayWrite =
    "Senão, peça ao dono do arquivo, ou a quem mais pode gravá-lo, que grave o documento de novo com este programa "
    "por cima dele ou ponha no lugar dele o documento de um backup.";
constexpr const char* kOwnerAsksForTheFolder =
    "Senão, peça ao dono da pasta {pasta} permissão para criar arquivos nela e grave o documento de novo com este "
    "programa por cima deste arquivo.";
// Only to one who may write the file, who might think of it.
constexpr const char* kCopyOverIsNotEnough =
    " Copiar outro arquivo por cima dele (cp) não basta: o registro da gravação interrompida continua nele.";

std::string WaysOutOfUnproven(const CallerMay& may, bool owns) {
  const char* ways = may.save && may.remove ? kSaveOrPutBackup
                     : may.save             ? kSave
                     : may.remove           ? kPutBackup
                     : owns                 ? kOwnerAsksForTheFolder
                                            : kAskWhoMayWrite;
  return std::string(ways) + (may.write ? kCopyOverIsNotEnough : "");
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
  const bool owns = CallerOwns(path);
  const std::string_view todo = *refusal->ownerTodo && owns ? refusal->ownerTodo : refusal->todo;
  // Each place is looked up only where a text names it.
  auto names = [](std::string_view text, std::string_view key) {
    return text.find("{" + std::string(key) + "}") != std::string_view::npos;
  };
  const bool waysNamed = names(todo, "saidas");
  std::string aside;
  if (names(todo, "de-lado") || waysNamed) aside = KeptAsideName(path);
  const std::string ways = waysNamed ? WaysOutOfUnproven(WhatCallerMay(path, aside), owns) : "";
  const std::string texts = std::string(refusal->wrong) + std::string(todo) + ways;
  std::string copy, folder;
  if (names(texts, "copia") || names(texts, "devolva")) copy = InterruptedWriteCopy(path);
  if (names(texts, "pasta")) {
    const std::string target = ResolveLinks(path);
    folder = replace::FolderOf(target.empty() ? path : target);
  }
  auto fill = [&](std::string_view text, std::string waysFilled) {
    return FilledText(
        text, {Words("copia", copy.empty() ? "ao lado dele" : "em \"" + copy + "\""),
               // Putting a copy back is a way out only where its place is known.
               Words("devolva", copy.empty() ? "" : "Se a cópia foi movida, devolva-a a esse lugar e tente novamente. "),
               Words("de-lado", aside.empty() ? "ao lado dele" : "ao lado dele, em \"" + aside + "\""),
               Words("pasta", "\"" + folder + "\""), Words("guardadas", std::to_string(kMaxKeptAside)),
               Words("saidas", std::move(waysFilled))});
  };
  // The ways out name places too: filled first, and put in as they are.
  return Problem{fill(refusal->wrong, ""), fill(todo, fill(ways, ""))};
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
        "\" uma cópia do original que este usuário não pode remover" + (notes.copyLeftUnread ? " nem conferir" : "") +
        "; o documento está inteiro e a cópia não é mais necessária: o dono dela pode apagá-la.");
  else if (notes.copyLeftUnseen)
    add("Uma gravação interrompida sobre o arquivo \"" + path + "\" pode ter deixado uma cópia do original numa "
        "pasta que este usuário não pode ver; o documento está inteiro e essa cópia não é mais necessária: o dono "
        "dela pode apagá-la.");
  return text;
}

}  // namespace cte::replace
