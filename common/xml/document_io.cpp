#include "common/xml/document_io.h"

#include <libxml/xmlsave.h>

#include "common/files/failure_texts.h"
#include "common/files/file_replace.h"
#include "common/load/refusals.h"
#include "common/xml/node.h"
#include "common/xml/refusals.h"

namespace xmlb::detail {

std::string SerializeDocument(xmlDocPtr doc) {
  xmlBufferPtr buffer = xmlBufferCreate();
  if (buffer == nullptr)
    throw EXMLDocError(cte::load::RefusalText({cte::load::Refusal::kNoMemory}, cte::load::Purpose::kReading));
  const char* encoding = doc->encoding != nullptr ? reinterpret_cast<const char*>(doc->encoding) : nullptr;
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding, 0);
  long written = save != nullptr ? xmlSaveDoc(save, doc) : -1;
  if (save != nullptr) written = xmlSaveClose(save) < 0 ? -1 : written;
  std::string out;
  if (written >= 0) out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  if (written < 0) throw EXMLDocError(NodeText(NodeError::kNotRepresentable));
  return out;
}

std::string WriteFileBytes(const std::string& fileName, std::string_view bytes) {
  std::string told;
  if (int err = cte::ReplaceFileContents(fileName, bytes, told))
    throw EXMLDocError(cte::WriteFailureText(fileName, err));
  return told;
}

}  // namespace xmlb::detail
