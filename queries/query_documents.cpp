/*
 * Turns a form value into a proposed file name, and a status code text into its table message.
 */
#include "queries/query_documents.h"

#include "common/text/Validacao_CTe.h"
#include "common/text/integer_text.h"

namespace queries {

std::string SuggestedFileName(std::string_view value, std::string_view suffix) {
  std::string name;
  for (char c : value) name += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) ? '_' : c;
  // A value of dots only, such as "..", leaves the suffix alone as the name.
  if (name.find_first_not_of('.') == std::string::npos) name.clear();
  return name + std::string(suffix);
}

std::optional<std::string> StatusMessageOf(std::string_view cStat) {
  const std::optional<int32_t> code = cte::ParseIntegerText(cStat);
  if (!code) return std::nullopt;
  return Validacao_CTe::StatusMessage(*code);
}

}  // namespace queries
