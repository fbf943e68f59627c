#include "queries/query_documents.h"

#include <libxml/xmlmemory.h>

#include "common/Validacao_CTe.h"
#include "common/integer_text.h"

namespace queries {

void SetDocumentEncoding(const xmlb::TXMLDocument& doc, const char* encoding) {
  xmlDocPtr d = doc.DOMDocument();
  if (d->encoding) xmlFree(const_cast<xmlChar*>(d->encoding));
  d->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(encoding));
}

std::string SuggestedFileName(std::string_view value, std::string_view suffix) {
  std::string name;
  for (char c : value) name += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) ? '_' : c;
  if (name.find_first_not_of('.') == std::string::npos) name.clear();
  return name + std::string(suffix);
}

std::optional<std::string> StatusMessageOf(std::string_view cStat) {
  const std::optional<int32_t> code = cte::ParseIntegerText(cStat);
  if (!code) return std::nullopt;
  return Validacao_CTe::StatusMessage(*code);
}

}  // namespace queries
