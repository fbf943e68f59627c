// Status-code messages: the Portuguese text of a status code (cStat) of the
// CT-e authorities' answers, as the forms show it to the user. The table is
// generated from common/text/status_messages.tsv (scripts/gen_status_messages.py).
#pragma once

#include <string>

namespace Validacao_CTe {

// The text given for every code the table does not hold.
inline constexpr const char* kUnknownStatus = "Erro: Retorno DESCONHECIDO";

// The UTF-8 message of cStat, or kUnknownStatus for any code outside the
// table (below 100, above 999, in a gap, negative). Never fails.
std::string StatusMessage(int cStat);

}  // namespace Validacao_CTe
