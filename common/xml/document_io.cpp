/*
 * Turns a libxml2 tree into bytes through a memory save in the declared encoding, and writes bytes
 * to a file, turning each failure into an EXMLDocError with the clerk's text.
 */
#include "common/xml/document_io.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include "common/files/failure_texts.h"
#include "common/files/file_replace.h"
#include "common/xml/node.h"
#include "common/xml/refusals.h"

namespace xmlb::detail {

std::string SerializeDocument(xmlDocPtr doc) {
  xmlBufferPtr buffer = xmlBufferCreate();
  if (buffer == nullptr) throw EXMLDocError(NodeText(NodeError::kNoMemoryToWrite));
  // A failed save is told by its cause: memory, or a character the encoding lacks.
  xmlResetLastError();
  const char* encoding = doc->encoding != nullptr ? reinterpret_cast<const char*>(doc->encoding) : nullptr;
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding, 0);
  long written = save != nullptr ? xmlSaveDoc(save, doc) : -1;
  // A failing close, which flushes the output, fails the whole save even after xmlSaveDoc
  // succeeded.
  if (save != nullptr) written = xmlSaveClose(save) < 0 ? -1 : written;
  std::string out;
  // The content is copied out before the buffer is freed.
  if (written >= 0) out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  if (written < 0) {
    const xmlError* error = xmlGetLastError();
    const bool noMemory = error != nullptr && error->code == XML_ERR_NO_MEMORY;
    // Any failure other than lack of memory is reported as a character the encoding cannot hold.
    throw EXMLDocError(NodeText(noMemory ? NodeError::kNoMemoryToWrite : NodeError::kNotRepresentable));
  }
  return out;
}

std::string WriteFileBytes(const std::string& fileName, std::string_view bytes) {
  std::string told;
  if (int err = cte::ReplaceFileContents(fileName, bytes, told))
    throw EXMLDocError(cte::WriteFailureText(fileName, err));
  return told;
}

}  // namespace xmlb::detail
