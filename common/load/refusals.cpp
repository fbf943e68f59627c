#include "common/load/refusals.h"

#include <string_view>

namespace cte::load {

namespace {

constexpr cte::RefusalRow kRows[] = {
#define REFUSAL(name, wrong, todo) {wrong, todo},
#include "common/load/refusals.def"
#undef REFUSAL
};

// The words that differ by reader, for the rows' reader keys.
struct ReaderWords {
  const char* key;
  const char* reading;
  const char* signing;
};
constexpr ReaderWords kReaderWords[] = {
    {"{lido}", "lido", "assinado"},
    {"{outro_leitor}", "outro leitor de XML", "quem conferir a assinatura"},
    {"{do_que_se_le}", "do que este programa lê", "do que foi assinado"},
    {"{lentas}", "a leitura do arquivo ficaria lenta demais",
     "a leitura e a assinatura do arquivo ficariam lentas demais"},
    {"{para_ler}", "para ler o arquivo", "para ler o arquivo e preparar a assinatura"},
    {"{com_tanto}", "a leitura do arquivo ficaria lenta demais", "a assinatura ficaria lenta demais"},
    // Only the canonical form orders attributes; a reader is held to its bound all the same.
    {"{ordem}", "postos em ordem os atributos de cada elemento, como na forma canônica do XML,",
     "para preparar a assinatura, os atributos de cada elemento são postos em ordem"},
    {"{ordem_com_tanto}", "um arquivo assim não é lido", "com tanto a assinatura ficaria lenta demais"},
    // What the readers of a file refuse with their own defaults.
    {"{o_arquivo}", "o arquivo", "o arquivo assinado"},
    {"{gere}", "gere-o novamente no sistema emissor, ou peça a quem o enviou que o gere novamente.",
     "gere-o novamente no sistema emissor e assine o novo arquivo."},
};

// The row's text with its reader keys in the reader's words; the caller's
// keys stay, to be filled after (so no piece of a document is read for keys).
std::string ForPurpose(std::string text, Purpose purpose) {
  for (const ReaderWords& w : kReaderWords) {
    const std::string_view key = w.key, words = purpose == Purpose::kSigning ? w.signing : w.reading;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + words.size()))
      text.replace(at, key.size(), words);
  }
  return text;
}

}  // namespace

std::string RefusalWords(Refusal refusal, std::initializer_list<RefusalValue> values) {
  return cte::FilledText(kRows[static_cast<size_t>(refusal)].wrong, values);
}

std::string RefusalText(Refusal refusal, Purpose purpose, std::initializer_list<RefusalValue> values) {
  const cte::RefusalRow& row = kRows[static_cast<size_t>(refusal)];
  const std::string wrong = ForPurpose(row.wrong, purpose), todo = ForPurpose(row.todo, purpose);
  return cte::RefusalRowText({wrong.c_str(), todo.c_str()}, values);
}

}  // namespace cte::load
